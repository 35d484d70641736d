/*
 * Sends a statement with its values to the PostgreSQL server through the libpq session under Qt's
 * driver, and hands each result part to a callback. boundValue turns each QVariant into the text
 * the server reads, with a type OID where a typed parameter is wanted or a Null flag. ExecPgBound
 * checks the session, the statement text and, for non-ASCII texts, the client encoding; it then
 * sends in single-row mode and reads every result before it throws a server failure or the
 * callback's exception. Date-times are written with the machine zone's offset via PgDateTimeText
 * and PgOffsetText.
 */
#include "platform/sqldb/pgbound.h"

#include "platform/dataset/datetimevalues.h"
#include "platform/dataset/fieldtypes.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgrows.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/sqlerror.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QStringList>
#include <cmath>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel::sqldb {

namespace {

// Type OIDs of the values sent typed.
constexpr Oid kUntyped = 0, kBool = 16, kInt8 = 20, kInt4 = 23, kNumeric = 1700;

// One parameter: type 0 lets the server infer the type from the statement, and null sends a null
// pointer in place of the text.
struct TBoundValue {
    QByteArray text;
    Oid type = kUntyped;
    bool null = false;
};

TBoundValue integerValue(qlonglong v) {
    // Values in the 32-bit range go as int4, others as int8: 3000000000 is sent as int8.
    const bool int4 = v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    return {QByteArray::number(v), int4 ? kInt4 : kInt8};
}

// The text the server reads for the value, and the type of the literal Qt's
// driver would write for it.
TBoundValue boundValue(const QVariant& v) {
    // Checked before the type switch, so a null QString or QByteArray is sent as Null rather than
    // as empty text.
    if (BindsAsNull(v))
        return {{}, kUntyped, true};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"), kBool};
    case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: case QMetaType::Long:
    case QMetaType::LongLong:
        return integerValue(v.toLongLong());
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Values above the qlonglong maximum, such as 18446744073709551615, go as numeric because
        // int8 cannot hold them.
        if (u <= qulonglong(std::numeric_limits<qlonglong>::max()))
            return integerValue(qlonglong(u));
        return {QByteArray::number(u), kNumeric};
    }
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN and the infinities go untyped in the server's spelling, so the statement's context
        // decides what type reads them.
        if (std::isnan(d))
            return {QByteArrayLiteral("NaN"), kUntyped};
        if (std::isinf(d))
            return {d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity"), kUntyped};
        // Shortest digits that read back to the same double: 0.1 is sent as "0.1", not with
        // seventeen digits.
        return {QByteArray::number(d, 'g', QLocale::FloatingPointShortest), kNumeric};
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = dataset::VariantToDateTime(v);
        // An invalid date-time is sent as Null rather than as a text the server would reject.
        if (!dt.isValid())
            return {{}, kUntyped, true};
        return {PgDateTimeText(dt).toLatin1()};
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return {{}, kUntyped, true};
        return {d.toString(Qt::ISODate).toLatin1()};
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return {{}, kUntyped, true};
        // Milliseconds are kept: a time of 13:05:07.25 is sent as "13:05:07.250".
        return {t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1()};
    }
    case QMetaType::QByteArray:
        // Bytes go in bytea's hex form: the bytes 0x01 0xFF become "\x01ff".
        return {QByteArrayLiteral("\\x") + v.toByteArray().toHex()};
    default:
        break;
    }
    // Any other type is sent untyped as its QString text.
    const QString text = v.toString();
    // Texts travel as C strings: one holding the character 0 would arrive cut.
    if (text.contains(QChar(0)))
        throw SqlError(QStringLiteral("Текст нельзя передать серверу: в нём есть символ с кодом 0, "
                                      "а сервер такие тексты не хранит."));
    return {text.toUtf8()};
}

bool holdsText(const QVariant& v) {
    return !dataset::IsNullValue(v) && v.typeId() == QMetaType::QString;
}

} // namespace

bool BindsAsNull(const QVariant& v) {
    return dataset::IsNullValue(v) || (v.typeId() == QMetaType::QString && v.toString().isNull()) ||
           (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull());
}

SqlError PgStatementError(const QSqlDriver* driver, pg_conn* session, const pg_result* res) {
    // The message comes from the result when there is one, otherwise from the session; the
    // SQLSTATE is only read from a result.
    const char* message = res ? PQresultErrorMessage(res) : PQerrorMessage(session);
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QSqlError error(QString(), QString::fromUtf8(message ? message : "").trimmed(), QSqlError::StatementError,
                          QString::fromLatin1(state ? state : ""));
    return DriverError(error,
                       PQstatus(session) != CONNECTION_OK
                           ? QStringLiteral("Соединение с базой данных не открыто (возможно, оно потеряно)")
                           : QStringLiteral("Statement failed"),
                       driver);
}

int PgResultPart::columnCount() const { return PQnfields(res_); }

int PgResultPart::rowCount() const { return PQntuples(res_); }

QString PgResultPart::columnName(int col) const {
    const char* name = PQfname(res_, col);
    return texts_.read(name, qsizetype(qstrlen(name)));
}

int PgResultPart::columnType(int col) const { return int(PQftype(res_, col)); }

int PgResultPart::columnLength(int col) const {
    // The size of a fixed-size type, the declared length of a character type.
    const int size = PQfsize(res_, col);
    const int mod = PQfmod(res_, col);
    // A variable-size type reports size -1, and a character type's modifier holds its declared
    // length plus 4: varchar(20) gives 24 and so 20, int4 gives 4, and text (size -1, modifier -1)
    // gives 0.
    if (size == -1 && mod >= 4)
        return mod - 4;
    return size > 0 ? size : 0;
}

QVariant PgResultPart::value(int row, int col) const {
    return PgResultValue(res_, row, col, moneyDecimals_, texts_);
}

void ExecPgBound(const QSqlDriver* driver, const QString& text, const QVariantList& values,
                 const std::function<void(const PgResultPart&)>& onPart) {
    PGconn* session = PgSessionOf(driver);
    if (!session)
        throw SqlError(QStringLiteral("Соединение с базой данных не открыто (возможно, оно потеряно)"));
    CheckStatementText(driver, text);
    // ASCII is the same bytes in every client encoding.
    for (const QVariant& v : values)
        if (holdsText(v) && !QtPrivate::isAscii(QStringView(v.toString()))) {
            CheckClientEncoding(driver);
            break;
        }
    std::vector<TBoundValue> bound;
    bound.reserve(size_t(values.size()));
    for (const QVariant& v : values)
        bound.push_back(boundValue(v));
    std::vector<Oid> types;
    std::vector<const char*> texts;
    for (const TBoundValue& b : bound) {
        types.push_back(b.type);
        texts.push_back(b.null ? nullptr : b.text.constData());
    }
    // Rows a forward-only query of Qt's driver left unread go first, as the
    // driver drops them before a statement of its own.
    const TClientCopyWatch copyWatch(driver);
    // The encoding the statement meets: its rows come in it.
    const PgTextCheck received(session);
    // Values and results are all in text format, since the format arrays are null and the result
    // format is 0.
    if (!PQsendQueryParams(session, text.toUtf8().constData(), int(bound.size()), types.data(), texts.data(),
                           nullptr, nullptr, 0))
        throw PgStatementError(driver, session, nullptr);
    // Each row then comes as its own PGRES_SINGLE_TUPLE part, followed by a PGRES_TUPLES_OK part
    // with no rows.
    PQsetSingleRowMode(session);
    const int moneyDecimals = MoneyDecimalsOf(driver);
    // Every part is read, also after a failure, until libpq has no more.
    std::optional<SqlError> failed;
    std::exception_ptr raised;
    while (PGresult* res = PQgetResult(session)) {
        const std::unique_ptr<PGresult, void (*)(PGresult*)> part(res, PQclear);
        // Later parts are still taken and cleared, so the session has no pending results before
        // the next statement.
        if (failed || raised)
            continue;
        switch (PQresultStatus(res)) {
        case PGRES_SINGLE_TUPLE: case PGRES_TUPLES_OK: case PGRES_COMMAND_OK:
            try {
                onPart(PgResultPart(res, moneyDecimals, received));
            } catch (...) {
                raised = std::current_exception();
            }
            break;
        default:
            failed = PgStatementError(driver, session, res);
            break;
        }
    }
    // Runs only after every result has been read.
    copyWatch.check();
    // A server failure is thrown in preference to an exception from the callback.
    if (failed)
        throw *failed;
    if (raised)
        std::rethrow_exception(raised);
}

QString PgOffsetText(int offset) {
    const int magnitude = offset < 0 ? -offset : offset;
    // Hours and minutes of the offset in seconds: -12600 gives "-03:30".
    QString zone = QStringLiteral("%1%2:%3")
                       .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                       .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
    // Seconds are appended only when nonzero: 19815 gives "+05:30:15".
    if (magnitude % 60)
        zone += QStringLiteral(":%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return zone;
}

int PgMachineOffsetAt(const QDateTime& dt) {
    if (dt.timeSpec() == Qt::UTC)
        // A reading (a QDateTime in UTC, one the machine's zone skips): the
        // offset the machine's zone reads it at.
        return dataset::ReadingOffset(dt.date(), dt.time());
    // A non-UTC date-time is taken at the offset its instant has in the machine's zone.
    return dt.toLocalTime().offsetFromUtc();
}

QString PgDateTimeText(const QDateTime& dt) {
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    // A UTC value is written with its own digits as a reading, and any other value is first
    // converted to local time; either way the offset is the machine zone's, so 10:00 local at
    // +03:00 gives "… 10:00:00.000+03:00".
    const QDateTime reading = dt.timeSpec() == Qt::UTC ? dt : dt.toLocalTime();
    return reading.toString(format) + PgOffsetText(PgMachineOffsetAt(dt));
}

} // namespace tamsel::sqldb
