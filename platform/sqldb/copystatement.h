// COPY statements that move their rows through the client (FROM STDIN, TO
// STDOUT) put a PostgreSQL session into a copy state that only a client
// streaming the rows can leave. The program does not stream them: such
// texts are refused before they are sent, and a COPY the server starts all
// the same is ended by the program (pgcopyguard.h).
#pragma once

#include <QString>

namespace tamsel::sqldb {

// Whether one of the text's statements (separated by ";") is a COPY whose
// source or target is the client: it begins with COPY, and the word right
// after its first FROM or TO outside parentheses (past a column list or a
// parenthesised query) is STDIN or STDOUT.
//
// The text is read as the server reads it. Literals ('...', E'...',
// $tag$...$tag$), quoted names ("...") and comments (-- up to a line feed
// or a carriage return, nested /* */) count for nothing. A plain '...'
// takes backslash escapes, as E'...' does, when standardStrings is false
// (the session's standard_conforming_strings is off).
bool CopiesThroughClient(const QString& text, bool standardStrings = true);

} // namespace tamsel::sqldb
