// The settings a PostgreSQL session of the program runs with, whatever the
// server's own defaults are (postgresql.conf, the database's or the role's
// settings), so that values written and read come back as they were.
//
// - TimeZone: the machine's zone. The program's date-times are the
//   machine's local times; the server turns a time stamp with a zone into
//   one without (a `timestamp`, `date` or `time` column given a date-time,
//   Qt's driver sends date-times with a zone) and reads a text without a
//   zone for a `timestamptz` in its session's zone. Any other zone shifts
//   such values by the difference.
// - extra_float_digits = 3: reals are written out with every digit they
//   need (a server set to 0 writes 0.30000000000000004 as 0.3).
// - IntervalStyle = postgres: intervals are read as texts, so they read the
//   same on every server (and a negative mixed interval is read back as it
//   was written).
//
// Qt's driver itself sets the session's DateStyle to ISO and its client
// encoding to UTF-8. The money type is written out by the session's
// lc_monetary, which also fixes how many decimals a money value has, so it
// cannot be changed without changing the values; the number of decimals is
// learned instead and kept on the driver (kMoneyDecimals), for the readers
// to turn such texts into numbers (pgrows.h).
//
// The settings are made when the connection opens (and opens again); a
// script that changes one of them itself (SET ...) has it changed for the
// rest of the session.
#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlDriver;

namespace tamsel::sqldb {

// Applies the settings to the open session; SqlError when the server
// refuses one.
void ApplyPgSessionSettings(QSqlDatabase& db);

// The value for the session's TimeZone: the name of the machine's zone, or
// empty when Qt knows none that gives the machine's local times.
QString MachineTimeZoneName();

// The name of the driver property that holds the decimals of the session's
// money values as they were when the connection opened (an int; missing
// when not known).
inline constexpr char kMoneyDecimals[] = "tamselMoneyDecimals";

// The decimals of money values kept on the driver; -1 when not known.
int MoneyDecimalsOf(const QSqlDriver* driver);

} // namespace tamsel::sqldb
