// The tokens of a PostgreSQL text as the server's scanner cuts them, of the
// kinds that the program's looks at a statement need: words (keywords and
// names), parentheses and the semicolons that end statements; everything
// else is one "other" token each.
//
// The text is read as the server reads it. Literals ('...', E'...',
// $tag$...$tag$), quoted names ("...") and comments (-- up to a line feed
// or a carriage return, nested /* */) are never words: a literal or a
// quoted name is one "other" token, a comment none. A plain '...' takes
// backslash escapes, as E'...' does, when standardStrings is false (the
// session's standard_conforming_strings is off).
#pragma once

#include <QString>
#include <QStringView>

namespace tamsel::sqldb {

class TPgScanner {
public:
    enum Kind { Word, Open, Close, End, Other };

    TPgScanner(const QString& s, bool standardStrings) : s_(s), standard_(standardStrings) {}

    // The next token's kind (a word's text in word()); false at the end.
    bool next(Kind& kind);
    // The last word read, as written.
    QStringView word() const { return word_; }
    // The index in the text just after the last token read.
    qsizetype position() const { return i_; }
    bool wordIs(const char* keyword) const {
        return word_.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

private:
    QChar at(qsizetype i) const { return i < s_.size() ? s_[i] : QChar(); }
    void skipSpaceAndComments();
    void skipBlockComment();
    qsizetype skipQuoted(qsizetype i, bool backslashEscapes) const;
    qsizetype skipDollarQuoted(qsizetype i) const;
    qsizetype skipEscapeLiteral(qsizetype i) const;

    const QString& s_;
    const bool standard_;
    qsizetype i_ = 0;
    QStringView word_;
};

} // namespace tamsel::sqldb
