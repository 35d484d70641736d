// Values read from the texts a PostgreSQL server writes them in: the rows
// the program reads from its own driver's results (pgrows.h) and the rows
// that come through the ODBC driver (odbcpgrows.h) are read by these, so a
// value reads the same on every kind of connection.
//
// How the server writes some of them follows settings a script can change
// for its session. Dates and time stamps are read in the ISO form only
// (DateStyle ISO, which the program's sessions open with): the other styles
// write the day and the month in the order of the setting, which the server
// reports only after the statement's rows, and time stamps with a zone by
// its abbreviation, so such a text is refused (PgNotIsoDateError) rather
// than read by a guess. The ISO form tells itself by its shape, so no
// knowledge of the setting is needed. Intervals are read in every style
// (pgintervaltext.h).
#pragma once

#include "platform/sqldb/sqlerror.h"

#include <QVariant>

namespace tamsel::dataset {
class TRowLoader;
}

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
// exactly (the dataset reads such a text as its date-time), and so does a
// time stamp the program has no value for (before Christ, an infinity).
// Invalid for another shape.
QVariant PgTimeStampText(const char* p, int n);

// A date as the session writes it in the ISO form ("2024-03-05"); a date
// the program has no value for ("0044-03-15 BC", "infinity") or one of a
// year beyond 9999, which the driver cannot read, stays the text it is.
// Invalid for a text of another form (another DateStyle: "05.03.2024").
QVariant PgDateText(const char* p, int n);

// A time ("10:20:30", "10:20:30.123456") or a time with a zone
// ("10:20:30.5+03", "10:20:30+02:30:17"): the time to the millisecond; a
// time finer than a millisecond or with a zone stays the text it is, so
// that it is written back as it was and matched exactly (the dataset reads
// such a text as its time of day, the zone dropped), and so does any
// other text (24:00:00).
QVariant PgTimeText(const char* p, int n);

// The error for the text of a date or time stamp in column col (0-based)
// that is not in the ISO form: the session writes dates in another style.
SqlError PgNotIsoDateError(int col, const char* p, int n);

// An interval's text in any output style, in the style `postgres`
// (pgintervaltext.h); SqlError for column col when it is no interval.
QString PgIntervalValue(int col, const char* p, int n);

// Cell col of the loader's new row from a time stamp's text (PgTimeStampText):
// a local clock's reading, or an instant its reading alone stands for, is
// stored as the reading; another instant (the earlier of two of a reading
// shown twice) and a text as they are. False, and nothing stored, for
// another shape.
bool LoadPgTimeStampText(dataset::TRowLoader& load, int col, const char* p, int n);

// Cell col of the loader's new row from a time's text (PgTimeText).
void LoadPgTimeText(dataset::TRowLoader& load, int col, const char* p, int n);

} // namespace tamsel::sqldb
