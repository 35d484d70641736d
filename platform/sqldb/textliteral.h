// A text written into a statement as a quoted literal (the macro values of
// SQL objects), in a form that the server reads as that text whatever its
// session's settings are when the statement runs: a script may change them
// between writing the text and running it.
#pragma once

#include <QString>

class QSqlDriver;

namespace tamsel::sqldb {

// The text between single quotes, every single quote doubled, and besides,
// by the server the driver reaches:
// - PostgreSQL (its own driver, or ODBC once open): a text holding a
//   backslash is written as an escape literal (E'...') with every backslash
//   doubled, which reads the same whether standard_conforming_strings is on
//   or off (a plain literal would end at \' in one of them);
// - MySQL (through ODBC): every backslash doubled, since it escapes the
//   next character there unless the server runs with NO_BACKSLASH_ESCAPES
//   (which reads two backslashes, but ends the literal where it should);
// - any other server reads a backslash as itself.
// With no driver (an object that can run nowhere) the plain form. SqlError
// for a text holding a backslash while the driver cannot yet tell its
// server (an ODBC connection not logged on).
QString QuotedTextLiteral(const QSqlDriver* driver, const QString& text);

} // namespace tamsel::sqldb
