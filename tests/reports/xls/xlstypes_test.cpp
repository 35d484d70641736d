/*
 * Checks the in-memory workbook model without writing any file: default and cut names, the digit
 * rule that turns wide integers into text, CR LF folding, default formatting, and row, column and
 * range bookkeeping. The central rule is that a rectangle sharing any cell with existing ranges
 * removes them, while the sheet's used area only grows. The last test checks that rule against a
 * brute-force list over thousands of random rectangles.
 */
#include "reports/xls/xlstypes.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tamsel::reports::xls;

namespace {

TEST(XlsModel, DefaultSheetNames) {
    struct Case {
        QStringList existing; // names given to earlier sheets
        QString expected;
    };
    // No expected name equals an earlier one, case ignored; with {"A", "B", "Sheet4"} the fourth
    // sheet gets Sheet5, not the Sheet4 already in use.
    const Case cases[] = {
        {{}, "Sheet1"},
        {{"Sheet3", "X"}, "Sheet4"},
        {{"sheet2"}, "Sheet3"},          // compared without regard to case
        {{"A", "B", "Sheet4"}, "Sheet5"},
        {{"Sheet1"}, "Sheet2"},
    };
    for (const Case& c : cases) {
        TXLSWorkbook wb;
        for (const QString& name : c.existing)
            wb.AddSheet().SetName(name);
        TXLSWorksheet& added = wb.AddSheet();
        EXPECT_EQ(added.Name(), c.expected) << c.existing.join(",").toStdString();
        // The index is the zero-based position, and the workbook lists the new sheet last.
        EXPECT_EQ(added.SheetIndex(), c.existing.size());
        EXPECT_EQ(&wb.Sheet(wb.SheetCount() - 1), &added);
    }
    // A sheet with no workbook still gets the first default name but has no index, reported as -1.
    TXLSWorksheet alone(nullptr);
    EXPECT_EQ(alone.Name(), "Sheet1");
    EXPECT_EQ(alone.SheetIndex(), -1);
}

// Any value the writer is given follows the report export's digit rule: an
// integer with more significant digits than a spreadsheet number keeps is
// written as its digits, as text.
TEST(XlsModel, WideIntegersADoubleCannotHoldAreText) {
    struct Case {
        QVariant value;
        bool numeric;
        QString text;
    };
    // Traced through the cases: 15 digits stay a number and 16 become text. Trailing zeros do not
    // count, so 9000000000000000000 has one significant digit and stays numeric, while the largest
    // qulonglong, with 20 digits, becomes text.
    const Case cases[] = {
        {QVariant(qlonglong(9007199254740993LL)), false, "9007199254740993"},
        {QVariant(qlonglong(-1234567890123456LL)), false, "-1234567890123456"},
        {QVariant(qulonglong(18446744073709551615ULL)), false, "18446744073709551615"},
        {QVariant(qlonglong(123456789012345LL)), true, ""},
        {QVariant(qlonglong(9000000000000000000LL)), true, ""},
        {QVariant(int(-2147483647)), true, ""},
        {QVariant(2.5), true, ""},
    };
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    int row = 0;
    for (const Case& c : cases) {
        TXLSRange& r = sheet.Range(0, row, 0, row);
        ++row;
        r.SetValue(c.value);
        EXPECT_EQ(r.IsNumeric(), c.numeric) << c.value.toString().toStdString();
        if (!c.numeric) {
            EXPECT_EQ(r.Text(), c.text);
        }
    }
}

TEST(XlsModel, SheetAndUserNamesAreCutThenTrimmed) {
    struct Case {
        QString given, sheetName;
    };
    // Names are cut to 31 characters before trimming, so a blank that lands at position 31 is
    // dropped; an empty name stays empty.
    const Case cases[] = {
        {QString(40, 'a'), QString(31, 'a')},
        {QString(30, 'b') + "  tail", QString(30, 'b')}, // the 31st is a blank, trimmed
        {"  Отчёт  ", "Отчёт"},
        {"", ""},
    };
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    for (const Case& c : cases) {
        sheet.SetName(c.given);
        EXPECT_EQ(sheet.Name(), c.sheetName) << c.given.toStdString();
    }

    // A new workbook starts with this user name; user names are cut at 66 characters and trimmed
    // the same way.
    EXPECT_EQ(wb.UserName(), "Tesvik");
    wb.SetUserName(QString(70, 'u'));
    EXPECT_EQ(wb.UserName(), QString(66, 'u'));
    wb.SetUserName(" Иванов ");
    EXPECT_EQ(wb.UserName(), "Иванов");

    wb.Clear();
    EXPECT_EQ(wb.SheetCount(), 0);
}

TEST(XlsModel, OverlappingRangesAreReplaced) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    EXPECT_EQ(sheet.FirstCol(), -1);
    EXPECT_EQ(sheet.LastRow(), -1);

    TXLSRange& single = sheet.Range(1, 0, 1, 0);
    single.SetValue(QStringLiteral("x"));
    EXPECT_EQ(&sheet.Range(1, 0, 1, 0), &single); // found, not added again
    // This rectangle covers the single cell at column 1, row 0, so the old range is removed and a
    // fresh one with no value replaces it.
    TXLSRange& wide = sheet.Range(0, 0, 2, 0);
    ASSERT_EQ(sheet.RangeCount(), 1);
    EXPECT_EQ(&sheet.RangeAt(0), &wide);
    EXPECT_FALSE(wide.Value().isValid()); // a new range, default value
    EXPECT_EQ(&sheet.Range(0, 0, 2, 0), &wide);
    EXPECT_EQ(sheet.FindRange(1, 0, 1, 0), nullptr);

    // Corners touch: bounds are included.
    sheet.AddRange(2, 0, 3, 1);
    // Column 2, row 0 lies in both rectangles, so only the new one is left.
    ASSERT_EQ(sheet.RangeCount(), 1);
    EXPECT_EQ(sheet.RangeAt(0).Rect(), (TXLSRect{2, 0, 3, 1}));
    // Neighbours are kept.
    sheet.AddRange(0, 2, 3, 2);
    sheet.AddRange(4, 0, 4, 0);
    EXPECT_EQ(sheet.RangeCount(), 3);

    // Column 0 stays in the bounds although its range was removed; column 4 comes from (4,0) and
    // row 2 from the range spanning columns 0 to 3.
    EXPECT_EQ(sheet.FirstCol(), 0); // the used area never shrinks
    EXPECT_EQ(sheet.LastCol(), 4);
    EXPECT_EQ(sheet.FirstRow(), 0);
    EXPECT_EQ(sheet.LastRow(), 2);
    EXPECT_EQ(sheet.RangeAt(0).Worksheet(), &sheet);

    // Each bad rectangle has a negative start or ends before it begins; the throw leaves the
    // ranges as they were.
    for (TXLSRect bad : {TXLSRect{-1, 0, 0, 0}, TXLSRect{0, -1, 0, 0}, TXLSRect{2, 0, 1, 0},
                         TXLSRect{0, 3, 0, 2}})
        EXPECT_THROW(sheet.AddRange(bad.FirstCol, bad.FirstRow, bad.LastCol, bad.LastRow),
                     std::invalid_argument);
    EXPECT_EQ(sheet.RangeCount(), 3);
}

TEST(XlsModel, RowAndColumnEntries) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    TXLSRow& row = sheet.Row(10);
    // A new row starts at height 255 and moves only the row bounds.
    EXPECT_EQ(row.Height, 255);
    EXPECT_EQ(sheet.FirstRow(), 10);
    EXPECT_EQ(sheet.LastRow(), 10);
    EXPECT_EQ(sheet.FirstCol(), -1);
    EXPECT_EQ(sheet.LastCol(), -1);
    row.Height = 30;
    EXPECT_EQ(&sheet.Row(10), &row);
    sheet.Row(3);
    sheet.Row(12);
    EXPECT_EQ(sheet.FirstRow(), 3);
    EXPECT_EQ(sheet.LastRow(), 12);
    ASSERT_EQ(sheet.RowCount(), 3);
    // RowAt follows creation order, not row number, so entry 0 is row 10 with the height set
    // above.
    EXPECT_EQ(sheet.RowAt(0).Index, 10); // creation order
    EXPECT_EQ(sheet.RowAt(0).Height, 30);
    EXPECT_EQ(sheet.FindRow(4), nullptr);

    TXLSCol& col = sheet.Col(5);
    // A new column starts at width 2048.
    EXPECT_EQ(col.Width, 2048);
    EXPECT_EQ(sheet.FirstCol(), 5);
    EXPECT_EQ(sheet.LastCol(), 5);
    EXPECT_EQ(&sheet.Col(5), &col);
    sheet.Col(1);
    EXPECT_EQ(sheet.ColCount(), 2);
    EXPECT_EQ(sheet.FirstCol(), 1);
    EXPECT_EQ(sheet.FirstRow(), 3); // rows untouched by columns

    EXPECT_THROW(sheet.Row(-1), std::invalid_argument);
    EXPECT_THROW(sheet.Col(-2), std::invalid_argument);
}

TEST(XlsModel, SetValueTurnsCrLfIntoLf) {
    struct Case {
        QVariant given, stored;
    };
    // Only the CR LF pair is folded. A QByteArray is decoded as UTF-8 and stored as a QString, as
    // the typeId check confirms; numbers keep their type.
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("\r\n\r\nx\r\n"), QStringLiteral("\n\nx\n")},
        {QStringLiteral("a\rb\n"), QStringLiteral("a\rb\n")}, // lone CR and LF stay
        {QByteArray("к\r\nм"), QStringLiteral("к\nм")},      // bytes are UTF-8 text
        {QVariant(1.5), QVariant(1.5)},
        {QVariant(7), QVariant(7)},
    };
    TXLSWorkbook wb;
    TXLSRange& range = wb.AddSheet().Range(0, 0, 0, 0);
    for (const Case& c : cases) {
        range.SetValue(c.given);
        EXPECT_EQ(range.Value().typeId(), c.stored.typeId()) << c.given.toString().toStdString();
        EXPECT_EQ(range.Value(), c.stored) << c.given.toString().toStdString();
    }
    // The last value, 7, is numeric; clearing the value leaves neither a number nor text.
    EXPECT_TRUE(range.IsNumeric());
    range.SetValue(QVariant());
    EXPECT_FALSE(range.IsNumeric());
    EXPECT_EQ(range.Text(), QString());
}

TEST(XlsModel, DefaultFormatting) {
    TXLSWorkbook wb;
    const TXLSRange& r = wb.AddSheet().Range(0, 0, 0, 0);
    EXPECT_EQ(r.Font.Name, "Arial");
    EXPECT_EQ(r.Font.Size, 10);
    EXPECT_EQ(r.Font.Color, clBlack);
    EXPECT_EQ(r.HorzAlign, 0);
    EXPECT_EQ(r.VertAlign, 2);
    EXPECT_EQ(r.FillPattern, 0);
    for (const TXLSBorder& b : r.Borders.Items)
        EXPECT_EQ(b.LineStyle, 0);
    const TXLSPageSetup& p = r.Worksheet()->PageSetup;
    EXPECT_EQ(p.PaperSize, 9);
    EXPECT_EQ(p.LeftMargin, 2.0);
    EXPECT_EQ(p.TopMargin, 2.5);
    EXPECT_EQ(p.Zoom, 100);
}

// Random adds and look-ups against a plain list that removes overlaps by
// comparing every pair: same ranges in the same order, same used area, and
// no two ranges ever share a cell. Sizes include ranges above the cell-index
// threshold, which the index keeps apart.
TEST(XlsModel, RandomRangesNeverShareACell) {
    // A fixed seed makes every run use the same rectangles.
    QRandomGenerator random(20240519);
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    std::vector<TXLSRect> expected;
    int firstCol = -1, firstRow = -1, lastCol = -1, lastRow = -1;
    constexpr int kGrid = 120;

    for (int step = 0; step < 6000; ++step) {
        const int kind = random.bounded(100);
        // About 60 % of steps add single cells, 37 % rectangles up to 6 by 4, and 3 % up to 80 by
        // 80, so large ranges knock out many small ones.
        int w = 1 + random.bounded(kind < 60 ? 1 : kind < 97 ? 6 : 80);
        int h = 1 + random.bounded(kind < 60 ? 1 : kind < 97 ? 4 : 80);
        // Starts are bounded by kGrid minus the size, so every rectangle fits the 120 by 120
        // ownership grid.
        const int c = random.bounded(kGrid - w), r = random.bounded(kGrid - h);
        const TXLSRect rect{c, r, c + w - 1, r + h - 1};

        const bool exists = std::find(expected.begin(), expected.end(), rect) != expected.end();
        const bool viaRange = random.bounded(2) == 0;
        TXLSRange& got = viaRange ? sheet.Range(c, r, rect.LastCol, rect.LastRow)
                                  : sheet.AddRange(c, r, rect.LastCol, rect.LastRow);
        ASSERT_EQ(got.Rect(), rect);
        // Range on an existing rectangle returns it and changes nothing. AddRange, and Range on a
        // new rectangle, drop every overlapping entry, including an identical one, and append the
        // new one at the end.
        if (!(viaRange && exists)) {
            std::erase_if(expected, [&](const TXLSRect& o) { return o.Overlaps(rect); });
            expected.push_back(rect);
            // The expected bounds only widen, matching the model's used area.
            firstCol = firstCol < 0 ? rect.FirstCol : std::min(firstCol, rect.FirstCol);
            firstRow = firstRow < 0 ? rect.FirstRow : std::min(firstRow, rect.FirstRow);
            lastCol = std::max(lastCol, rect.LastCol);
            lastRow = std::max(lastRow, rect.LastRow);
        }

        if (step % 97 == 0 || step == 5999) {
            ASSERT_EQ(sheet.RangeCount(), int(expected.size())) << "step " << step;
            // owner records which range claimed each grid cell; a second claim means two ranges
            // share a cell.
            std::vector<int> owner(kGrid * kGrid, -1);
            for (int i = 0; i < sheet.RangeCount(); ++i) {
                const TXLSRect& got = sheet.RangeAt(i).Rect();
                ASSERT_EQ(got, expected[size_t(i)]) << "step " << step << " range " << i;
                ASSERT_EQ(sheet.FindRange(got.FirstCol, got.FirstRow, got.LastCol, got.LastRow),
                          &sheet.RangeAt(i));
                for (int y = got.FirstRow; y <= got.LastRow; ++y)
                    for (int x = got.FirstCol; x <= got.LastCol; ++x) {
                        ASSERT_EQ(owner[size_t(y * kGrid + x)], -1)
                            << "ranges " << owner[size_t(y * kGrid + x)] << " and " << i
                            << " share a cell";
                        owner[size_t(y * kGrid + x)] = i;
                    }
            }
            EXPECT_EQ(sheet.FirstCol(), firstCol);
            EXPECT_EQ(sheet.FirstRow(), firstRow);
            EXPECT_EQ(sheet.LastCol(), lastCol);
            EXPECT_EQ(sheet.LastRow(), lastRow);
        }
    }
}

} // namespace
