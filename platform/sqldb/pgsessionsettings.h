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
// lc_monetary, which also fixes how many decimals a money value has (the
// same stored value is 1234.57 in a session with two decimals, 123457 in
// one with none), so it cannot be changed without changing the values; the
// number of decimals is learned instead and kept on the driver
// (kMoneyDecimals), for the readers to turn such texts into numbers
// (pgrows.h) and the writers to refuse a number the session's money cannot
// hold.
//
// The settings are made when the connection opens (and opens again); a
// script that changes one of them itself (SET ...) has it changed for the
// rest of the session, and its own SQL runs by it. What the program reads
// does not follow it: dates are read in the ISO form only and intervals in
// every style (pgtextvalues.h), reals and money are checked against the
// session's settings once a result is read (pgreadcheck.h). Money is read and written as the session has it
// now: after a statement of the script that may change lc_monetary (its
// text names it, or resets or discards settings), the decimals are learned
// again (TMoneySettingsWatch); when that happens inside a transaction,
// whose end (or a savepoint's rollback) may undo the change, they are
// learned again before every statement and write until they have been
// learned outside one (SettleMoneyDecimals). Whatever changed them, the
// decimals a result's money was read with are checked once it has been read
// (pgreadcheck.h), and learned again there.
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

// Keeps the decimals of the session's money as just learned; learned inside
// a transaction, they are learned again before the next statement
// (SettleMoneyDecimals).
void NoteMoneyDecimals(QSqlDriver* driver, int decimals, bool inTransaction);

// Before money is read or written on the session: its decimals learned
// again when a change of lc_monetary may have been undone since they were
// last learned (see the notes at the top). Never raises: a session that
// cannot answer (a failed transaction) keeps what was known.
void SettleMoneyDecimals(QSqlDatabase& db);

// Around one statement of a script (its text) on a PostgreSQL session:
// settles the money decimals before it, and learns them again after it
// when it may have changed lc_monetary.
class TMoneySettingsWatch {
public:
    TMoneySettingsWatch(QSqlDatabase db, const QString& text);
    ~TMoneySettingsWatch();
    TMoneySettingsWatch(const TMoneySettingsWatch&) = delete;
    TMoneySettingsWatch& operator=(const TMoneySettingsWatch&) = delete;

private:
    QSqlDatabase db_;
    bool changes_;
};

} // namespace tamsel::sqldb
