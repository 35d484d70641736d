#include "platform/sqldb/copystatement.h"

namespace tamsel::sqldb {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Skips a quoted run that starts at i (its opening quote) and returns the
// index after its closing quote. A doubled quote stays inside; with
// backslashEscapes (an E'...' literal) a backslash takes the next character.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, bool backslashEscapes) {
    for (++i; i < s.size(); ++i) {
        if (backslashEscapes && s[i] == QLatin1Char('\\')) {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return s.size();
}

// A dollar-quoted literal starts at i when "$tag$" stands there (tag empty or
// a name that does not start with a digit); returns the index after its end,
// or -1 when no dollar quote starts at i.
qsizetype skipDollarQuoted(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
        ++j;
    if (j >= s.size() || s[j] != QLatin1Char('$') || (j > i + 1 && s[i + 1].isDigit()))
        return -1;
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype end = s.indexOf(tag, j + 1);
    return end < 0 ? s.size() : end + tag.size();
}

qsizetype skipBlockComment(const QString& s, qsizetype i) {
    int depth = 0;
    while (i < s.size()) {
        if (s[i] == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (s[i] == QLatin1Char('*') && i + 1 < s.size() && s[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return i;
}

} // namespace

bool CopiesThroughClient(const QString& s) {
    bool firstWord = true, copy = false;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char(';')) {
            firstWord = true;
            copy = false;
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(s, i, c, false);
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? s.size() : eol + 1;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            i = skipBlockComment(s, i);
        } else if (const qsizetype end = c == QLatin1Char('$') ? skipDollarQuoted(s, i) : -1; end >= 0) {
            i = end;
            firstWord = false;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            // E'...' (and e'...') is a literal whose backslashes escape.
            if (j == i + 1 && (c == QLatin1Char('E') || c == QLatin1Char('e')) && j < s.size() &&
                s[j] == QLatin1Char('\'')) {
                i = skipQuoted(s, j, QLatin1Char('\''), true);
                firstWord = false;
                continue;
            }
            const QStringView word = QStringView(s).mid(i, j - i);
            if (firstWord)
                copy = word.compare(QLatin1String("copy"), Qt::CaseInsensitive) == 0;
            else if (copy && (word.compare(QLatin1String("stdin"), Qt::CaseInsensitive) == 0 ||
                              word.compare(QLatin1String("stdout"), Qt::CaseInsensitive) == 0))
                return true;
            firstWord = false;
            i = j;
        } else {
            if (!c.isSpace() && c != QLatin1Char('('))
                firstWord = false;
            ++i;
        }
    }
    return false;
}

} // namespace tamsel::sqldb
