// The row store: every kind of cell gives back exactly the value written
// (native or odd), overwritten texts do not pile up, columns copy whole,
// and a loaded dataset costs about what its values take.
#include "platform/dataset/dataset.h"
#include "platform/dataset/rowloader.h"
#include "platform/dataset/rowstore.h"
#include "support/samevalue.h"

#include <QDate>
#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace tamsel::dataset;

namespace {

// One written value and what the store must report for it. odd is the expected isOdd() answer:
// values the column kind does not hold natively, such as a qlonglong in an Int32 column, an
// invalid QDate, a UTC QDateTime or a number in a Text column.
struct Case {
    TCellKind kind;
    QVariant value;
    bool odd;  // kept as an odd cell
};

TEST(RowStore, EveryKindGivesBackWhatWasWritten) {
    // A lone high surrogate followed by "x" must come back unchanged.
    const QString lone = QString(QChar(0xd800)) + "x";  // not valid UTF-16: kept as it is all the same
    const Case cases[] = {
        {TCellKind::Int32, 5, false},
        {TCellKind::Int32, INT_MIN, false},
        {TCellKind::Int32, qlonglong(5), true},
        {TCellKind::Int32, QStringLiteral("abc"), true},
        {TCellKind::Int64, qlonglong(LLONG_MIN), false},
        {TCellKind::Int64, 7, true},
        {TCellKind::Bool, true, false},
        {TCellKind::Bool, false, false},
        {TCellKind::Real, -0.0, false},
        {TCellKind::Real, std::numeric_limits<double>::quiet_NaN(), false},
        {TCellKind::Real, std::numeric_limits<double>::infinity(), false},
        {TCellKind::Real, 1.5f, true},
        {TCellKind::Date, QDate(2024, 2, 29), false},
        {TCellKind::Date, QDate(-4000, 1, 1), false},
        {TCellKind::Date, QDate(), true},
        {TCellKind::Time, QTime(23, 59, 59, 999), false},
        {TCellKind::Time, QTime(), true},
        {TCellKind::DateTime, QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15, 250)), false},
        {TCellKind::DateTime, QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC), true},
        {TCellKind::DateTime, QDate(2024, 3, 1), true},
        {TCellKind::Text, QString(), false},
        {TCellKind::Text, QStringLiteral(""), false},
        {TCellKind::Text, QStringLiteral("café"), false},
        {TCellKind::Text, QStringLiteral("Привет, мир"), false},
        {TCellKind::Text, QStringLiteral("日本 😀"), false},
        {TCellKind::Text, lone, false},
        {TCellKind::Text, QString(100000, QChar(0x416)), false},
        {TCellKind::Text, 12, true},
        {TCellKind::Bytes, QByteArray(), false},
        {TCellKind::Bytes, QByteArray(""), false},
        {TCellKind::Bytes, QByteArray("\0\x01\xff", 3), false},
        {TCellKind::Bytes, QStringLiteral("text"), true},
        {TCellKind::Variant, QVariantList{1, "a"}, false},
        {TCellKind::Variant, QStringLiteral("x"), false},
    };
    // For each case a fresh store gets the tested kind in column 0 and a Text column beside it.
    // The value is then written over a Null, over a QUrl and over itself, and each time it must
    // read back equal with the same metatype and the expected odd flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().left(20).toStdString() + " " + c.value.typeName());
        TRowStore s;
        s.reset({c.kind, TCellKind::Text});
        // Around other rows and blocks, and written over a Null, an odd
        // value and a native one.
        for (int r = 0; r < TRowStore::kBlockRows + 3; ++r) s.appendRow();
        const qint64 row = TRowStore::kBlockRows + 1;
        for (const QVariant& before : {QVariant(), QVariant(QUrl("x")), c.value}) {
            s.setValue(row, 0, before);
            s.setValue(row, 0, c.value);
            EXPECT_TRUE(tamsel::test::SameValue(s.value(row, 0), c.value)) << s.value(row, 0).toString().left(20).toStdString();
            EXPECT_EQ(s.isOdd(row, 0), c.odd);
            EXPECT_FALSE(s.isNull(row, 0));
            EXPECT_EQ(s.metaTypeId(row, 0), c.value.typeId());
        }
        // Writes to one row leave its neighbours in column 0 null.
        EXPECT_TRUE(s.isNull(row - 1, 0));
        EXPECT_TRUE(s.isNull(row + 1, 0));
        // A null QVariant of the value's own type counts as null: it reads back invalid and
        // removes the row from the column's odd list.
        s.setValue(row, 0, QVariant(c.value.metaType()));  // a typed Null
        EXPECT_TRUE(s.isNull(row, 0));
        EXPECT_FALSE(s.value(row, 0).isValid());
        EXPECT_EQ(s.oddRows(0).size(), 0u);
    }
}

// Texts written over and over in a few rows leave the arena no larger than
// a few times what the rows hold, and every row keeps its own value.
TEST(RowStore, OverwrittenTextsAreReclaimed) {
    // 3000 rows start as "start", and every seventh row (429 rows, from 0 to 2996) is rewritten
    // 200 times with texts of about 20 characters. The bound 428 * 200 = 85,600 bytes is below one
    // byte per write, so the arena must reuse the space of replaced texts rather than append to
    // it.
    TRowStore s;
    s.reset({TCellKind::Text});
    const int rows = 3000;
    // appendRow() returns the new row's index, which setText writes straight into.
    for (int r = 0; r < rows; ++r) s.setText(s.appendRow(), 0, QLatin1String("start"));
    const size_t start = s.memoryUsed();
    for (int round = 0; round < 200; ++round)
        for (int r = 0; r < rows; r += 7)
            s.setValue(r, 0, QStringLiteral("round %1 of row %2 %3").arg(round).arg(r).arg(round % 2 ? "Ж" : "z"));
    // The last round, 199, is odd and so writes "Ж".
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(s.value(r, 0).toString(),
                  r % 7 ? QStringLiteral("start") : QStringLiteral("round 199 of row %1 Ж").arg(r)) << r;
    EXPECT_LT(s.memoryUsed(), start + size_t(rows / 7) * 200) << "the arenas grew with every write";
}

TEST(RowStore, CopiedColumnsKeepNullsOddCellsAndTexts) {
    TRowStore from, to;
    // The two stores hold the same kinds in swapped order, so each copy pairs columns of equal
    // kind, and pairing Int32 with Text throws.
    from.reset({TCellKind::Int32, TCellKind::Text});
    to.reset({TCellKind::Text, TCellKind::Int32});
    for (int r = 0; r < 5000; ++r) {
        from.appendRow();
        to.appendRow();
        if (r % 3 == 0) from.setValue(r, 1, QStringLiteral("текст %1").arg(r));
        if (r % 5 == 0) from.setValue(r, 0, r);
        // Multiples of 11 overwrite an integer or a Null with text, which makes an odd cell. There
        // are 455 such rows in 0 to 4999, which is (5000 + 10) / 11.
        if (r % 11 == 0) from.setValue(r, 0, QStringLiteral("odd %1").arg(r));
    }
    to.copyColumn(from, 1, 0);
    to.copyColumn(from, 0, 1);
    EXPECT_THROW(to.copyColumn(from, 0, 0), DatasetError);
    for (int r = 0; r < 5000; ++r) {
        EXPECT_TRUE(tamsel::test::SameValue(to.value(r, 0), from.value(r, 1))) << r;
        EXPECT_TRUE(tamsel::test::SameValue(to.value(r, 1), from.value(r, 0))) << r;
    }
    EXPECT_EQ(to.oddRows(1), from.oddRows(0));
    EXPECT_EQ(to.oddRows(1).size(), size_t((5000 + 10) / 11));
}

// The typed loader stores what appendLoadRow would have stored: values of
// the column's type natively, others converted to the field's type, a value
// that does not convert as it is.
TEST(RowStore, TypedLoadingStoresWhatValueLoadingStores) {
    // Every value is written into every column twice, through a typed TRowLoader setter in one
    // dataset and as a QVariant through appendLoadRow in the other. The two datasets must then
    // agree cell by cell, including text such as "12" or "17.05.2020" in numeric and date columns.
    const TFieldDataType types[] = {ftInteger, ftLargeint, ftBoolean, ftCurrency, ftDate, ftString, ftBlob, ftDateTime};
    auto make = [&](TDataSet& ds) {
        ds.fieldDefs().clear();
        for (int i = 0; i < int(std::size(types)); ++i) ds.fieldDefs().add(QStringLiteral("F%1").arg(i), types[i]);
        ds.beginLoad();
    };
    using Put = std::function<void(TRowLoader&, int)>;
    const std::vector<std::pair<QVariant, Put>> values = {
        {int(7), [](TRowLoader& l, int c) { l.setInt32(c, 7); }},
        {qlonglong(1) << 40, [](TRowLoader& l, int c) { l.setInt64(c, qint64(1) << 40); }},
        {true, [](TRowLoader& l, int c) { l.setBool(c, true); }},
        {2.123456789, [](TRowLoader& l, int c) { l.setReal(c, 2.123456789); }},
        {QDate(2020, 5, 17), [](TRowLoader& l, int c) { l.setDate(c, QDate(2020, 5, 17).toJulianDay()); }},
        {QStringLiteral("Щука 12"), [](TRowLoader& l, int c) { l.setUtf8(c, "Щука 12", qsizetype(std::strlen("Щука 12"))); }},
        {QStringLiteral("12"), [](TRowLoader& l, int c) { l.setUtf8(c, "12", 2); }},
        {QStringLiteral("17.05.2020"), [](TRowLoader& l, int c) { l.setUtf8(c, "17.05.2020", 10); }},
        {QByteArray("\x01\x02", 2), [](TRowLoader& l, int c) { l.setBytes(c, "\x01\x02", 2); }},
        {QByteArray(), [](TRowLoader& l, int c) { l.setBytes(c, nullptr, 0); }},
        {QDateTime(QDate(2020, 5, 17), QTime(10, 0)),
         [](TRowLoader& l, int c) { l.setDateTime(c, QDate(2020, 5, 17).toJulianDay(), 36000000); }},
    };
    TDataSet typed, plain;
    make(typed);
    make(plain);
    // The loader writes into the load that make() began on typed; addRow() starts each row.
    TRowLoader load(typed);
    for (const auto& [value, put] : values) {
        load.addRow();
        QVariant* cells = plain.appendLoadRow();
        for (int c = 0; c < int(std::size(types)); ++c) {
            put(load, c);
            cells[c] = value;
        }
        put(load, 0);  // a cell written twice keeps the second value
    }
    typed.endLoad();
    plain.endLoad();
    ASSERT_EQ(typed.recordCount(), plain.recordCount());
    for (int r = 0; r < plain.recordCount(); ++r)
        for (int c = 0; c < plain.fieldCount(); ++c)
            EXPECT_TRUE(tamsel::test::SameValue(typed.viewValue(r, c), plain.viewValue(r, c)))
                << "row " << r << " field " << c << ": " << typed.viewValue(r, c).toString().toStdString() << " / "
                << plain.viewValue(r, c).toString().toStdString();
}

// Columns of types kept as given sort by their values like typed ones.
TEST(RowStore, VariantColumnsSortByTheirValues) {
    // Both columns are ftVariant, holding numbers, texts and a null.
    TDataSet ds;
    ds.fieldDefs().add("V", ftVariant);
    ds.fieldDefs().add("W", ftVariant);
    ds.beginLoad();
    const QVariant numbers[] = {5, 3, QVariant(), 9, 1}, texts[] = {"b", "Я", "a", QVariant(), "c"};
    for (int r = 0; r < 5; ++r) {
        QVariant* cells = ds.appendLoadRow();
        cells[0] = numbers[r];
        cells[1] = texts[r];
    }
    ds.endLoad();
    // The lambda walks the records in index order and joins the field as text, so a null shows as
    // an empty entry.
    auto column = [&ds](int f) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.field(f).asString();
        return out.join(',');
    };
    ds.setIndexFieldNames("V");
    // The null sorts first and the numbers compare as numbers.
    EXPECT_EQ(column(0), ",1,3,5,9");
    ds.setIndexFieldNames("W");
    // The Cyrillic letter sorts after the Latin ones.
    EXPECT_EQ(column(1), ",a,b,c,Я");
}

// 100,000 rows of an integer, a short text, a real and a date take a few
// tens of bytes each, not a QVariant per value.
TEST(RowStore, LoadedRowsCostAboutWhatTheirValuesTake) {
    // 100,000 rows with a bound of 40 bytes per row come to 4,000,000 bytes in total. NAME repeats
    // 1000 distinct texts, and PRICE is null on every tenth row.
    TDataSet ds;
    ds.fieldDefs().add("ID", ftInteger);
    ds.fieldDefs().add("NAME", ftString);
    ds.fieldDefs().add("PRICE", ftFloat);
    ds.fieldDefs().add("DAY", ftDate);
    ds.beginLoad();
    const int rows = 100000;
    for (int r = 0; r < rows; ++r) {
        QVariant* cells = ds.appendLoadRow();
        cells[0] = r;
        cells[1] = QStringLiteral("row %1").arg(r % 1000);
        if (r % 10) cells[2] = r * 0.5;
        cells[3] = QDate(2000, 1, 1).addDays(r % 5000);
    }
    ds.endLoad();
    EXPECT_EQ(ds.recordCount(), rows);
    const double perRow = double(ds.rowStore().memoryUsed()) / rows;
    EXPECT_LT(perRow, 40.0);
    // setRecNo is 1-based, so record 54321 is row 54320: 54320 % 1000 = 320 gives "row 320", and
    // DAY is 54320 % 5000 = 4320 days after 2000-01-01.
    ds.setRecNo(54321);
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "row 320");
    EXPECT_EQ(ds.fieldByName("DAY").asDateTime().date(), QDate(2000, 1, 1).addDays(54320 % 5000));
}

}  // namespace
