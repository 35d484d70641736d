// Values read from the texts a PostgreSQL server writes them in: the rows
// the program reads from its own driver's results (pgrows.h) and the rows
// that come through the ODBC driver (odbcpgrows.h) are read by these, so a
// value reads the same on every kind of connection.
#pragma once

#include <QVariant>

namespace tamsel::sqldb {

// An integer's text; false for another text and out of the type's range.
bool PgIntegerText(const char* p, int n, qint32* out);
bool PgIntegerText(const char* p, int n, qint64* out);

// A real's decimal text, "NaN" or an infinity; false for another text and
// out of range.
bool PgRealText(const char* p, int n, double* out);

// A money text of the session as a real: its digits are the value in
// units of its last decimal (whatever the signs and separators around
// them), a minus sign or an opening parenthesis makes it negative. False
// when the decimals are not known (-1) or the text holds no digits or too
// many.
bool PgMoneyText(const char* p, int n, int decimals, double* out);

// A numeric value as a real when a real holds it exactly, else its text (a
// numeric field keeps a number a real would round, fieldtypes.h); invalid
// for another text ("NaN" reads as a real).
QVariant PgNumericText(const char* p, int n);

// A time stamp as the session writes it ("2024-03-05 23:34:56.789123",
// with a zone "+03" for a `timestamptz`, any zone, offsets with seconds
// too): a local clock's reading without a zone, the point in time in the
// machine's local time with one (datetimevalues.h). A value with digits
// finer than a millisecond stays the text it is, so that it is written back
// exactly (the dataset reads such a text as its date-time). Invalid for
// another shape ("infinity", a year before Christ).
QVariant PgTimeStampText(const char* p, int n);

} // namespace tamsel::sqldb
