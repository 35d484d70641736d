// The rows a dataset reads from SQLite and PostgreSQL, compared value by
// value with a reference reader that keeps every value as a QVariant, the
// way a dataset held its rows before the row store: generated tables of
// every column type, with nulls, empty and long texts, Cyrillic, Latin-1,
// CJK and emoji texts, values a column's declared type does not describe
// (SQLite), and the special values each server has (PostgreSQL). Each value
// is compared as read through the fields, by view position and through the
// typed accessors; sorting on each column and locating values are compared
// as well.
#include "platform/dataset/dataset.h"
#include "platform/dataset/filterexpr.h"
#include "platform/sqldb/connection.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/sqlprovider.h"
#include "support/pgserver.h"
#include "support/samevalue.h"
#include "tests/platform/sqldb/pgparams.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <sqlite3.h>

using namespace tamsel::dataset;
using namespace tamsel::sqldb;
using tamsel::test::PgServer;

namespace {

using Rows = std::vector<std::vector<QVariant>>;

// ---- comparing values --------------------------------------------------

QString describe(const QVariant& v) {
    // An invalid QVariant prints as <Null>, so a failure message tells a null apart from an empty
    // or missing text.
    if (!v.isValid()) return QStringLiteral("<Null>");
    // Byte arrays are shown as hex, so binary values print as readable text. Any text longer than
    // 80 characters is cut to 80 plus "...", which keeps a 50000-character text from flooding the
    // failure output.
    QString text = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString();
    if (text.size() > 80) text = text.left(80) + "...";
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), text);
}

// An accessor's result, or the text of what it raised.
template <typename F> QVariant outcome(F f) {
    // Either the value or a "raised: " text comes back, so a store accessor and a reference
    // conversion that both raise with the same message compare as equal, and a raise on only one
    // side shows up as a mismatch.
    try {
        return QVariant::fromValue(f());
    } catch (const DatasetError& e) {
        return QStringLiteral("raised: ") + e.message();
    }
}

// Every value of the open dataset against the reference rows (natural
// order), read through the fields on each record, by view position, and
// through the typed accessors.
void compareRows(TDataSet& ds, const Rows& ref, const char* what) {
    // ASSERT_EQ returns from this void function, so no value is compared when the record counts
    // differ.
    ASSERT_EQ(ds.recordCount(), int(ref.size())) << what;
    int mismatches = 0;
    int r = 0;
    for (ds.first(); !ds.eof(); ds.next(), ++r) {
        // Once 20 mismatches are reported, no more fields are checked, but the outer loop still
        // walks every record, so the final count check at the end still holds.
        for (int f = 0; f < ds.fieldCount() && mismatches < 20; ++f) {
            const TField& field = ds.field(f);
            const QVariant& want = ref[size_t(r)][size_t(f)];
            const QVariant got = field.value();
            const auto report = [&](const char* how, const QVariant& g, const QVariant& w) {
                ++mismatches;
                ADD_FAILURE() << what << " row " << r << " field " << field.fieldName().toStdString() << " "
                              << how << ": store " << describe(g).toStdString() << ", reference "
                              << describe(w).toStdString();
            };
            // Each cell is checked three ways against the same reference value: through the
            // current record's field, by view position, and for nullness. A cell can therefore be
            // reported up to three times plus once per accessor.
            if (!tamsel::test::SameValue(got, want)) report("value", got, want);
            // No index is set while rows are compared, so view position r is the natural order
            // that ref also follows.
            const QVariant byPos = ds.viewValue(r, f);
            if (!tamsel::test::SameValue(byPos, want)) report("viewValue", byPos, want);
            // The two bools are wrapped in QVariants, so the report prints which side saw a null.
            if (field.isNull() != !want.isValid()) report("isNull", field.isNull(), !want.isValid());
            // Each entry pairs a field accessor with the reference conversion of the same kind,
            // each wrapped by outcome so both results and raises can be compared.
            const struct {
                const char* name;
                std::function<QVariant()> store, reference;
            } accessors[] = {
                {"asString", [&] { return outcome([&] { return field.asString(); }); },
                 [&] { return outcome([&] { return VariantToText(want); }); }},
                {"asInteger", [&] { return outcome([&] { return field.asInteger(); }); },
                 [&] { return outcome([&] { return VariantToInteger(want); }); }},
                {"asFloat", [&] { return outcome([&] { return field.asFloat(); }); },
                 [&] { return outcome([&] { return VariantToFloat(want); }); }},
                {"asDateTime", [&] { return outcome([&] { return field.asDateTime(); }); },
                 [&] { return outcome([&] { return VariantToDateTime(want); }); }},
                {"asBoolean", [&] { return outcome([&] { return field.asBoolean(); }); },
                 [&] { return outcome([&] { return VariantToBoolean(want); }); }},
                {"asBytes", [&] { return outcome([&] { return field.asBytes(); }); },
                 [&] { return outcome([&] { return VariantToBytes(want); }); }},
            };
            // Reading a text as a date tries many formats: a sample does.
            const bool textual = IsStringType(field.dataType()) || want.typeId() == QMetaType::QString;
            for (const auto& a : accessors) {
                // Since r % 50 is nonzero except on every fiftieth row, textual cells get
                // asDateTime checked only on rows 0, 50, 100 and so on. For 2500 rows that is 50
                // rows per textual field.
                if (textual && r % 50 && std::strcmp(a.name, "asDateTime") == 0) continue;
                const QVariant g = a.store(), w = a.reference();
                if (!tamsel::test::SameValue(g, w)) report(a.name, g, w);
            }
        }
    }
    // r counts the records actually walked, which catches an eof that comes earlier or later than
    // recordCount said.
    EXPECT_EQ(r, int(ref.size())) << what;
}

// Sorting on each field gives the order a stable sort of the reference rows
// by CompareValues gives (Null first); locating values of the reference
// finds the first record that holds them.
void compareSortAndLocate(TDataSet& ds, const Rows& ref, const char* what) {
    // A fixed seed picks the same rows to locate on every run, so a failure repeats.
    QRandomGenerator rng(7);
    for (int f = 0; f < ds.fieldCount(); ++f) {
        const QString name = ds.field(f).fieldName();
        // Fields that are blob types but not string types are not sorted or located. A type that
        // counts as both still is.
        if (IsBlobType(ds.field(f).dataType()) && !IsStringType(ds.field(f).dataType())) continue;
        std::vector<int> order(ref.size());
        std::iota(order.begin(), order.end(), 0);
        // std::stable_sort keeps equal values in natural order, which is the tie order the store
        // is expected to give.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const QVariant &x = ref[size_t(a)][size_t(f)], &y = ref[size_t(b)][size_t(f)];
            // Nulls sort before every value. Two nulls return false both ways, so they keep their
            // natural order.
            if (x.isValid() != y.isValid()) return !x.isValid();
            return x.isValid() && CompareValues(x, y) < 0;
        });
        // Setting the index makes first/next walk the sorted view. Clearing it afterwards (below)
        // restores natural order, which locate's recNo check relies on.
        ds.setIndexFieldNames(name);
        int pos = 0, bad = 0;
        for (ds.first(); !ds.eof() && bad < 5; ds.next(), ++pos)
            if (!tamsel::test::SameValue(ds.field(f).value(), ref[size_t(order[size_t(pos)])][size_t(f)])) {
                ++bad;
                ADD_FAILURE() << what << " sorted on " << name.toStdString() << " position " << pos << ": store "
                              << describe(ds.field(f).value()).toStdString() << ", reference "
                              << describe(ref[size_t(order[size_t(pos)])][size_t(f)]).toStdString();
            }
        ds.setIndexFieldNames(QString());
        for (int k = 0; k < 5; ++k) {
            // A random row supplies the key, and null keys are skipped, so up to five locates run
            // per field.
            const int row = int(rng.bounded(int(ref.size())));
            const QVariant key = ref[size_t(row)][size_t(f)];
            if (!key.isValid()) continue;
            int first = 0;
            // The scan is expected to stop at or before the row the key came from, at the earliest
            // row whose value compares equal. That row is the one locate should land on.
            while (!(ref[size_t(first)][size_t(f)].isValid() && CompareValues(ref[size_t(first)][size_t(f)], key) == 0))
                ++first;
            ASSERT_TRUE(ds.locate(name, key, {})) << what << " " << name.toStdString() << " " << describe(key).toStdString();
            // recNo is one-based, so a match at reference index 0 is expected as record 1.
            EXPECT_EQ(ds.recNo(), first + 1) << what << " locate on " << name.toStdString();
        }
    }
}

// ---- SQLite --------------------------------------------------------------

QString randomText(QRandomGenerator& rng, int maxLength) {
    // The pieces mix ASCII, Cyrillic, Latin-1 accents, CJK, an emoji (a surrogate pair), quotes, a
    // tab, a space and digits.
    static const QString pieces[] = {"abc", "Привет", "Ёлка", "café", "ü", "日本語", "😀", " ", "'", "\"", "x", "Z",
                                     "\t", "0", "9"};
    QString s;
    // The target length runs from 0 to maxLength. Pieces are appended until it is reached, then
    // the text is cut.
    const int n = int(rng.bounded(maxLength + 1));
    while (s.size() < n) s += pieces[rng.bounded(int(std::size(pieces)))];
    // Cutting at n can split the emoji's surrogate pair. If s[n] is a low surrogate, one more unit
    // is kept. For example, n = 3 on "ab😀" (four units) keeps all four.
    return s.left(n + (s.size() > n && s[n].isLowSurrogate() ? 1 : 0));
}

// A value of SQLite's own kinds for a column of the declared type; now and
// then one of another kind, as SQLite allows.
QVariant sqliteValue(QRandomGenerator& rng, const QString& decl) {
    // Dice 0–7 give null (8%), 8–10 an "odd" text, 11–12 a 64-bit integer, 13 a real and 14 an
    // empty text. These are kinds that disagree with the column's declaration. The remaining 85%
    // follow the declared type.
    const int dice = int(rng.bounded(100));
    if (dice < 8) return QVariant();
    if (dice < 11) return QStringLiteral("odd ") + randomText(rng, 6);
    // The unsigned shift by 0–63 bits spreads integers over every magnitude. With no shift, the
    // cast can give a negative value.
    if (dice < 13) return qlonglong(rng.generate64() >> rng.bounded(64));
    if (dice < 14) return double(rng.bounded(1000)) / 7;
    if (dice < 15) return QString();  // an empty text
    const QString d = decl.toUpper();
    // Values 0, 1 and 2 are stored as integers, so a boolean column also holds a nonzero value
    // other than 1.
    if (d.contains("BOOL")) return qlonglong(rng.bounded(3));
    // BIGINT is tested before INT because "BIGINT" contains "INT". SMALLINT and INTEGER fall
    // through to the 32-bit case. The signed shift keeps the sign while shrinking the value.
    if (d.contains("BIGINT")) return qlonglong(rng.generate64()) >> rng.bounded(40);
    if (d.contains("INT")) return qlonglong(int(rng.generate()) >> rng.bounded(20));
    // Exact comparisons are used here because "DATETIME" contains "DATE" and "TIME". DATETIME is
    // checked before DATE for the same reason.
    if (d == "DATETIME") {
        const QDate day = QDate(1990, 1, 1).addDays(rng.bounded(20000));
        const QTime t = QTime(12, 0).addSecs(rng.bounded(36000));
        switch (rng.bounded(5)) {
        case 0: return day.toString(Qt::ISODate) + "T" + t.toString("HH:mm");
        case 1: return day.toString(Qt::ISODate);
        // The dd.MM.yyyy form is not ISO, so the reference keeps it as text rather than a date
        // time.
        case 2: return day.toString("dd.MM.yyyy") + " " + t.toString("HH:mm:ss");
        default: return day.toString(Qt::ISODate) + " " + t.toString(rng.bounded(2) ? "HH:mm:ss" : "HH:mm:ss.zzz");
        }
    }
    if (d == "DATE") {
        const QDate day = QDate(1900, 1, 1).addDays(rng.bounded(60000));
        switch (rng.bounded(6)) {
        case 0: return day.toString("dd.MM.yyyy");
        // February 30 has the date's shape but no valid QDate, so the reference keeps it as text.
        case 1: return QStringLiteral("2023-02-30");
        default: return day.toString(Qt::ISODate);
        }
    }
    if (d == "TIME") {
        const QTime t = QTime(0, 0).addMSecs(int(rng.bounded(86400000)));
        switch (rng.bounded(6)) {
        case 0: return t.toString("HH:mm");
        case 1: return t.toString("HH:mm:ss.zzz");
        // In Qt 6 "z" writes milliseconds without trailing zeros, so this form has one to three
        // fraction digits.
        case 2: return t.toString("HH:mm:ss.z");
        // "25:61:00" matches the time pattern but makes an invalid QTime, so it stays text.
        case 3: return QStringLiteral("25:61:00");
        default: return t.toString("HH:mm:ss");
        }
    }
    // The top 44 random bits over a divisor of 1 to 100000 give reals with many fraction digits
    // and magnitudes up to about 1.7e13.
    if (d.contains("DOUBLE") || d.contains("MONEY") || d.contains("NUMERIC"))
        return double(qint64(rng.generate64() >> 20)) / double(1 + rng.bounded(100000));
    if (d.contains("BLOB")) {
        QByteArray b(int(rng.bounded(40)), '\0');
        for (char& c : b) c = char(rng.bounded(256));
        return b;
    }
    // One CLOB in ten may reach 100000 characters, and one plain text in twenty may reach 5000, so
    // long values are covered.
    if (d.contains("CLOB")) return randomText(rng, rng.bounded(10) == 0 ? 100000 : 300);
    return randomText(rng, rng.bounded(20) == 0 ? 5000 : 30);
}

// The binding is chosen by the QVariant's type, so each value keeps the storage class sqliteValue
// chose regardless of the column's declaration. Strings go as UTF-8 text.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid()) {
        sqlite3_bind_null(st, i);
    } else if (v.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(st, i, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(st, i, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed
        // when this branch ends.
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
}

// There are 15 declarations, one per column c0..c14. The last, empty one makes a column with no
// declared type.
const QStringList kSqliteDecls = {"INTEGER", "SMALLINT", "BIGINT", "BOOLEAN", "DOUBLE", "MONEY", "NUMERIC(10,2)",
                                  "DATE", "TIME", "DATETIME", "VARCHAR(40)", "CLOB", "BLOB", "CHAR(5)", ""};

void makeSqliteTable(const QString& file, int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    QStringList cols, marks;
    for (int i = 0; i < kSqliteDecls.size(); ++i) {
        cols << QStringLiteral("c%1 %2").arg(i).arg(kSqliteDecls[i]);
        marks << "?";
    }
    // The table is created and a transaction begun in one call. All rows are then inserted inside
    // it and committed at the end, instead of one commit per row.
    sqlite3_exec(db, ("create table t(" + cols.join(',') + "); begin").toUtf8().constData(), nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("insert into t values(" + marks.join(',') + ")").toUtf8().constData(), -1, &st, nullptr);
    QRandomGenerator rng(2024);
    for (int r = 0; r < rows; ++r) {
        // Placeholders are numbered from 1, so column i binds parameter i + 1. The fixed seed 2024
        // rebuilds the same table on every run.
        for (int i = 0; i < kSqliteDecls.size(); ++i) bindValue(st, i + 1, sqliteValue(rng, kSqliteDecls[i]));
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // Resetting the statement lets it run again for the next row. Every parameter is bound
        // again anyway.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The reference: every cell as the value its field stores, built the way
// a dataset filled from SQLite used to build it (one QVariant per cell,
// dates and times from their ISO texts, then converted to the field's type,
// an unconvertible value kept as it was).
QVariant sqliteReferenceCell(sqlite3_stmt* st, int i, TFieldDataType type) {
    // The branch follows the storage class of the stored value, not the column's declaration, so
    // an odd text in an INTEGER column comes back as text.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(st, i);
        switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
            // Integers that fit in an int become int for the small integer types. For example,
            // 3000000000 in an ftInteger field stays a qlonglong.
            return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(qlonglong(v));
        // Any nonzero integer is true, so the stored 2 reads as true.
        case ftBoolean: return QVariant(v != 0);
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return QVariant(double(v));
        default: return QVariant(qlonglong(v));
        }
    }
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    default: break;
    }
    // Text is read with its byte count, so embedded characters of any kind come through, and its
    // UTF-8 bytes are decoded.
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    auto date = [](const QString& t) {
        // The text must have dashes at positions 4 and 7. For example, "2001-02-03" passes the
        // shape check, while "03.02.2001" returns an invalid date.
        if (t.size() < 10 || t[4] != '-' || t[7] != '-') return QDate();
        bool a, b, c;
        const int y = t.left(4).toInt(&a), m = t.mid(5, 2).toInt(&b), d = t.mid(8, 2).toInt(&c);
        // QChar::isDigit accepts digits from other scripts. Comparing to '9' limits the eight date
        // positions to ASCII digits before the date is built.
        for (int k : {0, 1, 2, 3, 5, 6, 8, 9})
            if (!t[k].isDigit() || t[k].unicode() > '9') return QDate();
        return a && b && c ? QDate(y, m, d) : QDate();
    };
    auto time = [](const QString& t) {
        // The pattern accepts HH:mm, HH:mm:ss and HH:mm:ss with one to three fraction digits.
        // Ranges are not checked here: QTime rejects 25:61.
        static const QRegularExpression re("^([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,3}))?)?$");
        const auto m = re.match(t);
        if (!m.hasMatch() || t.size() == 9) return QTime();
        QString ms = m.captured(4);
        while (!ms.isEmpty() && ms.size() < 3) ms += '0';
        return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), ms.toInt());
    };
    // A date needs exactly ten characters. Date text with anything after it stays text for a date
    // field.
    if (type == ftDate && s.size() == 10 && date(s).isValid()) return date(s);
    if (type == ftTime && time(s).isValid()) return time(s);
    // A date time needs at least 16 characters with 'T' or a space at position 10. For example,
    // "2001-02-03T12:30" becomes 2001-02-03 12:30:00.
    if (type == ftDateTime && s.size() >= 16 && (s[10] == 'T' || s[10] == ' ') && date(s.left(10)).isValid() &&
        time(s.mid(11)).isValid())
        return QDateTime(date(s.left(10)), time(s.mid(11)));
    // A bare ten-character date in a date time field becomes that day at midnight.
    if (type == ftDateTime && s.size() == 10 && date(s).isValid()) return QDateTime(date(s), QTime(0, 0));
    // Whatever does not parse for the field's type stays as the text it was stored as.
    return s;
}

QVariant converted(QVariant v, int type) {
    try {
        // A DatasetError is swallowed, so an unconvertible value comes back as CoerceToFieldType
        // left it.
        CoerceToFieldType(v, type);
    } catch (const DatasetError&) {
    }
    return v;
}

Rows sqliteReference(const QString& file, const QString& sql, const TDataSet& ds,
                     const std::vector<TFieldDataType>& loadTypes) {
    Rows rows;
    sqlite3* db = nullptr;
    // The file is opened read-only and the same SQL is run directly through SQLite, outside the
    // Connection the dataset uses.
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<QVariant> row;
        for (int i = 0; i < ds.fieldCount(); ++i)
            row.push_back(converted(sqliteReferenceCell(st, i, loadTypes[size_t(i)]), ds.field(i).dataType()));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

std::vector<TFieldDataType> typesOf(const TDataSet& ds) {
    std::vector<TFieldDataType> types;
    for (int i = 0; i < ds.fieldCount(); ++i) types.push_back(ds.field(i).dataType());
    return types;
}

TEST(RowReadDiff, SqliteTablesReadAsTheReferenceReadsThem) {
    QTemporaryDir dir;
    const QString file = dir.filePath("diff.db");
    // 2500 rows are enough for the sampled asDateTime checks and the random locates to cover many
    // values.
    makeSqliteTable(file, 2500);
    Connection c(readLayerSettings(dtADS, SectionKeys({"ConnectionPath=" + file})).params);
    ASSERT_TRUE(c.open("", "")) << c.lastError().toStdString();
    SqlProvider provider([&]() -> Connection& { return c; }, SourceKind::Query);
    // Besides the table's columns, the query has a computed integer, a constant text and an
    // all-null column, which have no declared type.
    const QString sql = "select t.*, c0 * 2 as expr, 'constant' as k, null as empty_column from t";

    TDataSet ds;
    ds.setProvider(&provider);
    ds.setCommandText(sql);
    ds.open();
    // The field types of the first open are kept, so later opens with other field types parse
    // cells the same way.
    const std::vector<TFieldDataType> loadTypes = typesOf(ds);
    const Rows ref = sqliteReference(file, sql, ds, loadTypes);
    compareRows(ds, ref, "SQLite");
    compareSortAndLocate(ds, ref, "SQLite");
    ds.close();

    // The same rows shaped into other types afterwards: as text only, and
    // into persistent fields of other types.
    ds.setStringFieldsOnly(true);
    // With string fields only, every field reads as text. The reference is rebuilt with the
    // original load types and converted to the new field types.
    ds.open();
    compareRows(ds, sqliteReference(file, sql, ds, loadTypes), "SQLite as strings");
    ds.close();
    ds.setStringFieldsOnly(false);
    // There are 15 shapes, one per table column c0..c14 in order, each named C0.. to match the
    // columns of "select * from t".
    const TFieldDataType shapes[] = {ftFloat, ftString, ftInteger, ftLargeint, ftCurrency, ftInteger, ftDate,
                                     ftDateTime, ftString, ftDate, ftMemo, ftMemo, ftString, ftBoolean, ftFloat};
    for (int i = 0; i < int(std::size(shapes)); ++i)
        ds.persistentFields().add(QStringLiteral("C%1").arg(i), shapes[i]);
    ds.open();
    // Only the table's 15 columns are read here, so only the first 15 load types apply.
    std::vector<TFieldDataType> shapedLoad(loadTypes.begin(), loadTypes.begin() + long(std::size(shapes)));
    compareRows(ds, sqliteReference(file, "select * from t", ds, shapedLoad), "SQLite in persistent fields");
    ds.setProvider(nullptr);
}

// ---- PostgreSQL ----------------------------------------------------------

struct PgColumn {
    const char* type;
    std::function<QString(QRandomGenerator&)> literal;  // SQL text of a value
};

// Single quotes are doubled, so O'x becomes 'O''x'.
QString quoted(const QString& s) { return "'" + QString(s).replace('\'', "''") + "'"; }

const std::vector<PgColumn>& pgColumns() {
    // There are 19 columns, c0..c18 in this order. The date, time and timestamp columns are c13,
    // c14 and c15, which withServerTexts relies on.
    static const std::vector<PgColumn> cols = {
        {"int2", [](QRandomGenerator& r) { return QString::number(int(r.bounded(65536)) - 32768); }},
        {"int4", [](QRandomGenerator& r) { return QString::number(int(r.generate())); }},
        {"int8", [](QRandomGenerator& r) { return QString::number(qint64(r.generate64())); }},
        {"bool", [](QRandomGenerator& r) { return r.bounded(2) ? QString("true") : QString("false"); }},
        {"float4", [](QRandomGenerator& r) {
             static const char* special[] = {"'NaN'", "'Infinity'", "'-Infinity'", "1e-40", "3.4e38"};
             // One value in ten is a special one: NaN, an infinity, a subnormal or a value near
             // the float4 maximum.
             return r.bounded(10) == 0 ? QString(special[r.bounded(5)]) : QString::number(r.generateDouble() * 1e6, 'g', 9);
         }},
        {"float8", [](QRandomGenerator& r) {
             static const char* special[] = {"'NaN'", "'Infinity'", "'-Infinity'", "4.9e-324", "1.7976931348623157e308", "-0.0"};
             // Other values span magnitudes from about 1e-20 to 1e19 and are written with 17
             // significant digits, so a float8 round-trips exactly.
             return r.bounded(10) == 0 ? QString(special[r.bounded(6)])
                                       : QString::number((r.generateDouble() - 0.5) * std::pow(10.0, int(r.bounded(40)) - 20), 'g', 17);
         }},
        {"numeric(14,3)", [](QRandomGenerator& r) { return QString::number(double(qint64(r.generate64() >> 21)) / 1000, 'f', 3); }},
        {"numeric", [](QRandomGenerator& r) {
             // Up to 19 integer digits plus up to six fraction digits, more than a double holds
             // exactly. One value in fifteen is NaN.
             return r.bounded(15) == 0 ? QString("'NaN'") : QString::number(qint64(r.generate64())) + "." + QString::number(r.bounded(1000000));
         }},
        {"money", [](QRandomGenerator& r) { return QString::number(double(r.bounded(10000000)) / 100, 'f', 2); }},
        {"text", [](QRandomGenerator& r) { return quoted(randomText(r, r.bounded(10) == 0 ? 50000 : 100)); }},
        {"varchar(40)", [](QRandomGenerator& r) { return quoted(randomText(r, 40)); }},
        {"char(5)", [](QRandomGenerator& r) { return quoted(randomText(r, 5)); }},
        {"bytea", [](QRandomGenerator& r) {
             QByteArray b(int(r.bounded(30)), '\0');
             for (char& c : b) c = char(r.bounded(256));
             // bytea is written in hex input form, '\x…'::bytea, so any byte value can be
             // inserted.
             return "'\\x" + QString::fromLatin1(b.toHex()) + "'::bytea";
         }},
        {"date", [](QRandomGenerator& r) {
             static const char* special[] = {"'infinity'", "'-infinity'", "'0044-03-15 BC'", "'12000-01-01'"};
             // One date in twelve is infinite, before Christ or in year 12000. The rest fall
             // between 1800 and about 2073.
             return r.bounded(12) == 0 ? QString(special[r.bounded(4)])
                                       : quoted(QDate(1800, 1, 1).addDays(r.bounded(100000)).toString(Qt::ISODate));
         }},
        {"time", [](QRandomGenerator& r) {
             const QTime t = QTime(0, 0).addMSecs(int(r.bounded(86400000)));
             // One time in three gets a fourth fraction digit, finer than the millisecond QTime
             // holds.
             return quoted(r.bounded(3) == 0 ? t.toString("HH:mm:ss.zzz") + QString::number(r.bounded(10)) : t.toString("HH:mm:ss"));
         }},
        {"timestamp", [](QRandomGenerator& r) {
             // A few timestamps are infinite. The rest may carry milliseconds.
             if (r.bounded(15) == 0) return QString("'infinity'");
             const QDateTime t(QDate(1970, 1, 1).addDays(r.bounded(25000)), QTime(12, 0).addSecs(r.bounded(36000)));
             return quoted(t.toString(r.bounded(3) == 0 ? "yyyy-MM-dd HH:mm:ss.zzz" : "yyyy-MM-dd HH:mm:ss"));
         }},
        {"timestamptz", [](QRandomGenerator& r) {
             const QDateTime t(QDate(1970, 1, 1).addDays(r.bounded(25000)), QTime(12, 0).addSecs(r.bounded(36000)));
             // The +03 offset makes the server convert to the session time zone when reading.
             return quoted(t.toString("yyyy-MM-dd HH:mm:ss") + "+03");
         }},
        {"uuid", [](QRandomGenerator& r) {
             // Only the first group is random. The rest is fixed, which is still a valid uuid
             // text.
             return quoted(QStringLiteral("%1-1234-5678-9abc-def012345678").arg(r.generate(), 8, 16, QLatin1Char('0')));
         }},
        {"interval", [](QRandomGenerator& r) { return quoted(QStringLiteral("%1 days %2 minutes").arg(r.bounded(100)).arg(r.bounded(60))); }},
    };
    return cols;
}

// A query of the driver's values with the server's texts of the date, time
// and time stamp columns (c13, c14, c15) after them.
QString withServerTexts(const QString& select) {
    // The three text columns come after all of s.*, so the first columns keep the same indexes as
    // in the dataset's query.
    return "select s.*, s.c13::text, s.c14::text, s.c15::text from (" + select + ") s";
}

// The driver's value of a cell, but money as the number its text stands
// for (the driver gives the text the session's lc_monetary writes: "$",
// group commas and two decimals on the test server), a numeric (read
// as text: the query's precision is high) as a real only when a real holds
// it exactly, else as its text, which is how the program keeps it; and the
// server's own text where the driver would read another value: a date
// before Christ, infinite or of a year beyond 9999, a time finer than a
// millisecond (the driver rounds it), an infinite time stamp. The query is
// one of withServerTexts, `record` its record (taken once: a record is
// built anew at each call of QSqlQuery::record()).
QVariant driverValue(const QSqlQuery& q, const QSqlRecord& record, int i) {
    const QString name = record.fieldName(i);
    // texts is the index of c13's text, the first of the three appended columns.
    const int texts = record.count() - 3;
    for (int k = 0; k < 3; ++k) {
        // Only the columns named c13, c14 and c15 with a non-null server text go on to the checks
        // below. Every other column skips them.
        if (name != QStringLiteral("c%1").arg(13 + k) || q.isNull(texts + k))
            continue;
        const QString text = q.value(texts + k).toString();
        static const QRegularExpression plainDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
        static const QRegularExpression finerTime(QStringLiteral("\\.\\d{4}"));
        // A date not shaped YYYY-MM-DD (for example "0044-03-15 BC" or "12000-01-01"), a time with
        // four or more fraction digits, or a timestamp ending "infinity" (also "-infinity") is
        // returned as the server's text.
        if ((k == 0 && !plainDate.match(text).hasMatch()) || (k == 1 && finerTime.match(text).hasMatch()) ||
            (k == 2 && text.endsWith(QLatin1String("infinity"))))
            return text;
    }
    QVariant v = q.value(i);
    // A text value in a column of type id 1700 stays text only when it is decimal text a double
    // cannot hold exactly. Otherwise it becomes a double.
    if (record.field(i).typeID() == 1700 && v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        return IsDecimalText(text) && !DoubleHoldsDecimal(text) ? QVariant(text) : QVariant(text.toDouble());
    }
    // Only columns of type id 790 with a non-null value go on to be parsed.
    if (record.field(i).typeID() != 790 || IsNullValue(v))
        return v;
    QString text = v.toString();
    // Removing "$" and commas turns "$1,234.50" into "1234.50", which reads as 1234.5. If parsing
    // fails, the driver's value is kept.
    text.remove('$').remove(',');
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? QVariant(d) : v;
}

TEST(RowReadDiff, PostgresTablesReadAsTheDriverReadsThem) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("rowread_diff"));
    Connection c(tamsel::test::PgParams("rowread_diff"));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    QStringList defs;
    // Columns are named c0..c18 after their position in pgColumns.
    for (size_t i = 0; i < pgColumns().size(); ++i) defs << QStringLiteral("c%1 %2").arg(i).arg(pgColumns()[i].type);
    c.execDirect("drop table if exists t; create table t(" + defs.join(',') + ")");
    QRandomGenerator rng(77);
    const int rows = 2500;
    QStringList batch;
    // Each cell is null one time in nine. Rows go in 200 per insert statement, so 2500 rows take
    // twelve full batches and a last one of 100, flushed when r reaches the last row.
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (const PgColumn& col : pgColumns())
            values << (rng.bounded(9) == 0 ? QString("null") : col.literal(rng));
        batch << "(" + values.join(',') + ")";
        if (batch.size() == 200 || r == rows - 1) {
            c.execDirect("insert into t values " + batch.join(','));
            batch.clear();
        }
    }
    // The extra columns add a computed bigint, a Cyrillic constant and a typed null column. The
    // order on c2 puts the rows in the same order for every query built on this one.
    const QString sql = "select t.*, c1::bigint * 2 as expr, 'Ёж'::text as k, null::int as empty_column from t order by c2";
    SqlProvider provider([&]() -> Connection& { return c; }, SourceKind::Query);
    TDataSet ds;
    ds.setProvider(&provider);
    ds.setCommandText(sql);
    ds.open();

    // The reference: the driver's value of every cell, converted to the
    // field's type as a dataset used to convert it.
    Rows ref;
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    // High precision makes the driver return numerics as text, which driverValue then keeps or
    // converts.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    ASSERT_TRUE(q.exec(withServerTexts(sql)));
    // The record is taken once and reused for every row, and again for the second run of the same
    // query below.
    const QSqlRecord record = q.record();
    while (q.next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < ds.fieldCount(); ++i)
            row.push_back(converted(driverValue(q, record, i), ds.field(i).dataType()));
        ref.push_back(std::move(row));
    }
    compareRows(ds, ref, "PostgreSQL");
    compareSortAndLocate(ds, ref, "PostgreSQL");
    ds.setProvider(nullptr);

    // The same rows fetched with bound values, as procedures and functions
    // are called: each value as the driver gives it, and the rows of a
    // function read into a dataset as the query's rows are.
    Rows bound;
    int columns = 0;
    // The condition $1 is bound true, so every row passes. The rows can arrive in several parts,
    // and all are appended in order.
    ExecPgBound(c.database().driver(), "select * from (" + sql + ") s where $1", {true},
                [&](const PgResultPart& part) {
                    columns = part.columnCount();
                    for (int r = 0; r < part.rowCount(); ++r) {
                        std::vector<QVariant> row;
                        for (int i = 0; i < part.columnCount(); ++i)
                            row.push_back(part.value(r, i));
                        bound.push_back(std::move(row));
                    }
                });
    // ASSERT_EQ stops the test if the bound read lost or added rows, before the rows are indexed
    // against the driver's.
    ASSERT_EQ(int(bound.size()), rows);
    // The query is forward-only, so it must run again to read the rows a second time.
    ASSERT_TRUE(q.exec(withServerTexts(sql)));
    int mismatches = 0;
    for (size_t r = 0; q.next() && mismatches < 20; ++r)
        for (int i = 0; i < columns; ++i) {
            const QVariant& got = bound[r][size_t(i)];
            const QVariant want = driverValue(q, record, i);
            // A null on one side is accepted only when the other side is also null. Comparison
            // stops at the first row that ends with 20 or more mismatches.
            if (!(IsNullValue(got) ? IsNullValue(want) : tamsel::test::SameValue(got, want)) && ++mismatches)
                ADD_FAILURE() << "bound row " << r << " column " << i << ": " << describe(got).toStdString()
                              << ", driver " << describe(want).toStdString();
        }
    // The function returns all of t's rows ordered by c2 when called with k = 1, so its rows match
    // the query's order.
    c.execDirect("create or replace function all_rows(k integer) returns setof t language sql as "
                 "'select * from t where k = 1 order by c2'");
    SqlProvider procedures([&]() -> Connection& { return c; }, SourceKind::StoredProc);
    TDataSet fromFunction;
    fromFunction.setProvider(&procedures);
    fromFunction.setCommandText("all_rows");
    // The stored-procedure provider passes k = 1, which makes the function return every row.
    fromFunction.params().add("k").setValue(1);
    fromFunction.open();
    Rows functionRef;
    ASSERT_TRUE(q.exec(withServerTexts("select * from all_rows(1)")));
    // The function's rows have only the table's 19 columns, so its record differs from the
    // query's, and driverValue needs this one to find the text columns.
    const QSqlRecord functionRecord = q.record();
    while (q.next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < fromFunction.fieldCount(); ++i)
            row.push_back(converted(driverValue(q, functionRecord, i), fromFunction.field(i).dataType()));
        functionRef.push_back(std::move(row));
    }
    compareRows(fromFunction, functionRef, "PostgreSQL function");
    fromFunction.setProvider(nullptr);
}

}  // namespace
