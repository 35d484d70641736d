// COPY statements that move their rows through the client (FROM STDIN, TO
// STDOUT) put a PostgreSQL session into a copy state that only a client
// streaming the rows can leave. Qt's driver cannot: it would wait for the
// statement's end forever. Such texts are refused before they are sent.
#pragma once

#include <QString>

namespace tamsel::sqldb {

// Whether one of the text's statements (separated by ";") begins with COPY
// and names STDIN or STDOUT as a word. Literals ('...', E'...', $tag$...$tag$),
// quoted names ("...") and comments (--, /* */, nested) are skipped, so a
// word inside them counts for nothing.
bool CopiesThroughClient(const QString& text);

} // namespace tamsel::sqldb
