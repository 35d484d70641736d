// The tokens of a PostgreSQL text as the server's scanner cuts them, of the
// kinds that the program's looks at a statement need: words (keywords and
// names), parentheses and the semicolons that end statements; everything
// else is one "other" token each.
//
// The text is read as the server reads it (sqllexer.h): literals ('...',
// E'...', $tag$...$tag$) and quoted names ("...") are one "other" token
// each, comments (-- up to a line feed or a carriage return, nested /* */)
// none. A plain '...' takes backslash escapes, as E'...' does, when
// standardStrings is false (the session's standard_conforming_strings is
// off).
#pragma once

#include "platform/dataset/sqllexer.h"

#include <QString>
#include <QStringView>

namespace tamsel::sqldb {

class TPgScanner {
public:
    enum Kind { Word, Open, Close, End, Other };

    TPgScanner(const QString& s, bool standardStrings)
        : lexer_(s, standardStrings ? dataset::TSqlDialect::Postgres : dataset::TSqlDialect::PostgresBackslashes) {}

    // The next token's kind (a word's text in word()); false at the end.
    bool next(Kind& kind);
    // The last word read, as written.
    QStringView word() const { return word_; }
    // The index in the text just after the last token read.
    qsizetype position() const { return lexer_.end(); }
    // Whether the last token read is the first of its statement.
    bool first() const { return first_; }
    // The parentheses open in the statement after the last token read.
    int depth() const { return depth_; }
    bool wordIs(const char* keyword) const {
        return word_.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

private:
    dataset::TSqlLexer lexer_;
    QStringView word_;
    bool first_ = false;
    bool atStart_ = true;
    int depth_ = 0;
};

} // namespace tamsel::sqldb
