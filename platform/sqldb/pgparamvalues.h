// The values of a script's parameters as a PostgreSQL session is to read
// them.
//
// Neither Qt's PostgreSQL driver nor the ODBC driver tells the server what
// a value is: the server reads each value's text as the type the
// parameter's place gives it (pgparamtypes.h), and a text read as another
// type can mean another value (a date number's "45382.125" is the 125th
// day of the year 45382 to a date; "1234.56" is 123456 to a money of a
// session whose lc_monetary groups digits with a point). So each value is
// written here as the text that the input of its parameter's type reads as
// that same value, or refused with the reason; the kinds of connection
// that reach PostgreSQL then store the same. A value is never stored as
// another value:
//
// - numbers: integers and reals into numbers and texts; a real or a
//   decimal text with a fraction is refused by an integer type; money gets
//   a number whose decimals the session's money has (the decimals of its
//   lc_monetary as they are now, pgsessionsettings.h), bound as a numeric
//   converted to money (whatever the session's money texts look like);
// - date-times are the local clock's readings of the machine: a
//   `timestamp` gets the reading, a `timestamptz` its instant (with the
//   machine's offset), whatever zone the session has; a `date` takes the
//   date of a date-time, a `time` its time of day (a `timetz` with the
//   machine's offset then), as the server casts a date-time in the
//   machine's zone; a date has no time of day and a time of day no date
//   (a time alone into a `timetz` takes the machine's offset now); a
//   number into any of them is refused (a script's date-time is a number
//   too: it says it is one by its selector, vAsDateTime and the like);
// - a text goes to the server as it is (its reading of a text is what the
//   text means to it), but where the server's reading depends on the
//   session or would take a number for something else: money takes the
//   number the program reads in a text (the machine's decimal separator or
//   a point, never the session's lc_monetary) and refuses any other text;
//   a number text is refused by a date, a time or an interval; a date-time
//   text a date-time type reads as the program reads it (an ISO text,
//   basic or extended, with every digit, as the server reads it: one
//   without a zone is a reading of the machine's clock; "15.01.2024 13:00"
//   in the machine's order);
// - bytes to `bytea` as they are (a text as its bytes, fieldtypes.h), and
//   as their text to a text type;
// - the null text and bytes (a script's empty text) are Null (BindsAsNull);
// - Booleans to Booleans, texts and JSON; everything else to a text of
//   its own kind only.
#pragma once

#include "platform/dataset/fieldtypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

class QSqlDriver;

namespace tamsel::sqldb {

// One value bound to a placeholder: the parameter's value, its type (a
// numeric parameter's text is a decimal number) and its name (for the
// reason of a refusal; the value itself is never shown).
struct TPgParam {
    QVariant value;
    dataset::TFieldDataType type = dataset::ftUnknown;
    QString name;
};

// How a value goes to the server: a text (Null as given), and whether its
// placeholder is to be a numeric converted to money.
struct TPgParamText {
    QVariant value;
    bool asMoney = false;
};

// The value for a parameter of type OID `type` (a domain's base type),
// money of the session having moneyDecimals decimals (-1: not known, not
// checked); SqlError with the reason when it cannot be stored as given.
TPgParamText PgParamText(const TPgParam& param, unsigned type, int moneyDecimals);

// Whether a number (an integer, a real, a decimal text) has no more
// decimals than the session's money (decimals; -1: not known, any).
bool PgMoneyHolds(const QVariant& number, int decimals);

// The arguments of a call of a stored routine on the driver's PostgreSQL
// session ($1, $2, ... bound apart from the statement, pgbound.h), whose
// parameters have the declared types (OIDs, a domain's base type; 0: not
// known): a text or bytes goes as its parameter's type reads it
// (PgParamText: money as a numeric converted to money), every other value
// as it is, since it goes as its own type and the server picks the routine
// by those types.
struct TPgCall {
    QStringList placeholders; // "$1", or "cast(cast($1 as numeric) as money)"
    QVariantList values;
};
TPgCall PgCallArguments(const QSqlDriver* driver, const std::vector<TPgParam>& args,
                        const std::vector<unsigned>& types);

} // namespace tamsel::sqldb
