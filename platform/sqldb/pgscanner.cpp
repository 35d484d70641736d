/*
 * Steps through the lexer's tokens, skipping spaces and comments, and sorts each into words,
 * parentheses, semicolons and everything else. Alongside, it keeps per-statement state: whether
 * the token is the first of its statement, the open parenthesis depth, and up to four leading
 * words in capitals. PgSettingName reads a SET or RESET statement's setting name from those words.
 */
#include "platform/sqldb/pgscanner.h"

namespace tamsel::sqldb {

using dataset::TSqlLexer;

bool TPgScanner::next(Kind& kind) {
    for (;;) {
        if (!lexer_.next())
            return false;
        const TSqlLexer::Kind k = lexer_.kind();
        if (k == TSqlLexer::Space || k == TSqlLexer::Comment)
            continue;
        if (k == TSqlLexer::Word) {
            word_ = lexer_.token();
            kind = Word;
        } else if (k == TSqlLexer::Symbol) {
            kind = lexer_.symbol() == u'('   ? Open
                   : lexer_.symbol() == u')' ? Close
                   : lexer_.symbol() == u';' ? End
                                             : Other;
        } else {
            kind = Other; // a literal or a quoted name
        }
        break;
    }
    first_ = atStart_;
    if (first_) {
        words_.clear();
        leading_ = true;
    }
    if (kind != End) {
        // Words are collected only while every token of the statement so far is a word: for SET x
        // = 1 the list is SET, X, and the '=' stops it.
        leading_ = leading_ && kind == Word;
        if (leading_ && words_.size() < 4)
            words_.push_back(word_.toString().toUpper());
    }
    atStart_ = kind == End;
    // A semicolon resets the depth to 0, so an unbalanced parenthesis never carries into the next
    // statement.
    depth_ = kind == End ? 0 : depth_ + (kind == Open) - (kind == Close);
    return true;
}

QString PgSettingName(const std::vector<QString>& words, bool* local) {
    const auto wordAt = [&](size_t i) { return i < words.size() ? words[i] : QString(); };
    const bool set = wordAt(0) == QLatin1String("SET");
    const bool isLocal = set && wordAt(1) == QLatin1String("LOCAL");
    if (local)
        *local = isLocal;
    // SET [SESSION | LOCAL] name, SET [SESSION | LOCAL] SESSION
    // AUTHORIZATION, SET SESSION CHARACTERISTICS.
    const bool modifier = isLocal || (set && wordAt(1) == QLatin1String("SESSION") &&
                                      wordAt(2) != QLatin1String("AUTHORIZATION") &&
                                      wordAt(2) != QLatin1String("CHARACTERISTICS"));
    // SET LOCAL extra_float_digits gives index 2 (EXTRA_FLOAT_DIGITS); SET SESSION AUTHORIZATION
    // gives index 1 (SESSION); RESET ROLE is no SET and gives index 1 (ROLE).
    return wordAt(modifier ? 2 : 1);
}

} // namespace tamsel::sqldb
