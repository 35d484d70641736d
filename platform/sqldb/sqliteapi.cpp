/*
 * Connects Qt values with the SQLite C interface. SqliteHandle gets the sqlite3 pointer out of a
 * QSQLITE connection, and SqliteBindable turns dates and times into ISO texts. putSqliteValue
 * sorts a QVariant into SQLite's storage classes and hands it to an adapter with null, integer,
 * real, blob and text calls. BindSqliteValue and ResultSqliteValue each supply such an adapter,
 * one over sqlite3_bind_* and one over sqlite3_result_*, so a parameter and a function result take
 * the same form for the same QVariant.
 */
#include "platform/sqldb/sqliteapi.h"

#include <QDateTime>
#include <QTime>
#include <QSqlDriver>
#include <sqlite3.h>

namespace tamsel::sqldb {

// Gives nullptr for an invalid database, one without a driver, or a driver whose handle is not a
// sqlite3 pointer; the handle's type name is what tells the QSQLITE driver from the others.
sqlite3* SqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver())
        return nullptr;
    QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

QVariant SqliteBindable(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return v;
    // Milliseconds are written only when nonzero: 08:05:00.250 gives "08:05:00.250", and
    // 08:05:00.000 gives "08:05:00".
    auto timeText = [](const QTime& t) {
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    };
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The date and time are taken as the value holds them, with no zone conversion, and are
        // joined by a space.
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + timeText(dt.time());
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return timeText(v.toTime());
    default: return v;
    }
}

namespace {

// A value as SQLite is handed it, to a statement's parameter or as a
// function's result: Null, integers, reals, bytes, and everything else as
// the text SqliteBindable gives.
template <class Put> void putSqliteValue(const QVariant& v, Put&& put) {
    // A null QVariant and an invalid one both go to SQLite as NULL.
    if (v.isNull() || !v.isValid()) {
        put.null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        // A Bool becomes 0 or 1. ULongLong is not listed here, so it goes through the default as
        // text.
        put.integer(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        put.real(v.toDouble());
        break;
    case QMetaType::QByteArray:
        put.blob(v.toByteArray());
        break;
    default:
        put.text(SqliteBindable(v).toString().toUtf8());
        break;
    }
}

} // namespace

void BindSqliteValue(sqlite3_stmt* st, int index, const QVariant& v) {
    struct {
        sqlite3_stmt* st;
        int index;
        void null() { sqlite3_bind_null(st, index); }
        void integer(qint64 n) { sqlite3_bind_int64(st, index, n); }
        void real(double d) { sqlite3_bind_double(st, index, d); }
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, because the QByteArray
        // passed in may be a temporary that ends with the call.
        void blob(const QByteArray& b) { sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT); }
        void text(const QByteArray& t) { sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT); }
    } put{st, index};
    putSqliteValue(v, put);
}

void ResultSqliteValue(sqlite3_context* ctx, const QVariant& v) {
    // Empty bytes and texts are results as such (SQLite takes a null
    // pointer for NULL).
    struct {
        sqlite3_context* ctx;
        void null() { sqlite3_result_null(ctx); }
        void integer(qint64 n) { sqlite3_result_int64(ctx, n); }
        void real(double d) { sqlite3_result_double(ctx, d); }
        void blob(const QByteArray& b) { sqlite3_result_blob(ctx, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_TRANSIENT); }
        void text(const QByteArray& t) { sqlite3_result_text(ctx, t.isEmpty() ? "" : t.constData(), int(t.size()), SQLITE_TRANSIENT); }
    } put{ctx};
    putSqliteValue(v, put);
}

} // namespace tamsel::sqldb
