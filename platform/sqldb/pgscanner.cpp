#include "platform/sqldb/pgscanner.h"

namespace tamsel::sqldb {

namespace {

// The server's characters: white space, and those of names and keywords
// (every character outside ASCII among them).
bool isSqlSpace(QChar c) {
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}
bool isNameStart(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_') || c.unicode() >= 0x80;
}
bool isTagChar(QChar c) { return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }
bool isNameChar(QChar c) { return isTagChar(c) || c == QLatin1Char('$'); }

} // namespace

bool TPgScanner::next(Kind& kind) {
    skipSpaceAndComments();
    if (i_ >= s_.size())
        return false;
    const QChar c = s_[i_];
    kind = Other;
    if (c == QLatin1Char('\'')) {
        i_ = skipQuoted(i_, !standard_);
    } else if (c == QLatin1Char('"')) {
        i_ = skipQuoted(i_, false);
    } else if (const qsizetype end = c == QLatin1Char('$') ? skipDollarQuoted(i_) : -1; end >= 0) {
        i_ = end;
    } else if (isNameStart(c)) {
        qsizetype j = i_ + 1;
        while (j < s_.size() && isNameChar(s_[j]))
            ++j;
        if (const qsizetype end = j == i_ + 1 ? skipEscapeLiteral(i_) : -1; end >= 0) {
            i_ = end;
        } else {
            word_ = QStringView(s_).mid(i_, j - i_);
            kind = Word;
            i_ = j;
        }
    } else {
        kind = c == QLatin1Char('(')   ? Open
               : c == QLatin1Char(')') ? Close
               : c == QLatin1Char(';') ? End
                                       : Other;
        ++i_;
    }
    return true;
}

// A "--" comment ends at a line feed or a carriage return.
void TPgScanner::skipSpaceAndComments() {
    while (i_ < s_.size()) {
        if (isSqlSpace(s_[i_])) {
            ++i_;
        } else if (s_[i_] == QLatin1Char('-') && at(i_ + 1) == QLatin1Char('-')) {
            while (i_ < s_.size() && s_[i_] != QLatin1Char('\n') && s_[i_] != QLatin1Char('\r'))
                ++i_;
        } else if (s_[i_] == QLatin1Char('/') && at(i_ + 1) == QLatin1Char('*')) {
            skipBlockComment();
        } else {
            return;
        }
    }
}

void TPgScanner::skipBlockComment() {
    int depth = 0;
    while (i_ < s_.size()) {
        if (s_[i_] == QLatin1Char('/') && at(i_ + 1) == QLatin1Char('*')) {
            ++depth;
            i_ += 2;
        } else if (s_[i_] == QLatin1Char('*') && at(i_ + 1) == QLatin1Char('/')) {
            i_ += 2;
            if (--depth == 0)
                return;
        } else {
            ++i_;
        }
    }
}

// The index after the quoted run that starts at i (its opening quote).
// A doubled quote stays inside; with backslashEscapes a backslash takes
// the next character. An unclosed run takes the rest of the text.
qsizetype TPgScanner::skipQuoted(qsizetype i, bool backslashEscapes) const {
    const QChar quote = s_[i];
    for (++i; i < s_.size(); ++i) {
        if (backslashEscapes && s_[i] == QLatin1Char('\\')) {
            ++i;
        } else if (s_[i] == quote) {
            if (at(i + 1) != quote)
                return i + 1;
            ++i;
        }
    }
    return s_.size();
}

// A dollar-quoted literal starts at i when "$tag$" stands there (tag
// empty or a name that does not start with a digit); the index after its
// end, or -1 when none starts at i.
qsizetype TPgScanner::skipDollarQuoted(qsizetype i) const {
    qsizetype j = i + 1;
    if (j < s_.size() && !isNameStart(s_[j]) && s_[j] != QLatin1Char('$'))
        return -1;
    while (j < s_.size() && isTagChar(s_[j]))
        ++j;
    if (at(j) != QLatin1Char('$'))
        return -1;
    const QStringView tag = QStringView(s_).mid(i, j - i + 1);
    const qsizetype end = QStringView(s_).indexOf(tag, j + 1);
    return end < 0 ? s_.size() : end + tag.size();
}

// An escape literal E'...' at i (backslash escapes whatever the
// setting): the index after it, or -1 when none starts at i.
qsizetype TPgScanner::skipEscapeLiteral(qsizetype i) const {
    if ((s_[i] == QLatin1Char('e') || s_[i] == QLatin1Char('E')) && at(i + 1) == QLatin1Char('\''))
        return skipQuoted(i + 1, true);
    return -1;
}

} // namespace tamsel::sqldb
