// Reading PostgreSQL rows straight from the driver's results.
//
// Qt's PostgreSQL driver fetches a forward-only query's rows one at a time,
// each in a libpq result that the query hands out as its handle. PgRows
// reads the current row's values from that result into the dataset being
// loaded: integers, reals, Booleans, texts, byte strings, dates, times and
// time stamps of the plain ISO shapes are parsed here; a value of another
// type or shape is taken as the driver converts it (QSqlQuery::value), so
// every value is the one the driver would give, except where the driver
// would change it: time stamps are read here whatever their shape (with a
// fraction finer than a millisecond, a far year), a `timestamp` as the
// local clock's reading (a reading the machine's zone skips included,
// datetimevalues.h), a `timestamptz` as its point in time in local time
// (either of two instants of one reading kept as that instant); a
// value finer than a millisecond stays its text, so that it is written
// back exactly. A numeric is read as a real only when a real holds it
// exactly, else as its text (fieldtypes.h). A time finer than a
// millisecond and a time with a zone (the driver gives no value for a zone
// with seconds, as old local mean times have, nor for any time with a
// zone) stay their texts, which the dataset reads as their times of day
// (the zone dropped, as the server's own cast to a time drops it); so do
// dates and time stamps the program has no value for (before Christ,
// infinite: datetimevalues.h), which the driver would read as other dates.
// Dates and time stamps in another form than ISO (a script's DateStyle)
// are refused, intervals read in PostgreSQL's own style whatever style the
// session writes them in (pgtextvalues.h).
//
// A result the program fetched from the session itself (pgbound.h) is read
// the same way, its other values converted by PgResultValue as the driver
// converts them.
//
// Texts, and values of other types given as texts, are read only when the
// session's bytes say what they mean (pgtextcheck.h): a row holding one
// that cannot be read raises SqlError with the reason.
//
// Money values are written out by the session's lc_monetary (a currency
// sign, group separators, its own decimal sign); they are read as numbers
// when the decimals of the session's money are known (pgsessionsettings.h),
// as the driver gives them (texts) otherwise.
#pragma once

#include "platform/sqldb/pgtextcheck.h"

#include <QSqlQuery>
#include <QVariant>
#include <vector>

struct pg_result;

namespace tamsel::dataset {
class TRowLoader;
}

namespace tamsel::sqldb {

class PgRows {
public:
    // Looks at the query, positioned on its first row; available() is false
    // when its driver is not Qt's PostgreSQL driver.
    explicit PgRows(const QSqlQuery& q);
    // Looks at a result of text values (numeric values read as reals, as a
    // query's default precision policy reads them), its money values of the
    // given decimals (-1: not known), its texts checked by `texts`.
    PgRows(const pg_result* res, int moneyDecimals, const PgTextCheck& texts);
    bool available() const { return !modes_.empty(); }
    // Loads the query's current row into the loader's new row.
    void loadRow(QSqlQuery& q, dataset::TRowLoader& load) const;
    // Loads row `row` of the result looked at into the loader's new row.
    void loadRow(const pg_result* res, int row, dataset::TRowLoader& load) const;

private:
    enum class Mode { Driver, Bool, Int32, Int64, Real, Numeric, Money, Text, Bytes, Date, Time, TimeTz, TimeStamp, TimeStampTz, Interval };
    void lookAt(const pg_result* res, bool doubles);
    template <class Fallback>
    void loadCells(const pg_result* res, int row, dataset::TRowLoader& load, Fallback fallback) const;
    std::vector<Mode> modes_;
    int moneyDecimals_ = -1;
    PgTextCheck texts_;
};

// A text-format value of a result as Qt's PostgreSQL driver gives it
// (QSqlQuery::value with the default precision policy): Null as an invalid
// QVariant, Booleans, integers (int8 that is not negative unsigned, as the
// driver gives it), reals, byte strings, texts for every other type;
// money as a real when its decimals are known (not -1); numerics, dates,
// times and time stamps as PgRows reads them. SqlError for a value given
// as a text that `texts` finds unreadable.
QVariant PgResultValue(const pg_result* res, int row, int col, int moneyDecimals, const PgTextCheck& texts);

// Value i of the query's current row as the driver gives it (QSqlQuery::
// value), numerics, dates, times and time stamps as PgResultValue reads
// them; SqlError when the session's bytes behind it cannot be read
// (`texts`, made for the query's result). For any other driver than Qt's
// PostgreSQL driver, as the driver gives it.
QVariant PgQueryValue(const QSqlQuery& q, int i, const PgTextCheck& texts);

} // namespace tamsel::sqldb
