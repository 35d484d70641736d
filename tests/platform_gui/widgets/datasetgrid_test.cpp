// The data grid over an in-memory dataset: columns, cell texts, the current
// record kept in step both ways, sorting through the sort target, and the
// keys handed to the window's type-ahead.
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "support/shownnumbers.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::dataset;
using widgets::TDataSetGrid;
using widgets::TDataSetModel;

namespace {

// ID, NAME, PRICE, BORN, NOTE (memo), DATA (blob): four rows.
void FillDataSet(TDataSet& ds) {
    // Clearing first matters when the dataset already has definitions: the first test adds ID and
    // NAME, then calls this, and still gets exactly six columns rather than eight.
    ds.fieldDefs().clear();
    ds.fieldDefs().add("ID", ftInteger);
    ds.fieldDefs().add("NAME", ftString, 20);
    ds.fieldDefs().add("PRICE", ftFloat);
    ds.fieldDefs().add("BORN", ftDate);
    ds.fieldDefs().add("NOTE", ftMemo);
    ds.fieldDefs().add("DATA", ftBlob);
    ds.createDataSet();
    // Row 2 is null in every field after NAME, which the Null checks rely on; row 4 has a negative
    // price and an empty memo.
    const QVariantList rows[] = {
        {1, "Борис", 2.5, QDate(1990, 1, 5), "первая строка\nвторая", QByteArray("\x01\x02", 2)},
        {2, "anna", QVariant(), QVariant(), QVariant(), QVariant()},
        {3, "Clara", 10.0, QDate(2001, 12, 31), "x", QVariant()},
        {4, "dmitry", -1.25, QDate(1985, 6, 1), "", QVariant()},
    };
    // Values are set by position, so each row must list its values in the order of the definitions
    // above.
    for (const QVariantList& row : rows) {
        ds.append();
        for (int i = 0; i < row.size(); ++i)
            ds.field(i).setValue(row.at(i));
        ds.post();
    }
    // Tests start on the first record, which the grid shows as current row 0.
    ds.first();
}

// A null value gives an invalid variant, whose text is the empty string.
QString Cell(const TDataSetModel& m, int row, int column) {
    return m.data(m.index(row, column), Qt::DisplayRole).toString();
}

// One text per model row, top to bottom, so comparisons check row order as well as content.
QStringList ColumnTexts(const TDataSetModel& m, int column) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << Cell(m, r, column);
    return out;
}

} // namespace

TEST(DataSetGrid, ColumnsComeFromDefinitionsFieldsOrAGivenList) {
    TDataSet ds;
    ds.fieldDefs().add("ID", ftInteger);
    ds.fieldDefs().add("NAME", ftString, 20);
    TDataSetModel model;
    // The dataset is not opened yet, so the columns come from its definitions.
    model.SetDataSet(&ds);
    // Closed: the definitions, no rows.
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NAME");
    EXPECT_EQ(model.rowCount(), 0);

    FillDataSet(ds);
    // The model only picks up the new structure and rows on Reload.
    model.Reload();
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, widgets::FieldNameRole).toString(), "DATA");

    // Each entry is a field name, a title and a width. "MISSING" names no field, so its header
    // falls back to the name and its cells stay empty.
    model.SetColumns({{"NAME", "Имя", 120}, {"ID", "Код", -1}, {"MISSING", "", -1}});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Имя");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, widgets::FieldNameRole).toString(), "NAME");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "MISSING");
    EXPECT_EQ(ColumnTexts(model, 1), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(ColumnTexts(model, 2), (QStringList{"", "", "", ""}));
    // Matching ignores case, and the result is the position in the given list (1), not the field's
    // position in the dataset (0).
    EXPECT_EQ(model.ColumnOfField("id"), 1);

    // A filter changes the rows shown.
    ds.setFilter("ID > 2");
    ds.setFiltered(true);
    model.Reload();
    // Only IDs 3 and 4 pass the filter. Column 0 is still NAME because the given column list
    // outlives Reload.
    EXPECT_EQ(ColumnTexts(model, 0), (QStringList{"Clara", "dmitry"}));
    ds.close();
    model.Reload();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DataSetGrid, CellsShowTextsByTypeAndRawValuesOnRequest) {
    TDataSet ds;
    FillDataSet(ds);
    TDataSetModel model;
    model.SetDataSet(&ds);
    EXPECT_EQ(Cell(model, 0, 1), "Борис");
    // Reals in the system's number settings: general format, 15 digits.
    EXPECT_EQ(Cell(model, 0, 2), test::ShownNumber("2.5"));
    EXPECT_EQ(Cell(model, 3, 2), test::ShownNumber("-1.25"));
    // 0.1 + 0.2 is not exactly 0.3 in binary, but rounding to 15 significant digits shows it as
    // 0.3.
    EXPECT_EQ(TDataSetModel::DisplayText(0.1 + 0.2, ftFloat), test::ShownNumber("0.3"));
    // Large reals switch to exponent form, written with a capital E and no sign or leading zeros
    // in the exponent.
    EXPECT_EQ(TDataSetModel::DisplayText(1e20, ftFloat), "1E20");
    // 2^60 has 19 digits and all of them are shown, so a largeint does not pass through the
    // 15-digit real format.
    EXPECT_EQ(TDataSetModel::DisplayText(qlonglong(1) << 60, ftLargeint), "1152921504606846976");
    EXPECT_EQ(Cell(model, 0, 3), "05.01.1990");
    EXPECT_EQ(Cell(model, 0, 4), "первая строка"); // a memo shows its first line
    EXPECT_EQ(Cell(model, 0, 5), "(BLOB)");
    // Row 1 (anna) has PRICE, BORN, NOTE and DATA all null; streaming c names the failing column.
    for (int c = 2; c <= 5; ++c)
        EXPECT_EQ(Cell(model, 1, c), "") << c; // Null
    // EditRole returns the raw value rather than the formatted text, and a null stays an invalid
    // variant instead of becoming 0.
    EXPECT_EQ(model.data(model.index(3, 2), Qt::EditRole).toDouble(), -1.25);
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::EditRole).isValid());
    // The mask drops the vertical flags, so only the horizontal alignment is compared.
    const auto align = [&](int c) {
        return model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    };
    // The integer and float columns align right, and the string column aligns left.
    EXPECT_EQ(align(0), Qt::AlignRight);
    EXPECT_EQ(align(2), Qt::AlignRight);
    EXPECT_EQ(align(1), Qt::AlignLeft);

    // The callback gets the row and field name and fills the colours by reference; cells it leaves
    // alone report no colour.
    model.SetCellColors([](int row, const QString& field, QColor& fg, QColor& bg) {
        if (row == 2 && field == "NAME") {
            fg = Qt::red;
            bg = Qt::yellow;
        }
    });
    EXPECT_EQ(model.data(model.index(2, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ForegroundRole).isValid());

    // The record under edit shows its edit buffer.
    ds.setRecNo(3);
    // recNo counts from 1, so record 3 is model row 2. While editing, the cell shows the unposted
    // buffer, and cancel brings back the stored value.
    ds.edit();
    ds.fieldByName("NAME").setValue("Клара");
    EXPECT_EQ(Cell(model, 2, 1), "Клара");
    ds.cancel();
    EXPECT_EQ(Cell(model, 2, 1), "Clara");
}

TEST(DataSetGrid, CalculatedFieldsOfEveryRowAreComputedWithoutMovingTheRecord) {
    TDataSet ds;
    ds.fieldDefs().add("N", ftInteger);
    ds.fieldDefs().add("TWICE", ftInteger, 0, false, TFieldKind::fkCalculated);
    ds.setOnCalcFields([](TDataSet& d) { d.fieldByName("TWICE").setValue(d.fieldByName("N").asInteger() * 2); });
    ds.createDataSet();
    for (int n : {3, 5, 7}) {
        ds.append();
        ds.fieldByName("N").setValue(n);
        ds.post();
    }
    ds.setRecNo(1);
    TDataSetModel model;
    model.SetDataSet(&ds);
    // 3, 5 and 7 doubled give 6, 10 and 14, each computed for its own record. The current record
    // is still 1 afterwards.
    EXPECT_EQ(ColumnTexts(model, 1), (QStringList{"6", "10", "14"}));
    EXPECT_EQ(ds.recNo(), 1);
}

// Lookup fields are computed per record like calculated ones: every row
// shows its own value, not only the current one.
TEST(DataSetGrid, LookupFieldsOfEveryRowAreShown) {
    TDataSet people;
    people.fieldDefs().add("ID", ftInteger);
    people.fieldDefs().add("NAME", ftString, 20);
    people.createDataSet();
    for (const auto& [id, name] : {std::pair{1, "Анна"}, std::pair{2, "Борис"}}) {
        people.append();
        people.fieldByName("ID").setValue(id);
        people.fieldByName("NAME").setValue(QString::fromUtf8(name));
        people.post();
    }
    TDataSet orders;
    orders.fieldDefs().add("CUSTID", ftInteger);
    // CUSTID is matched against people.ID, and the cell shows people.NAME for the match.
    TFieldDef& name = orders.fieldDefs().add("CUSTNAME", ftString, 20, false, TFieldKind::fkLookup);
    name.keyFields = "CUSTID";
    name.lookupKeyFields = "ID";
    name.lookupResultField = "NAME";
    orders.createDataSet();
    orders.setLookupDataSet("CUSTNAME", &people);
    for (int id : {2, 1, 2}) {
        orders.append();
        orders.fieldByName("CUSTID").setValue(id);
        orders.post();
    }
    orders.setRecNo(1);
    TDataSetModel model;
    model.SetDataSet(&orders);
    // IDs 2, 1, 2 map to Борис, Анна, Борис, even though only record 1 is current.
    EXPECT_EQ(ColumnTexts(model, 1), (QStringList{"Борис", "Анна", "Борис"}));
    EXPECT_EQ(orders.recNo(), 1);
}

TEST(DataSetGrid, CurrentRowAndCurrentRecordFollowEachOther) {
    TDataSet ds;
    FillDataSet(ds);
    TDataSetGrid grid;
    grid.SetDataSet(&ds);
    QSignalSpy moved(&grid, &TDataSetGrid::currentRecordChanged);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // The grid moves the dataset.
    grid.setCurrentIndex(grid.Model()->index(2, 1));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "Clara");
    EXPECT_EQ(grid.SelectedFieldName(), "NAME");
    // At least one signal is expected, because the exact number of emissions is not fixed.
    EXPECT_GE(moved.count(), 1);

    // The dataset moves the grid (the column stays).
    ASSERT_TRUE(ds.locate("NAME", "dmitry", {}));
    // After locate moves the dataset to record 4, the grid only follows on SyncFromDataSet: row 3,
    // column unchanged.
    grid.SyncFromDataSet();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 1);

    // Keys move the dataset too.
    grid.setFocus();
    // Up from record 4 gives record 3, and Ctrl+Home goes to the first record.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(ds.recNo(), 3);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ds.recNo(), 1);
}

TEST(DataSetGrid, SortTargetReordersRowsAndReloadKeepsTitlesOfTheSameFields) {
    TDataSet ds;
    FillDataSet(ds);
    TDataSetGrid grid;
    grid.SetDataSet(&ds);
    widgets::TDataSetSortTarget target(&grid);
    ASSERT_TRUE(target.IsActive());
    EXPECT_FALSE(target.HasIndexSelected());
    ds.setRecNo(2); // anna
    // Sorting by NAME ascending puts anna before Clara, so case is ignored, and the Cyrillic name
    // comes last. The current record, anna, becomes row 0.
    target.AddIndex("MX_TEMPSQL_INX", "NAME;", "", true);
    target.SelectIndex("MX_TEMPSQL_INX");
    EXPECT_TRUE(target.HasIndexSelected());
    EXPECT_EQ(ColumnTexts(*grid.Model(), 1), (QStringList{"anna", "Clara", "dmitry", "Борис"}));
    EXPECT_EQ(grid.currentIndex().row(), 0); // still on anna
    // Descending, and the same name once more (the old index goes first).
    target.AddIndex("MX_TEMPSQL_INX", "PRICE;ID;", "PRICE;", true);
    target.SelectIndex("MX_TEMPSQL_INX");
    EXPECT_EQ(ColumnTexts(*grid.Model(), 0), (QStringList{"3", "1", "4", "2"}));
    // Deleting the selected index restores the original record order.
    target.DeleteIndex("MX_TEMPSQL_INX");
    EXPECT_FALSE(target.HasIndexSelected());
    EXPECT_EQ(ColumnTexts(*grid.Model(), 0), (QStringList{"1", "2", "3", "4"}));

    // Titles set through the model (sort markers) survive a reload over the
    // same fields, and go with a new structure.
    grid.Model()->setHeaderData(1, Qt::Horizontal, " v 1 NAME", Qt::DisplayRole);
    grid.Reload();
    EXPECT_EQ(grid.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), " v 1 NAME");
    ds.close();
    ds.fieldDefs().clear();
    ds.fieldDefs().add("NAME", ftString, 10);
    ds.createDataSet();
    grid.Reload();
    EXPECT_EQ(grid.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "NAME");
}

TEST(DataSetGrid, TypedCharactersGoToTheWindowAndNotToTheViewsOwnSearch) {
    TDataSet ds;
    FillDataSet(ds);
    TDataSetGrid grid;
    grid.SetDataSet(&ds);
    QString typed;
    int downs = 0, ups = 0;
    // Each key reaches the window's signals: typed characters, and one press and one release per
    // key.
    QObject::connect(&grid, &TDataSetGrid::keyTyped, [&](QChar c) { typed += c; });
    QObject::connect(&grid, &TDataSetGrid::keyDown, [&](int, Qt::KeyboardModifiers) { ++downs; });
    QObject::connect(&grid, &TDataSetGrid::keyUp, [&](int) { ++ups; });
    QTest::keyClicks(&grid, "dm");
    QTest::keyClick(&grid, Qt::Key_Backspace);
    // Backspace arrives as character 8 after "d" and "m", giving three presses and three releases
    // in all.
    EXPECT_EQ(typed, QString("dm") + QChar(8));
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
    // "d" would match dmitry, yet the record stays at 1, so the view's own keyboard search is not
    // used.
    EXPECT_EQ(ds.recNo(), 1); // nothing moved by the view's own type-ahead
}

TEST(DataSetGrid, GivenColumnWidthsApply) {
    TDataSet ds;
    FillDataSet(ds);
    TDataSetGrid grid;
    grid.SetDataSet(&ds);
    // Width 130 applies to column 1, and -1 leaves column 0 at its own width.
    grid.SetColumns({{"ID", "Код", -1}, {"NAME", "Имя", 130}});
    EXPECT_EQ(grid.columnWidth(1), 130);
    // A new search over the same fields keeps a width the user changed.
    grid.setColumnWidth(0, 77);
    grid.Reload();
    EXPECT_EQ(grid.columnWidth(0), 77);
}
