// Reading the rows of a PostgreSQL server that is reached through ODBC.
//
// Qt's ODBC driver asks the ODBC driver for each value in the C type its
// column maps to, and loses on the way: a numeric becomes a double (its
// digits past the fifteenth gone), a time loses its fraction of a second,
// a time stamp keeps milliseconds, a Boolean comes as the text "1" or "0",
// and reals of a `real` column come as texts written with the C library's
// decimal separator (a comma under a Russian locale). The PostgreSQL ODBC
// driver hands over every value as the text the server wrote, though
// (numbers with the C library's decimal separator; dates and time stamps
// otherwise, see below), so the rows are read here instead: each value is
// asked for as that text (under the C locale, so that numbers keep their
// point), byte strings as bytes, and read by its column's type as the
// program's own driver reads the server's texts (pgtextvalues.h):
// integers, reals, numerics exactly (a numeric a real would round stays
// its text), money by its digits in the session's decimals (whatever
// currency sign and separators the server's lc_monetary writes around
// them), Booleans, times with every digit, uuids in the server's small
// letters; any other type as its text.
//
// The ODBC driver's texts of dates and time stamps say less than the
// server's (a time stamp with a zone comes without it, a date before Christ
// without "BC", an infinity as another date), so those are read from the
// server's own texts (odbcpgservertexts.h), as the program's own driver
// reads them: a time stamp with a zone is its instant whatever TimeZone a
// script gave the session, either of two instants of a reading the clock
// shows twice as that instant, and a date the program has no value for
// stays its text (datetimevalues.h). A row whose texts are not there is
// not read, and neither is a date or time stamp the server wrote in another
// form than ISO (a script's DateStyle), which the ODBC driver misreads.
#pragma once

#include "platform/dataset/fieldtypes.h"
#include "platform/sqldb/odbcpgservertexts.h"

#include <QSqlQuery>
#include <memory>
#include <optional>
#include <vector>

class QSqlDriver;

namespace tamsel::dataset {
class TRowLoader;
}

namespace tamsel::sqldb {

// Qt's ODBC driver connected to a PostgreSQL server.
bool IsOdbcToPostgres(const QSqlDriver* driver);

class OdbcPgRows {
public:
    // Looks at the columns of the query's result (run, not yet read);
    // available() is false unless the query runs through Qt's ODBC driver
    // on a PostgreSQL server.
    explicit OdbcPgRows(const QSqlQuery& q);
    bool available() const { return !columns_.empty(); }

    // The field type and size of column i.
    dataset::TFieldDataType fieldType(int i) const { return columns_[size_t(i)].type; }
    int fieldSize(int i) const { return columns_[size_t(i)].size; }
    // The server's type of column i where the ODBC driver tells it
    // (TFieldDef::serverType): dates, time stamps, intervals; 0 otherwise.
    unsigned serverType(int i) const;

    // Loads the query's current row into the loader's new row; SqlError
    // when the driver cannot give a value, or the server's text of a date
    // or time stamp is not there. Qt's driver must not have read any value
    // of the row. The rows are loaded in order, each once.
    void loadRow(const QSqlQuery& q, dataset::TRowLoader& load);

private:
    enum class Mode { Int32, Int64, Real, Numeric, Money, Bool, Date, Time, TimeStamp, Interval, Bytes, Guid, Text };
    struct Column {
        Mode mode = Mode::Text;
        dataset::TFieldDataType type = dataset::ftString;
        int size = 0;
        unsigned oid = 0; // dates and time stamps: the server's type
    };
    std::vector<Column> columns_;
    int moneyDecimals_ = -1;
    std::unique_ptr<TOdbcServerTexts> serverTexts_; // when there are dates or time stamps
    std::optional<bool> wideText_; // whether the driver hands over texts as wide characters
};

} // namespace tamsel::sqldb
