/*
 * Turns a value SQLite stored into what a field of a given type reads, for two sources and two
 * destinations. readCell asks a cell for its storage class and passes the result to a sink: a cell
 * is either a column of a stepped statement or a function argument, and a sink is either a
 * TRowLoader column or a QVariant. For date, time and date-time fields, ISO texts are parsed digit
 * by digit into Julian days and milliseconds. The registered mx_read_as function returns
 * SqliteValueAsRead's result through ResultSqliteValue, so a stored value is compared in the form
 * it would be loaded in.
 */
#include "platform/sqldb/sqlitecells.h"

#include "platform/dataset/datetimevalues.h"
#include "platform/dataset/rowloader.h"
#include "platform/sqldb/sqliteapi.h"

#include <QDateTime>
#include <climits>
#include <sqlite3.h>

namespace tamsel::sqldb {

using namespace tamsel::dataset;

namespace {

// ---- ISO texts ------------------------------------------------------------

inline char16_t codeOf(QChar c) { return c.unicode(); }
inline char16_t codeOf(char c) { return char16_t(static_cast<unsigned char>(c)); }

// Reads exactly n characters as a decimal number and gives -1 as soon as one is not a digit, so
// callers test for a negative result. The callers here read at most four digits.
template <class Ch> int digits(const Ch* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = codeOf(p[i]);
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Accepts HH:MM, HH:MM:SS, and HH:MM:SS followed by a dot and one to three fraction digits;
// lengths 6 and 7, and longer fractions, give an invalid QTime. Short fractions are scaled to
// milliseconds: "12:30:05.5" has len 1 and ms 5, which is multiplied by 10 twice to give 500.
template <class Ch> QTime isoTime(const Ch* p, qsizetype n) {
    if (n < 5 || codeOf(p[2]) != ':')
        return {};
    int h = digits(p, 2), m = digits(p + 3, 2), sec = 0, ms = 0;
    if (n >= 8) {
        if (codeOf(p[5]) != ':')
            return {};
        sec = digits(p + 6, 2);
        if (n > 8) {
            // A dot with no digit after it (n of 9) is rejected.
            if (codeOf(p[8]) != '.' || n < 10)
                return {};
            int len = int(std::min<qsizetype>(n - 9, 3));
            ms = digits(p + 9, len);
            if (ms < 0 || n - 9 > 3)
                return {};
            for (int i = len; i < 3; ++i)
                ms *= 10;
        }
    } else if (n != 5) {
        return {};
    }
    if (h < 0 || m < 0 || sec < 0)
        return {};
    // Parts out of range, such as hour 25, make the QTime invalid, and the callers' isValid checks
    // then reject it.
    return QTime(h, m, sec, ms);
}

// Reads only the first ten characters, as YYYY-MM-DD; an impossible day gives an invalid QDate.
template <class Ch> QDate isoDate(const Ch* p, qsizetype n) {
    if (n < 10 || codeOf(p[4]) != '-' || codeOf(p[7]) != '-')
        return {};
    int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

// The field type chooses the shape. A date field takes only a ten-character date, and a time field
// takes any text isoTime accepts. A date-time field takes a date, then 'T' or a space at index 10,
// then a time from index 11; a 16-character text leaves five characters, HH:MM, for the time. A
// bare date is taken as midnight.
template <class Ch> bool parseIsoValue(const Ch* p, qsizetype n, TFieldDataType type, QDate* date, QTime* time) {
    if (type == ftDate && n == 10) {
        *date = isoDate(p, n);
        return date->isValid();
    }
    if (type == ftTime) {
        *time = isoTime(p, n);
        return time->isValid();
    }
    if (type == ftDateTime && n >= 16 && (codeOf(p[10]) == 'T' || codeOf(p[10]) == ' ')) {
        *date = isoDate(p, 10);
        *time = isoTime(p + 11, n - 11);
        return date->isValid() && time->isValid();
    }
    if (type == ftDateTime && n == 10) {
        *date = isoDate(p, n);
        *time = QTime(0, 0);
        return date->isValid();
    }
    return false;
}

// ---- one stored value -------------------------------------------------------

// A value of a statement's row, and a value handed to a function: the same
// questions through the two halves of SQLite's interface.
struct ColumnCell {
    // ColumnCell and ValueCell have the same members, so readCell compiles for either; i is the
    // 0-based column of the statement's current row.
    sqlite3_stmt* st;
    int i;
    int type() const { return sqlite3_column_type(st, i); }
    sqlite3_int64 integer() const { return sqlite3_column_int64(st, i); }
    double real() const { return sqlite3_column_double(st, i); }
    const char* blob() const { return static_cast<const char*>(sqlite3_column_blob(st, i)); }
    const char* text() const { return reinterpret_cast<const char*>(sqlite3_column_text(st, i)); }
    int bytes() const { return sqlite3_column_bytes(st, i); }
};

struct ValueCell {
    sqlite3_value* v;
    int type() const { return sqlite3_value_type(v); }
    sqlite3_int64 integer() const { return sqlite3_value_int64(v); }
    double real() const { return sqlite3_value_double(v); }
    const char* blob() const { return static_cast<const char*>(sqlite3_value_blob(v)); }
    const char* text() const { return reinterpret_cast<const char*>(sqlite3_value_text(v)); }
    int bytes() const { return sqlite3_value_bytes(v); }
};

// Where a read value goes: a loading row's cell, or a value on its own
// converted as the loader converts a value its cell does not store as it is.
struct LoaderSink {
    TRowLoader& load;
    int col;
    void setInt32(qint32 v) { load.setInt32(col, v); }
    void setInt64(qint64 v) { load.setInt64(col, v); }
    void setBool(bool v) { load.setBool(col, v); }
    void setReal(double v) { load.setReal(col, v); }
    void setBytes(const char* b, qsizetype n) { load.setBytes(col, b, n); }
    void setDate(qint64 julianDay) { load.setDate(col, julianDay); }
    void setTime(int msecs) { load.setTime(col, msecs); }
    void setDateTime(qint64 julianDay, int msecs) { load.setDateTime(col, julianDay, msecs); }
    void setUtf8(const char* t, qsizetype n) { load.setUtf8(col, t, n); }
};

struct VariantSink {
    QVariant value;
    void setInt32(qint32 v) { value = int(v); }
    void setInt64(qint64 v) { value = qlonglong(v); }
    void setBool(bool v) { value = v; }
    void setReal(double v) { value = v; }
    // SQLite gives a null pointer for an empty blob, and that becomes a null QByteArray.
    void setBytes(const char* b, qsizetype n) { value = b ? QByteArray(b, n) : QByteArray(); }
    void setDate(qint64 julianDay) { value = QDate::fromJulianDay(julianDay); }
    void setTime(int msecs) { value = QTime::fromMSecsSinceStartOfDay(msecs); }
    void setDateTime(qint64 julianDay, int msecs) {
        value = LocalClock(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs));
    }
    void setUtf8(const char* t, qsizetype n) { value = QString::fromUtf8(t, n); }
};

// A NULL leaves the sink untouched: the loading row's cell stays as it was, and VariantSink's
// value stays invalid.
template <class Cell, class Sink> void readCell(const Cell& cell, Sink& sink, TFieldDataType type) {
    switch (cell.type()) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = cell.integer();
        switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
            // Integer-typed fields get a 32-bit value when it fits and a 64-bit one otherwise; for
            // example, 3000000000 goes to setInt64.
            if (v >= INT_MIN && v <= INT_MAX)
                sink.setInt32(qint32(v));
            else
                sink.setInt64(v);
            return;
        case ftBoolean: sink.setBool(v != 0); return;
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: sink.setReal(double(v)); return;
        default: sink.setInt64(v); return;
        }
    }
    case SQLITE_FLOAT:
        sink.setReal(cell.real());
        return;
    case SQLITE_BLOB: {
        const char* b = cell.blob();
        sink.setBytes(b, cell.bytes());
        return;
    }
    default: {
        // The text pointer is fetched before the byte count, so the count is that of the UTF-8
        // form just fetched.
        const char* t = cell.text();
        const int n = cell.bytes();
        // Only all-ASCII texts of temporal fields are tried as ISO. A text that does not parse,
        // such as "yesterday", falls through to plain UTF-8 text.
        if ((type == ftDate || type == ftTime || type == ftDateTime) && QtPrivate::isAscii(QLatin1String(t, n))) {
            QDate d;
            QTime tm;
            if (parseIsoValue(t, n, type, &d, &tm)) {
                if (type == ftDate)
                    sink.setDate(d.toJulianDay());
                else if (type == ftTime)
                    sink.setTime(tm.msecsSinceStartOfDay());
                else
                    sink.setDateTime(d.toJulianDay(), tm.msecsSinceStartOfDay());
                return;
            }
        }
        sink.setUtf8(t, n);
        return;
    }
    }
}

// ---- mx_read_as -------------------------------------------------------------

void readAs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Exceptions become SQL errors so that none crosses back into SQLite's C code; the second
    // argument carries the field type as an integer.
    try {
        const QVariant v =
            SqliteValueAsRead(argv[0], static_cast<TFieldDataType>(sqlite3_value_int(argv[1])));
        ResultSqliteValue(ctx, v);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "mx_read_as failed", -1);
    }
}

} // namespace

bool ParseSqliteIsoValue(const QChar* p, qsizetype n, TFieldDataType type, QDate* date, QTime* time) {
    return parseIsoValue(p, n, type, date, time);
}

bool ParseSqliteIsoValue(const char* p, qsizetype n, TFieldDataType type, QDate* date, QTime* time) {
    return parseIsoValue(p, n, type, date, time);
}

void LoadSqliteCell(TRowLoader& load, sqlite3_stmt* st, int i, TFieldDataType type) {
    LoaderSink sink{load, i};
    readCell(ColumnCell{st, i}, sink, type);
}

QVariant SqliteValueAsRead(sqlite3_value* v, TFieldDataType type) {
    VariantSink sink;
    readCell(ValueCell{v}, sink, type);
    // NULL reads as the invalid QVariant, which is returned without any coercion.
    if (!sink.value.isValid())
        return {};
    // As a loading row converts a value of another kind than its cell's.
    try {
        // A value that does not convert keeps the form readCell gave it.
        CoerceToFieldType(sink.value, type);
    } catch (const DatasetError&) {
    }
    return sink.value;
}

bool RegisterSqliteReadAs(sqlite3* h) {
    // Registered as taking two arguments and UTF-8 text, with no user data; a null handle gives
    // false without calling SQLite.
    return h && sqlite3_create_function_v2(h, kSqliteReadAs, 2, SQLITE_UTF8, nullptr, &readAs,
                                           nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace tamsel::sqldb
