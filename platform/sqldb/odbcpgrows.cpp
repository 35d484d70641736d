#include "platform/sqldb/odbcpgrows.h"

#include "platform/dataset/rowloader.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/pgtextvalues.h"
#include "platform/sqldb/sqlerror.h"

#include <QDate>
#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlResult>
#include <QTime>
#include <algorithm>
#include <dlfcn.h>
#include <optional>
#include <locale.h>
#include <sql.h>
#include <sqlext.h>

namespace tamsel::sqldb {

using namespace tamsel::dataset;

namespace {

// The C locale for this thread while it lives: the ODBC driver writes
// numbers with the C library's decimal separator.
class CNumbers {
public:
    CNumbers() : old_(uselocale(cLocale())) {}
    ~CNumbers() { uselocale(old_); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t old_;
};

// The functions of the ODBC driver manager, taken from the library Qt's
// ODBC driver has loaded: the program itself does not load it, so a
// program that opens no ODBC connection never maps it. All null while no
// such library is loaded.
struct TOdbcApi {
    decltype(&SQLGetData) getData = nullptr;
    decltype(&SQLColAttribute) colAttribute = nullptr;
    decltype(&SQLNumResultCols) numResultCols = nullptr;
    decltype(&SQLGetDiagRecW) getDiagRec = nullptr;
    bool loaded() const { return getData && colAttribute && numResultCols && getDiagRec; }
};

const TOdbcApi& OdbcApi() {
    static TOdbcApi api;
    if (api.loaded())
        return api;
    for (const char* name : {"libodbc.so.2", "libodbc.so.1", "libiodbc.so.2"}) {
        void* lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            continue;
        api.getData = reinterpret_cast<decltype(&SQLGetData)>(dlsym(lib, "SQLGetData"));
        api.colAttribute = reinterpret_cast<decltype(&SQLColAttribute)>(dlsym(lib, "SQLColAttribute"));
        api.numResultCols = reinterpret_cast<decltype(&SQLNumResultCols)>(dlsym(lib, "SQLNumResultCols"));
        api.getDiagRec = reinterpret_cast<decltype(&SQLGetDiagRecW)>(dlsym(lib, "SQLGetDiagRecW"));
        // The handle is kept: the library stays while its functions may be called.
        if (api.loaded())
            break;
    }
    return api;
}

QString fromWide(const SQLWCHAR* p, qsizetype units) {
    if constexpr (sizeof(SQLWCHAR) == sizeof(char16_t))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), units);
    else
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(p), units);
}

// The ODBC driver's words about the statement's last failure.
QString diagnostics(SQLHSTMT st) {
    QString words;
    SQLWCHAR state[6];
    SQLWCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;
         SQL_SUCCEEDED(OdbcApi().getDiagRec(SQL_HANDLE_STMT, st, i, state, &native, text, SQLSMALLINT(std::size(text)), &length));
         ++i) {
        if (!words.isEmpty())
            words += QLatin1Char(' ');
        words += fromWide(text, qMin<qsizetype>(length, qsizetype(std::size(text)) - 1));
    }
    return words;
}

[[noreturn]] void failRead(SQLHSTMT st, int col) {
    throw SqlError(QStringLiteral("Значение столбца %1 не прочитано через ODBC: %2").arg(col + 1).arg(diagnostics(st)));
}

// A value of column col of the current row as the C type given, read in
// pieces as long as it is: each piece (its bytes, without the closing 0 of
// a text, `terminator` bytes) goes to `take`. False for Null. Where
// `refused` is given, a driver that refuses the C type at once (having
// read nothing of the value) sets it instead of failing.
template <class Take>
bool readPieces(SQLHSTMT st, int col, SQLSMALLINT cType, char* buffer, SQLLEN size, SQLLEN terminator, Take take,
                bool* refused = nullptr) {
    const SQLLEN room = size - terminator;
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN r = OdbcApi().getData(st, SQLUSMALLINT(col + 1), cType, buffer, size, &indicator);
        if (r == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(r)) {
            if (first && refused) {
                *refused = true;
                return false;
            }
            failRead(st, col);
        }
        if (indicator == SQL_NULL_DATA)
            return false;
        const bool whole = indicator != SQL_NO_TOTAL && indicator <= room;
        take(buffer, whole ? indicator : room);
        if (whole)
            return true;
    }
}

// A text as UTF-16 (wide characters), or, from a driver that hands over
// no wide characters (the ANSI build of the PostgreSQL ODBC driver), as
// the session's bytes, which are UTF-8 (a session of another client
// encoding has its texts outside ASCII refused before they reach the
// driver). Which of the two the driver takes is learnt from the first
// text read and kept in `wide`.
bool readText(SQLHSTMT st, int col, QString* out, std::optional<bool>* wide) {
    out->clear();
    if (wide->value_or(true)) {
        alignas(SQLWCHAR) char buffer[4096];
        bool refused = false;
        const bool given = readPieces(
            st, col, SQL_C_WCHAR, buffer, sizeof buffer, sizeof(SQLWCHAR),
            [&](const char* p, SQLLEN n) {
                out->append(fromWide(reinterpret_cast<const SQLWCHAR*>(p), qsizetype(n) / qsizetype(sizeof(SQLWCHAR))));
            },
            wide->has_value() ? nullptr : &refused);
        if (!refused) {
            *wide = true;
            return given;
        }
        *wide = false;
    }
    char buffer[4096];
    QByteArray bytes;
    const bool given = readPieces(st, col, SQL_C_CHAR, buffer, sizeof buffer, 1,
                                  [&](const char* p, SQLLEN n) { bytes.append(p, qsizetype(n)); });
    *out = QString::fromUtf8(bytes);
    return given;
}

bool readBytes(SQLHSTMT st, int col, QByteArray* out) {
    char buffer[8192];
    out->clear();
    return readPieces(st, col, SQL_C_BINARY, buffer, sizeof buffer, 0,
                      [&](const char* p, SQLLEN n) { out->append(p, qsizetype(n)); });
}

SQLHSTMT statementOf(const QSqlQuery& q) {
    const QSqlResult* r = q.result();
    const QVariant h = r ? r->handle() : QVariant();
    if (!h.isValid() || h.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(h.constData());
}

} // namespace

bool IsOdbcToPostgres(const QSqlDriver* driver) {
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL &&
           qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
}

OdbcPgRows::OdbcPgRows(const QSqlQuery& q) : moneyDecimals_(MoneyDecimalsOf(q.driver())) {
    if (!IsOdbcToPostgres(q.driver()))
        return;
    // Taken before the driver is asked anything more of the statement.
    auto serverTexts = std::make_unique<TOdbcServerTexts>(q.driver());
    const TOdbcApi& odbc = OdbcApi();
    SQLHSTMT st = statementOf(q);
    SQLSMALLINT count = 0;
    if (!odbc.loaded() || !st || !SQL_SUCCEEDED(odbc.numResultCols(st, &count)) || count <= 0)
        return;
    std::vector<Column> columns(static_cast<size_t>(count));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLLEN sqlType = 0, length = 0;
        char name[64] = {};
        SQLSMALLINT nameLength = 0;
        if (!SQL_SUCCEEDED(odbc.colAttribute(st, SQLUSMALLINT(i + 1), SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &sqlType)) ||
            !SQL_SUCCEEDED(odbc.colAttribute(st, SQLUSMALLINT(i + 1), SQL_DESC_LENGTH, nullptr, 0, nullptr, &length)) ||
            !SQL_SUCCEEDED(
                odbc.colAttribute(st, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, name, sizeof name, &nameLength, nullptr)))
            return;
        // The server's own type names where the ODBC type says too little.
        const QByteArray typeName(name);
        Column& c = columns[size_t(i)];
        const int size = length > 0 && length < 65536 ? int(length) : 0;
        if (typeName == "bool") {
            c = {Mode::Bool, ftBoolean, 0};
        } else if (typeName.isEmpty() || typeName.startsWith("interval")) {
            // The ODBC driver names an interval by its fields ("interval day
            // to second"), one without them by nothing.
            c = {Mode::Interval, ftString, size};
        } else if (typeName == "money") {
            c = {moneyDecimals_ >= 0 ? Mode::Money : Mode::Text, moneyDecimals_ >= 0 ? ftCurrency : ftString, 0};
        } else {
            switch (sqlType) {
            case SQL_TINYINT: case SQL_SMALLINT: c = {Mode::Int32, ftSmallint, 0}; break;
            case SQL_INTEGER: c = {Mode::Int32, ftInteger, 0}; break;
            case SQL_BIGINT: c = {Mode::Int64, ftLargeint, 0}; break;
            case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: c = {Mode::Real, ftFloat, 0}; break;
            case SQL_NUMERIC: case SQL_DECIMAL: c = {Mode::Numeric, ftBCD, 0}; break;
            case SQL_DATE: case SQL_TYPE_DATE: c = {Mode::Date, ftDate, 0, 1082}; break;
            case SQL_TIME: case SQL_TYPE_TIME: c = {Mode::Time, ftTime, 0}; break;
            case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP:
                c = {Mode::TimeStamp, ftDateTime, 0, typeName == "timestamptz" ? 1184u : 1114u};
                break;
            case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: c = {Mode::Bytes, ftBlob, 0}; break;
            case SQL_GUID: c = {Mode::Guid, ftGuid, 0}; break;
            case SQL_CHAR: case SQL_WCHAR: c = {Mode::Text, ftFixedChar, size}; break;
            case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: c = {Mode::Text, ftMemo, 0}; break;
            default: c = {Mode::Text, ftString, typeName == "unknown" ? 0 : size}; break;
            }
        }
    }
    std::vector<unsigned> types;
    for (const Column& c : columns)
        types.push_back(c.oid);
    if (std::any_of(types.begin(), types.end(), [](unsigned t) { return t != 0; })) {
        serverTexts->expect(types);
        serverTexts_ = std::move(serverTexts);
    }
    columns_ = std::move(columns);
}

unsigned OdbcPgRows::serverType(int i) const {
    const Column& c = columns_[size_t(i)];
    return c.mode == Mode::Interval ? 1186u : c.oid;
}

namespace {

[[noreturn]] void noServerText(int col) {
    throw SqlError(QStringLiteral("Значение столбца %1 не прочитано через ODBC: не получен текст, которым его записал "
                                  "сервер (драйвер ODBC теряет в датах часовой пояс, эру и бесконечность)")
                       .arg(col + 1));
}

// A date or time stamp read from the server's text into cell i.
void loadServerDate(TRowLoader& load, int i, const QByteArray& server, bool date) {
    if (date) {
        const QVariant v = PgDateText(server.constData(), int(server.size()));
        if (v.typeId() == QMetaType::QDate)
            load.setDate(i, v.toDate().toJulianDay());
        else if (v.isValid())
            load.setValue(i, v);
        else
            throw PgNotIsoDateError(i, server.constData(), int(server.size()));
        return;
    }
    if (!LoadPgTimeStampText(load, i, server.constData(), int(server.size())))
        throw PgNotIsoDateError(i, server.constData(), int(server.size()));
}

// Whether the server's text of a date or time stamp is in the ISO form, the
// one the ODBC driver reads too (its text agrees with the server's only
// then).
bool isIsoDateText(const QByteArray& server, bool date) {
    const int n = int(server.size());
    return date ? PgDateText(server.constData(), n).isValid() : PgTimeStampText(server.constData(), n).isValid();
}

// The digits and signs of a money text, whatever else it holds (a currency
// sign, group separators outside ASCII).
QByteArray moneyDigits(const QString& text) {
    QByteArray out;
    for (const QChar ch : text)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-') || ch == QLatin1Char('('))
            out += char(ch.unicode());
    return out;
}

} // namespace

void OdbcPgRows::loadRow(const QSqlQuery& q, TRowLoader& load) {
    SQLHSTMT st = statementOf(q);
    if (!st)
        throw SqlError(QStringLiteral("Строка не прочитана через ODBC: запрос уже закрыт"));
    const bool serverRow = serverTexts_ && serverTexts_->nextRow();
    const CNumbers numbers;
    QString text;
    QByteArray bytes;
    for (int i = 0; i < int(columns_.size()); ++i) {
        const Column& column = columns_[size_t(i)];
        const Mode mode = column.mode;
        if (mode == Mode::Bytes) {
            if (readBytes(st, i, &bytes))
                load.setBytes(i, bytes.constData(), bytes.size());
            continue;
        }
        const bool given = readText(st, i, &text, &wideText_);
        if (column.oid != 0) {
            QByteArray server;
            if (!serverRow || !serverTexts_->text(i, column.oid, given ? text : QString(), &server)) {
                // A text of another DateStyle, which the ODBC driver misreads:
                // the reason is the style.
                if (serverRow && serverTexts_->keptText(i, column.oid, &server) && !server.isNull() &&
                    !isIsoDateText(server, mode == Mode::Date))
                    throw PgNotIsoDateError(i, server.constData(), int(server.size()));
                noServerText(i);
            }
            if (!server.isNull())
                loadServerDate(load, i, server, mode == Mode::Date);
            continue;
        }
        if (!given)
            continue; // the new row's cells are Null
        // Numbers and times are ASCII (money but for its signs); a text that
        // is not keeps the value the text it is (the dataset then converts
        // it, or keeps it).
        const QByteArray ascii = mode == Mode::Money                              ? moneyDigits(text)
                                 : mode == Mode::Text || !QtPrivate::isAscii(text) ? QByteArray()
                                                                                   : text.toLatin1();
        const char* p = ascii.constData();
        const int n = int(ascii.size());
        bool done = false;
        switch (mode) {
        case Mode::Int32: {
            qint32 v = 0;
            if ((done = PgIntegerText(p, n, &v)))
                load.setInt32(i, v);
            break;
        }
        case Mode::Int64: {
            qint64 v = 0;
            if ((done = PgIntegerText(p, n, &v)))
                load.setInt64(i, v);
            break;
        }
        case Mode::Real: {
            double v = 0;
            if ((done = PgRealText(p, n, &v)))
                load.setReal(i, v);
            break;
        }
        case Mode::Numeric: {
            const QVariant v = PgNumericText(p, n);
            if ((done = v.isValid()))
                load.setValue(i, v);
            break;
        }
        case Mode::Money: {
            double v = 0;
            if ((done = PgMoneyText(p, n, moneyDecimals_, &v)))
                load.setReal(i, v);
            break;
        }
        case Mode::Bool:
            if ((done = text == QLatin1String("1") || text == QLatin1String("0")))
                load.setBool(i, text == QLatin1String("1"));
            break;
        case Mode::Time:
            // Finer than a millisecond: the text, matched exactly when
            // written back.
            if ((done = !ascii.isEmpty()))
                LoadPgTimeText(load, i, p, n);
            break;
        case Mode::Guid:
            load.setText(i, text.toLower());
            done = true;
            break;
        case Mode::Interval:
            if ((done = !ascii.isEmpty()))
                load.setText(i, PgIntervalValue(i, p, n));
            break;
        case Mode::Date:
        case Mode::TimeStamp: // read above
        case Mode::Bytes:
        case Mode::Text:
            break;
        }
        if (!done)
            load.setText(i, text);
    }
}

} // namespace tamsel::sqldb
