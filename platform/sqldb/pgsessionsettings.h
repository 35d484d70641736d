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
// - lc_monetary as the session has it when it opens, set for the session:
//   the money type is written out by it, which also fixes how many
//   decimals a money value has (the same stored value is 1234.57 in a
//   session with two decimals, 123457 in one with none), so it cannot be
//   changed without changing the values; set so, a reload of the server's
//   configuration does not change it under the session.
//
// Qt's driver itself sets the session's DateStyle to ISO and its client
// encoding to UTF-8. The decimals of money are learned as the session
// opens, for the readers to turn such texts into numbers (pgrows.h) and the
// writers to refuse a number the session's money cannot hold.
//
// The settings are made when the connection opens (and opens again); a
// script that changes one of them itself (SET ...) has it changed for the
// rest of the session, and its own SQL runs by it. What the program reads
// does not follow it: dates are read in the ISO form only and intervals in
// every style (pgtextvalues.h), reals and money are checked against the
// session's settings once a result is read (pgreadcheck.h). What is known
// of extra_float_digits and of the decimals of money is kept for the
// session, and asked again before a statement when a statement since may
// have changed them (pgoutputsettings.h): money is read and written as the
// session has it now.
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

// The decimals of the session's money values as last learned
// (pgoutputsettings.h); -1 when not known.
int MoneyDecimalsOf(const QSqlDriver* driver);

// Before a statement on the driver's PostgreSQL session: the settings
// reals and money are written by asked again when a statement since they
// were learned may have changed them. Never raises: a session that cannot
// answer (a failed transaction) keeps what was known, and is asked again
// before the next statement.
void SettlePgOutputSettings(QSqlDatabase& db);

} // namespace tamsel::sqldb
