// Reading PostgreSQL rows straight from the driver's results.
//
// Qt's PostgreSQL driver fetches a forward-only query's rows one at a time,
// each in a libpq result that the query hands out as its handle. PgRows
// reads the current row's values from that result into the dataset being
// loaded: integers, reals, Booleans, texts, byte strings, dates, times and
// time stamps of the plain ISO shapes are parsed here; a value of another
// type or shape is taken as the driver converts it (QSqlQuery::value), so
// every value is the one the driver would give.
#pragma once

#include <QSqlQuery>
#include <vector>

namespace tamsel::dataset {
class TRowLoader;
}

namespace tamsel::sqldb {

class PgRows {
public:
    // Looks at the query, positioned on its first row; available() is false
    // when its driver is not Qt's PostgreSQL driver.
    explicit PgRows(const QSqlQuery& q);
    bool available() const { return !modes_.empty(); }
    // Loads the query's current row into the loader's new row.
    void loadRow(QSqlQuery& q, dataset::TRowLoader& load) const;

private:
    enum class Mode { Driver, Bool, Int32, Int64, Real, Text, Bytes, Date, Time, TimeStamp };
    std::vector<Mode> modes_;
};

} // namespace tamsel::sqldb
