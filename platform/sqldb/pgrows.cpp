#include "platform/sqldb/pgrows.h"

#include "platform/dataset/rowloader.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/pgtextvalues.h"

#include <QDate>
#include <QDateTime>
#include <QSqlResult>
#include <QTime>
#include <libpq-fe.h>

namespace tamsel::sqldb {

namespace {

// The libpq result of the query's current row, and the row's index in it
// (results hold one row each while the driver fetches row by row).
PGresult* resultOf(const QSqlQuery& q, int* row) {
    const QSqlResult* r = q.result();
    if (!r)
        return nullptr;
    // Qt names the handle's type by libpq's struct (pg_result*), or by its
    // typedef (PGresult*).
    const QVariant h = r->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
        return nullptr;
    PGresult* res = *static_cast<PGresult* const*>(h.constData());
    if (!res)
        return nullptr;
    const int tuples = PQntuples(res);
    *row = tuples == 1 ? 0 : q.at();
    return *row >= 0 && *row < tuples ? res : nullptr;
}

int twoDigits(const char* p) {
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

// "YYYY-MM-DD" (exactly), valid.
bool parseDate(const char* p, int n, QDate* out) {
    if (n != 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int hi = twoDigits(p), lo = twoDigits(p + 2), m = twoDigits(p + 5), d = twoDigits(p + 8);
    if (hi < 0 || lo < 0 || m < 0 || d < 0)
        return false;
    *out = QDate(hi * 100 + lo, m, d);
    return out->isValid();
}

// "HH:MM:SS" (exactly), valid.
bool parseTime(const char* p, int n, QTime* out) {
    if (n != 8 || p[2] != ':' || p[5] != ':')
        return false;
    const int h = twoDigits(p), m = twoDigits(p + 3), s = twoDigits(p + 6);
    if (h < 0 || m < 0 || s < 0)
        return false;
    *out = QTime(h, m, s);
    return out->isValid();
}

} // namespace

PgRows::PgRows(const QSqlQuery& q) : moneyDecimals_(MoneyDecimalsOf(q.driver())), texts_(q.driver()) {
    int row = 0;
    if (const PGresult* res = resultOf(q, &row))
        lookAt(res, q.numericalPrecisionPolicy() == QSql::LowPrecisionDouble);
}

PgRows::PgRows(const pg_result* res, int moneyDecimals, const PgTextCheck& texts)
    : moneyDecimals_(moneyDecimals), texts_(texts) {
    if (res)
        lookAt(res, true);
}

void PgRows::lookAt(const pg_result* res, bool doubles) {
    const int n = PQnfields(res);
    modes_.resize(size_t(n), Mode::Driver);
    for (int i = 0; i < n; ++i) {
        if (PQfformat(res, i) != 0)
            continue; // binary values: the driver's business
        Mode& m = modes_[size_t(i)];
        switch (PQftype(res, i)) {
        case 16: m = Mode::Bool; break;              // bool
        case 21: case 23: m = Mode::Int32; break;    // int2, int4
        case 20: m = Mode::Int64; break;             // int8
        case 700: case 701: m = Mode::Real; break;   // float4, float8
        case 1700: m = doubles ? Mode::Numeric : Mode::Driver; break;  // numeric
        case 790: m = moneyDecimals_ >= 0 ? Mode::Money : Mode::Driver; break; // money
        case 25: case 1042: case 1043: m = Mode::Text; break;      // text, bpchar, varchar
        case 17: m = Mode::Bytes; break;             // bytea
        case 1082: m = Mode::Date; break;            // date
        case 1083: m = Mode::Time; break;            // time
        case 1266: m = Mode::TimeTz; break;          // timetz
        case 1114: m = Mode::TimeStamp; break;       // timestamp
        case 1184: m = Mode::TimeStampTz; break;     // timestamptz
        case 1186: m = Mode::Interval; break;        // interval
        default: break;
        }
    }
}

void PgRows::loadRow(QSqlQuery& q, dataset::TRowLoader& load) const {
    int row = 0;
    const PGresult* res = resultOf(q, &row);
    if (!res) {
        for (int i = 0; i < int(modes_.size()); ++i)
            load.setValue(i, q.value(i));
        return;
    }
    loadCells(res, row, load, [&q](int i) { return q.value(i); });
}

void PgRows::loadRow(const pg_result* res, int row, dataset::TRowLoader& load) const {
    loadCells(res, row, load, [this, res, row](int i) { return PgResultValue(res, row, i, moneyDecimals_, texts_); });
}

template <class Fallback>
void PgRows::loadCells(const pg_result* res, int row, dataset::TRowLoader& load, Fallback fallback) const {
    const int n = int(modes_.size());
    for (int i = 0; i < n; ++i) {
        if (PQgetisnull(res, row, i))
            continue; // the new row's cells are Null
        const char* p = PQgetvalue(res, row, i);
        const int len = PQgetlength(res, row, i);
        bool done = false;
        switch (modes_[size_t(i)]) {
        case Mode::Bool:
            load.setBool(i, p[0] == 't');
            done = true;
            break;
        case Mode::Int32: {
            qint32 v = 0;
            if ((done = PgIntegerText(p, len, &v)))
                load.setInt32(i, v);
            break;
        }
        case Mode::Int64: {
            qint64 v = 0;
            if ((done = PgIntegerText(p, len, &v)))
                load.setInt64(i, v);
            break;
        }
        case Mode::Real: {
            double v = 0;
            if ((done = PgRealText(p, len, &v)))
                load.setReal(i, v);
            break;
        }
        case Mode::Numeric: {
            const QVariant v = PgNumericText(p, len);
            if (!(done = v.isValid()))
                break;
            if (v.typeId() == QMetaType::Double)
                load.setReal(i, v.toDouble());
            else
                load.setValue(i, v);
            break;
        }
        case Mode::Money: {
            double v = 0;
            if ((done = PgMoneyText(p, len, moneyDecimals_, &v)))
                load.setReal(i, v);
            break;
        }
        case Mode::Text:
            if (QtPrivate::isAscii(QLatin1String(p, len)))
                load.setAscii(i, p, len);
            else
                load.setText(i, texts_.read(p, len));
            done = true;
            break;
        case Mode::Bytes: {
            size_t size = 0;
            if (unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &size)) {
                load.setBytes(i, reinterpret_cast<const char*>(bytes), qsizetype(size));
                PQfreemem(bytes);
                done = true;
            }
            break;
        }
        case Mode::Date: {
            QDate d;
            if ((done = parseDate(p, len, &d))) {
                load.setDate(i, d.toJulianDay());
                break;
            }
            // A date the program has no value for stays its text.
            const QVariant v = PgDateText(p, len);
            if (!v.isValid())
                throw PgNotIsoDateError(i, p, len);
            load.setValue(i, v);
            done = true;
            break;
        }
        case Mode::Time: {
            QTime t;
            if ((done = parseTime(p, len, &t))) {
                load.setTime(i, t.msecsSinceStartOfDay());
                break;
            }
            [[fallthrough]];
        }
        case Mode::TimeTz:
            // Finer than a millisecond, or with a zone: the text, matched
            // exactly when written back.
            LoadPgTimeText(load, i, p, len);
            done = true;
            break;
        case Mode::TimeStamp: {
            QDate d;
            QTime t;
            if ((done = len == 19 && p[10] == ' ' && parseDate(p, 10, &d) && parseTime(p + 11, 8, &t))) {
                load.setDateTime(i, d.toJulianDay(), t.msecsSinceStartOfDay());
                break;
            }
            [[fallthrough]];
        }
        case Mode::TimeStampTz:
            if (!LoadPgTimeStampText(load, i, p, len))
                throw PgNotIsoDateError(i, p, len);
            done = true;
            break;
        case Mode::Interval:
            load.setText(i, PgIntervalValue(i, p, len));
            done = true;
            break;
        case Mode::Driver:
            break;
        }
        if (!done) {
            texts_.check(p, len); // what the driver would read as a text
            load.setValue(i, fallback(i));
        }
    }
}

QVariant PgResultValue(const pg_result* res, int row, int col, int moneyDecimals, const PgTextCheck& texts) {
    if (PQgetisnull(res, row, col))
        return {};
    const char* p = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    // Read where it is needed: a money text's sign is no part of its value.
    const auto text = [&] { return texts.read(p, len); };
    switch (PQftype(res, col)) {
    case 16: // bool
        return QVariant(p[0] == 't');
    case 21: case 23: case 26: { // int2, int4, oid
        qint32 v = 0;
        return PgIntegerText(p, len, &v) ? QVariant(int(v)) : QVariant(text());
    }
    case 20: { // int8: the driver gives a value that is not negative unsigned
        qint64 v = 0;
        if (!PgIntegerText(p, len, &v))
            return text();
        return v < 0 ? QVariant(qlonglong(v)) : QVariant(qulonglong(v));
    }
    case 700: case 701: { // float4, float8
        double v = 0;
        return PgRealText(p, len, &v) ? QVariant(v) : QVariant();
    }
    case 1700: // numeric
        return PgNumericText(p, len);
    case 790: { // money
        double v = 0;
        return PgMoneyText(p, len, moneyDecimals, &v) ? QVariant(v) : QVariant(text());
    }
    case 17: { // bytea
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &size);
        if (!bytes)
            return {};
        QByteArray b(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return b;
    }
    case 1082: { // date
        const QVariant v = PgDateText(p, len);
        if (!v.isValid())
            throw PgNotIsoDateError(col, p, len);
        return v;
    }
    case 1083: case 1266: // time, timetz
        return PgTimeText(p, len);
    case 1114: case 1184: { // timestamp (a local clock's reading), timestamptz (a point in time)
        const QVariant v = PgTimeStampText(p, len);
        if (!v.isValid())
            throw PgNotIsoDateError(col, p, len);
        return v;
    }
    case 1186: // interval
        return PgIntervalValue(col, p, len);
    default:
        return text();
    }
}

QVariant PgQueryValue(const QSqlQuery& q, int i, const PgTextCheck& texts) {
    if (!texts.active())
        return q.value(i);
    int row = 0;
    if (const PGresult* res = resultOf(q, &row)) {
        if (i < 0 || i >= PQnfields(res))
            return q.value(i);
        // Numerics, dates, times, time stamps and intervals as
        // PgResultValue reads them: every digit and the local clock's
        // reading kept (the driver rounds numerics to reals, times to
        // milliseconds, drops the zones of times, reads dates before Christ
        // as other dates and turns time stamps into points in time), dates
        // of another style than ISO refused, intervals of every style in
        // PostgreSQL's own.
        switch (PQftype(res, i)) {
        case 1700: case 1082: case 1083: case 1266: case 1114: case 1184: case 1186:
            if (PQfformat(res, i) == 0)
                return PgResultValue(res, row, i, MoneyDecimalsOf(q.driver()), texts);
            break;
        default:
            break;
        }
        if (!PQgetisnull(res, row, i))
            texts.check(PQgetvalue(res, row, i), PQgetlength(res, row, i));
        return q.value(i);
    }
    const QVariant v = q.value(i);
    if (v.typeId() == QMetaType::QString)
        texts.checkDecoded(v.toString());
    return v;
}

} // namespace tamsel::sqldb
