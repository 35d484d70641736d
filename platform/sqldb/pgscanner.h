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
#include <vector>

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
    // The last token read, as written (a literal or a quoted name with its
    // quotes).
    QStringView token() const { return lexer_.token(); }
    // The index in the text just after the last token read.
    qsizetype position() const { return lexer_.end(); }
    // Whether the last token read is the first of its statement.
    bool first() const { return first_; }
    // The parentheses open in the statement after the last token read.
    int depth() const { return depth_; }
    // The words the statement of the last token read (for an End, the
    // statement it ends) begins with, in capitals: at most four, up to its
    // first token that is no word.
    const std::vector<QString>& statementWords() const { return words_; }
    // Whether the last token read ended its statement (or none was read):
    // statementWords() have been seen whole.
    bool statementEnded() const { return atStart_; }
    bool wordIs(const char* keyword) const {
        return word_.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

private:
    dataset::TSqlLexer lexer_;
    QStringView word_;
    bool first_ = false;
    bool atStart_ = true;
    int depth_ = 0;
    std::vector<QString> words_;
    bool leading_ = true; // no token but words yet in the statement
};

// The setting a SET or RESET statement sets, from its leading words (in
// capitals, up to its first token that is no word): "EXTRA_FLOAT_DIGITS"
// of SET LOCAL extra_float_digits = 0, "TRANSACTION" of SET TRANSACTION
// ..., "SESSION" of SET SESSION AUTHORIZATION and SET SESSION
// CHARACTERISTICS, "ROLE" of RESET ROLE; empty where the name is no plain
// word (a quoted one). *local tells SET LOCAL.
QString PgSettingName(const std::vector<QString>& words, bool* local = nullptr);

} // namespace tamsel::sqldb
