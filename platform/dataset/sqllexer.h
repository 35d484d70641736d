// The tokens of a SQL text as the database's own scanner cuts them, so that
// whatever looks for something in the text (a ":NAME" parameter, a "#NAME"
// macro, the words that begin a statement) never finds it inside a literal,
// a quoted name or a comment.
//
// PostgreSQL: '...' with '' inside (and backslash escapes where the
// session's standard_conforming_strings is off), E'...' with backslash
// escapes always, "..." names, $tag$...$tag$ bodies (the tag empty or a
// name that does not begin with a digit, the opening "$" not part of a
// name: "a$b$" is one name), "--" comments up to a line feed or a carriage
// return, and nested /* */ comments. A name is a letter, "_" or a
// character outside ASCII, then those, digits and "$".
//
// SQLite: '...' with '', "..." and `...` names with the quote doubled
// inside, [...] names, "--" comments up to a line feed, and /* */ comments
// that do not nest; no dollar-quoted bodies and no escape literals (a "$"
// begins a parameter there).
//
// A literal, a name or a comment that is never closed takes the rest of
// the text, as the server would before it refused the statement. Every
// other character outside these is a token of its own (Symbol), so an
// operator such as "::" comes as two.
#pragma once

#include <QString>
#include <QStringView>

namespace tamsel::dataset {

enum class TSqlDialect {
    Postgres,            // standard_conforming_strings on (the default since PostgreSQL 9.1)
    PostgresBackslashes, // standard_conforming_strings off: '...' takes backslash escapes too
    Sqlite,
};

class TSqlLexer {
public:
    enum Kind { Space, Comment, Word, QuotedName, Literal, Symbol };

    TSqlLexer(QStringView text, TSqlDialect dialect) : s_(text), dialect_(dialect) {}

    // Reads the next token; false at the end of the text.
    bool next();
    Kind kind() const { return kind_; }
    // Where the token read stands in the text: [start, end).
    qsizetype start() const { return start_; }
    qsizetype end() const { return end_; }
    QStringView token() const { return s_.mid(start_, end_ - start_); }
    QChar symbol() const { return s_[start_]; }
    // The character just after the token (a null character at the end).
    QChar after() const { return at(end_); }
    // The next token is read from i on (i past the token read).
    void skipTo(qsizetype i) { end_ = i; }

private:
    QChar at(qsizetype i) const { return i < s_.size() ? s_[i] : QChar(); }
    bool postgres() const { return dialect_ != TSqlDialect::Sqlite; }
    qsizetype quoted(qsizetype i, QChar close, bool backslashEscapes) const;
    qsizetype dollarQuoted(qsizetype i) const;
    qsizetype blockComment(qsizetype i) const;

    QStringView s_;
    TSqlDialect dialect_;
    Kind kind_ = Space;
    qsizetype start_ = 0;
    qsizetype end_ = 0;
};

// Whether the character may stand in a name after its first one, in the
// sense of both dialects (letters, digits, "_", "$", every character
// outside ASCII).
bool IsSqlNameChar(QChar c);

} // namespace tamsel::dataset
