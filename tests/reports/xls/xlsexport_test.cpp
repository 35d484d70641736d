// The Excel export filter: cell texts and number formats, page lists, the
// page grid, and whole exports through the engine's export run, read back
// with xlrd.
#include "platform/report/repexport.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/repformat.h"
#include "reports/xls/xlscelltext.h"
#include "reports/xls/xlsexport.h"
#include "reports/xls/xlspagegrid.h"
#include "reports/xls/xlspagelist.h"
#include "support/devicefiles.h"
#include "xlsreaders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::reports::xls;
using report::TRepMemoView;
using report::TRepPreparedPage;
using report::TRepPreparedReport;

namespace {

// ---- Cell texts -------------------------------------------------------------

TEST(XlsCellText, Cleaning) {
    // The cases show surrounding blanks, tabs and control characters trimmed, inner ones such as
    // U+0001 removed and CR dropped; a leading no-break space (U+00A0) survives because it lies
    // above the blank.
    const struct {
        QString given, clean;
    } cases[] = {
        {"", ""},
        {"  Итого \t", "Итого"},
        {"a\r\nb\r\n", "a\nb"},         // CRs go, one trailing LF is dropped
        {"a\n\n", "a"},                  // the second LF is trimmed as a control character
        {QString("x") + QChar(1) + "y", "xy"},
        {"\n  \n", ""},
        {QString(QChar(0xA0)) + "a", QString(QChar(0xA0)) + "a"}, // only characters up to the blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanCellText(c.given), c.clean) << c.given.toStdString();
}

// One expected result of ChooseNumberFormat; value is compared only when format is not the text
// format, so text cases carry 0.
struct NumberCase {
    QString text;
    QString format;
    double value;
};

// Each text is classified with the given decimal and group separator; EXPECT_DOUBLE_EQ allows a
// few units in the last place, enough for parsed fractions such as 1234.5 or 0.015.
void checkNumbers(const std::vector<NumberCase>& cases, QChar decimal, QChar group) {
    for (const NumberCase& c : cases) {
        const TCellNumber n = ChooseNumberFormat(c.text, decimal, group);
        EXPECT_EQ(n.Format, c.format) << c.text.toStdString();
        if (c.format != kTextFormat) {
            EXPECT_DOUBLE_EQ(n.Value, c.value) << c.text.toStdString();
        }
    }
}

// Shown rules with ',' as decimal and ' ' as group: a leading zero followed by more integer digits
// makes text ("007", "-05", "0 250") while "0" and "0,5" are numbers; after the first group of one
// to three digits every group has exactly three ("1 25", "1234 567" are text); a separator needs
// digits on both sides; an exponent is read, but one that overflows ("1e999") keeps text; a comma
// and a point together ("1,234.5") are text.
TEST(XlsCellText, NumberOrText) {
    // Separators as amounts are printed in Russian: "1 234,50".
    checkNumbers({
        {"1234", kIntegerFormat, 1234},
        {"1234,50", kFractionFormat, 1234.5},
        {"-3,25", kFractionFormat, -3.25},
        {"+7", kIntegerFormat, 7},
        {"1.5", kFractionFormat, 1.5}, // the other separator next
        {"0,5", kFractionFormat, 0.5}, // below 1 is still a number
        {"0.25", kFractionFormat, 0.25},
        {"0", kIntegerFormat, 0},
        {"-0,5", kFractionFormat, -0.5},
        {"1 250,00", kFractionFormat, 1250},                          // amounts grouped by threes
        {QString("12") + QChar(0xA0) + "345", kIntegerFormat, 12345}, // with a no-break space
        {"1 234 567", kIntegerFormat, 1234567},
        {"2E3", kIntegerFormat, 2000},
        {"1,5e-2", kFractionFormat, 0.015},
        {"007", kTextFormat, 0}, // codes
        {"0123", kTextFormat, 0},
        {"-05", kTextFormat, 0},
        {"0 250", kTextFormat, 0},
        {"12.", kTextFormat, 0},
        {",5", kTextFormat, 0},
        {".5", kTextFormat, 0},
        {"1,234.5", kTextFormat, 0},
        {"1 25", kTextFormat, 0},
        {"1234 567", kTextFormat, 0},
        {"12 34 56", kTextFormat, 0},
        {"1,2,3", kTextFormat, 0},
        {"01.02.2024", kTextFormat, 0},
        {"12.02.2024", kTextFormat, 0},
        {"1e", kTextFormat, 0},
        {"1e999", kTextFormat, 0},
        {"-", kTextFormat, 0},
        {"abc", kTextFormat, 0},
        {"", kTextFormat, 0},
    }, ',', ' ');
}

// A number with more significant digits than a spreadsheet number keeps
// (15) would come out with other digits: it stays text.
TEST(XlsCellText, DigitsADoubleCannotHoldStayText) {
    // Trailing zeros of an integer are not counted: "40702810900000000000" has 9 significant
    // digits and becomes a number, "1 234 567 890 123,45" has 15, while "0,1234567890123456" has
    // 16 after the comma and stays text.
    checkNumbers({
        {"40702810900000012345", kTextFormat, 0},
        {"9007199254740993", kTextFormat, 0},
        {"1234567890123456", kTextFormat, 0},
        {"-1234567890123456", kTextFormat, 0},
        {"1 234 567 890 123 456", kTextFormat, 0},
        {"0,1234567890123456", kTextFormat, 0},
        {"1,234567890123456e5", kTextFormat, 0},
        {"123456789012345", kIntegerFormat, 123456789012345.0}, // 15 digits: a number
        {"1 234 567 890 123,45", kFractionFormat, 1234567890123.45},
        {"40702810900000000000", kIntegerFormat, 40702810900000000000.0}, // its trailing zeros are kept
    }, ',', ' ');
}

// With '.' as decimal and ',' as group, a comma followed by exactly three digits is read as a
// group and one followed by a single digit as the decimal point; "1,25,000" has a two-digit group
// between commas and stays text.
TEST(XlsCellText, NumbersPrintedWithAPointAndCommaGroups) {
    checkNumbers({
        {"1,250.00", kFractionFormat, 1250},
        {"1,250", kIntegerFormat, 1250}, // a group, not a fraction
        {"24.50", kFractionFormat, 24.5},
        {"0,5", kFractionFormat, 0.5},   // not a group of three: the comma is the separator
        {"12,345,678.9", kFractionFormat, 12345678.9},
        {"1,25,000", kTextFormat, 0},
        {"007", kTextFormat, 0},
    }, '.', ',');
}

// ---- Page lists -------------------------------------------------------------

QList<int> selected(const TExportPage& list, int pageCount) {
    // Asks PageSelected for pages 1 to pageCount in turn, so the result is ascending whatever
    // order the list names pages in.
    QList<int> pages;
    for (int p = 1; p <= pageCount; ++p)
        if (list.PageSelected(p))
            pages << p;
    return pages;
}

TEST(XlsPageList, Reading) {
    // Each text is parsed for a six-page report; "" and "ALL" in any letter case select every
    // page, an open end ("2-") runs to page 6, and reversed ranges, a missing start and pages
    // outside 1 to 6 select nothing without being errors, since Problem stays empty.
    const struct {
        QString text;
        QList<int> pages; // of a six-page report
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"ALL", {1, 2, 3, 4, 5, 6}},
        {"aLl", {1, 2, 3, 4, 5, 6}},
        {"1,3-5", {1, 3, 4, 5}},
        {"2-", {2, 3, 4, 5, 6}},
        {"-4", {}},
        {"2,-4,5", {2}}, // nothing after the "-" piece is read
        {"5-3", {}},
        {"0,7,99", {}},
        {"4-999999999", {4, 5, 6}},
        {" 2 , 6 ", {2, 6}},
    };
    for (const auto& c : cases) {
        const TExportPage list = TExportPage::Parse(c.text, 6);
        EXPECT_EQ(selected(list, 6), c.pages) << c.text.toStdString();
        EXPECT_EQ(list.AnySelected(), !c.pages.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(TExportPage::Problem(c.text), QString()) << c.text.toStdString();
    }
    // With no pages even the empty list, which means all, selects nothing.
    EXPECT_FALSE(TExportPage::Parse("", 0).AnySelected());
}

TEST(XlsPageList, LargeNumbersNeitherWrapNorExpand) {
    // A range to the largest int is one entry, and page numbers above 65535
    // stay themselves.
    const TExportPage list = TExportPage::Parse("70000,1-2147483647", 100000);
    EXPECT_TRUE(list.PageSelected(70000));
    EXPECT_TRUE(list.PageSelected(100000));
    const TExportPage one = TExportPage::Parse("70000", 100000);
    EXPECT_TRUE(one.PageSelected(70000));
    // 4464 is 70000 - 65536, where page 70000 would land if kept in 16 bits; it must stay
    // unselected.
    EXPECT_FALSE(one.PageSelected(70000 - 65536));
}

TEST(XlsPageList, MalformedListsAreRefused) {
    // Each of these throws ERepError from Parse and gives a non-empty message from Problem;
    // "99999999999" is larger than any int.
    for (const QString text : {"a", "1,,2", "1,", ",1", "1-2-3", "1-x", "99999999999", "1;2"}) {
        EXPECT_THROW(TExportPage::Parse(text, 5), report::ERepError) << text.toStdString();
        EXPECT_NE(TExportPage::Problem(text), QString()) << text.toStdString();
    }
    // The message quotes the piece it could not read.
    EXPECT_TRUE(TExportPage::Problem("1,x").contains("\"x\""));
}

// ---- The page grid ----------------------------------------------------------

TCellVal cellAt(int left, int top, double width, double height, const QString& text) {
    // A grid cell at an integer position with the given size and text; every other field keeps its
    // default.
    TCellVal c;
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
    c.Value = text;
    return c;
}

// One string per row, cells joined by '|' and fillers shown as '_', so a whole layout compares
// with one QStringList.
QStringList shape(const TarrCellVal& rows) {
    QStringList out;
    for (const TCellRow& row : rows) {
        QStringList cells;
        for (const TCellVal& c : row)
            cells << (c.IsFiller() ? QStringLiteral("_") : *c.Value);
        out << cells.join('|');
    }
    return out;
}

TEST(XlsPageGrid, DuplicatesAndOrderWithinARow) {
    // Cells are added as b, a, b, b, c; Arrange orders them by Left, merges the exact repeat of b
    // and keeps c, so the pattern row gets three columns.
    TPageGrid grid;
    grid.Add(cellAt(100, 0, 50, 20, "b"));
    grid.Add(cellAt(0, 0, 50, 20, "a"));
    grid.Add(cellAt(100, 0, 50, 20, "b")); // same place, same text: one cell
    grid.Add(cellAt(100, 0, 50, 20, "c")); // same place, other text: a cell beside it
    TCellRow pattern;
    grid.Arrange(pattern, TXLSFont());
    EXPECT_EQ(shape(grid.Rows()), QStringList{"a|b|c"});
    EXPECT_EQ(pattern.size(), 3u);
}

// The top row h0 to h2 becomes the pattern with column middles 50, 150 and 250; rows are ordered
// by Top (0, 20, 40, 90) and each cell goes to the column whose middle it passes, the other places
// filled with '_' cells.
TEST(XlsPageGrid, RowsSortLineUpUnderThePatternAndGapsBecomeRows) {
    TPageGrid grid;
    grid.Add(cellAt(200, 90, 100, 20, "late")); // collected first, sorted last
    for (int i = 0; i < 3; ++i)
        grid.Add(cellAt(i * 100, 0, 100, 20, QStringLiteral("h%1").arg(i)));
    grid.Add(cellAt(60, 20, 100, 20, "mid"));  // right of column 0's middle (50): column 1
    grid.Add(cellAt(40, 40, 100, 20, "left")); // left of it: column 0
    TCellRow pattern;
    TXLSFont filler;
    filler.Name = "Filler";
    grid.Arrange(pattern, filler);
    // "late" passes the middles 50 and 150; the gap from 60 to 90 is a row.
    const TarrCellVal& rows = grid.Rows();
    EXPECT_EQ(shape(rows), (QStringList{"h0|h1|h2", "_|mid|_", "left|_|_", "_|_|_", "_|_|late"}));
    ASSERT_EQ(rows.size(), 5u);
    // Row 3 is the gap: it starts where "left" ends (40 + 20 = 60) and is 90 - 60 = 30 high.
    EXPECT_EQ(rows[3][0].Top, 60);
    EXPECT_DOUBLE_EQ(rows[3][0].Height, 30);
    // Filler cells take the font passed to Arrange and a white fill.
    EXPECT_EQ(rows[1][0].Font.Name, "Filler");
    EXPECT_EQ(rows[1][0].FillColor, clWhite);
    ASSERT_EQ(pattern.size(), 3u);
    EXPECT_EQ(*pattern[2].Value, "h2");
}

TEST(XlsPageGrid, AnEmptyCellBehindOthersMovesBehindThem) {
    TPageGrid grid;
    TCellVal background = cellAt(0, 0, 300, 20, "");
    background.FillColor = 0xF2E6DD;
    background.FrameTyp = 15;
    grid.Add(background);
    TCellVal a = cellAt(0, 0, 100, 20, "a");
    a.FrameTyp = 4;
    grid.Add(a);
    grid.Add(cellAt(100, 0, 100, 20, "b"));
    TCellRow pattern;
    grid.Arrange(pattern, TXLSFont());
    const TCellRow& row = grid.Rows().front();
    EXPECT_EQ(shape(grid.Rows()), QStringList{"a|b|"});
    // The cells take the background's colour; the background keeps what is
    // left of it on their right, with the frame of the last cell it passed.
    EXPECT_EQ(row[0].FillColor, 0xF2E6DDu);
    // The remainder starts after a and b (0 + 100 + 100 = 200) and is 300 - 200 = 100 wide; its
    // frame is b's 0, not the background's 15 or a's 4.
    EXPECT_EQ(row[2].Left, 200);
    EXPECT_DOUBLE_EQ(row[2].Width, 100);
    EXPECT_EQ(row[2].FrameTyp, 0);
}

// ---- Whole exports ----------------------------------------------------------

std::unique_ptr<TRepMemoView> memo(double x, double y, double w, double h, const QString& text) {
    // A memo at the given place with wrapping off; the total in the first whole-export test turns
    // it on to check the wrap flag.
    auto m = std::make_unique<TRepMemoView>();
    m->Left = x;
    m->Top = y;
    m->Width = w;
    m->Height = h;
    m->Text = text;
    m->WordWrap = false;
    return m;
}

TRepPreparedPage& addPage(TRepPreparedReport& report) {
    auto page = std::make_unique<TRepPreparedPage>();
    page->Width = 794;
    page->Height = 1123;
    page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = 48;
    report.Pages.push_back(std::move(page));
    return *report.Pages.back();
}

// A report of n pages, page p holding "Страница p" and below it p.
TRepPreparedReport numberedPages(int n) {
    TRepPreparedReport report;
    for (int p = 1; p <= n; ++p) {
        TRepPreparedPage& page = addPage(report);
        page.Objects.push_back(memo(0, 0, 200, 20, QStringLiteral("Страница %1").arg(p)));
        page.Objects.push_back(memo(0, 20, 200, 20, QString::number(p)));
    }
    return report;
}

// The cells of a dumped sheet that are neither blank nor a single space,
// as "row,col:kind:value:format".
QStringList cellList(const QJsonObject& sheet) {
    // Each dumped cell is an array of row, column, kind, value, format and xf index; number values
    // go through QString::number, so 1234.5 reads "1234.5" and 4 reads "4".
    QStringList out;
    for (const QJsonValue& v : sheet["cells"].toArray()) {
        const QJsonArray c = v.toArray();
        const QString value = c[2].toString() == "n" ? QString::number(c[3].toDouble()) : c[3].toString();
        out << QStringLiteral("%1,%2:%3:%4:%5").arg(c[0].toInt()).arg(c[1].toInt()).arg(c[2].toString(), value,
                                                                                     c[4].toString());
    }
    return out;
}

// Returns the xf entry whose index the cell at row and col carries, or an empty object when no
// such cell is dumped, so its fields then read as defaults.
QJsonObject xfOf(const QJsonObject& dump, const QJsonObject& sheet, int row, int col) {
    for (const QJsonValue& v : sheet["cells"].toArray())
        if (v.toArray()[0].toInt() == row && v.toArray()[1].toInt() == col)
            return dump["xfs"].toArray()[v.toArray()[5].toInt()].toObject();
    return {};
}

QStringList sheetNames(const QJsonObject& dump) {
    QStringList names;
    for (const QJsonValue& s : dump["sheets"].toArray())
        names << s.toObject()["name"].toString();
    return names;
}

// SetUp swaps the file opener for one that records names, turns the dialog off and sets ',' and '
// ' as separators; TearDown puts the previous opener and format settings back, so later tests see
// them unchanged.
class XlsExport : public ::testing::Test {
protected:
    void SetUp() override {
        previousOpener = SetXLSFileOpener([this](const QString& file) { opened << file; });
        filter.ShowDialog = false;
        previousFormat = report::RepFormatSettings();
        report::RepFormatSettings().DecimalSeparator = ',';
        report::RepFormatSettings().ThousandSeparator = ' ';
    }
    void TearDown() override {
        SetXLSFileOpener(previousOpener);
        report::RepFormatSettings() = previousFormat;
    }

    // Exports report to a fresh file and dumps it with xlrd.
    QJsonObject exportAndRead(const TRepPreparedReport& report) {
        // Each call writes a new file, export1.xls first, so exports within one test never
        // overwrite each other.
        const QString file = dir.filePath(QStringLiteral("export%1.xls").arg(++exports));
        EXPECT_TRUE(report::RepExport(report, filter, file));
        QString problem;
        // problem is empty when xlrd read the file; any text in it fails the test and is printed.
        const QJsonObject dump = test::xlrdDump(QStringLiteral("xlsexportdump.py"), file, problem);
        EXPECT_EQ(problem, QString()) << problem.toStdString();
        return dump;
    }

    QTemporaryDir dir;
    TfrXLSExport filter;
    QStringList opened;
    TXLSFileOpener previousOpener;
    report::TRepFormatSettings previousFormat;
    int exports = 0;
};

// The page has rows at tops 0 and 20 and the total at 60, so rows 0 and 1 hold the header and
// data, the empty band from 40 to 60 becomes row 2 and the total row 3, merged across the three
// columns it covers; the line view adds no cell.
TEST_F(XlsExport, MemosBecomeCellsNumbersMergesAndFormats) {
    TRepPreparedReport report;
    TRepPreparedPage& page = addPage(report);
    page.Orientation = report::TRepOrientation::Landscape;
    page.Objects.push_back(memo(0, 0, 100, 20, "Код"));
    page.Objects.push_back(memo(100, 0, 100, 20, "Сумма"));
    auto header = memo(200, 0, 200, 20, "Доля");
    header->Font.Bold = true;
    header->Font.Family = "DejaVu Serif";
    header->Font.Size = 12;
    header->HAlign = report::TRepHAlign::Center;
    header->VAlign = report::TRepVAlign::Center;
    header->Frame.Sides = report::frAll;
    header->FillColor = qRgb(0xDD, 0xE6, 0xF2);
    page.Objects.push_back(std::move(header));
    page.Objects.push_back(memo(0, 20, 100, 20, "0123"));
    page.Objects.push_back(memo(100, 20, 100, 20, "1 234,50"));
    page.Objects.push_back(memo(200, 20, 200, 20, "0,5"));
    page.Objects.push_back(memo(0, 20, 100, 20, "0123")); // the same memo twice: one cell
    // 20 units below the data row: a gap row, then a memo wider than its
    // column over the two empty places of its row.
    auto total = memo(0, 60, 300, 40, "Итого за период\r\nс переносом");
    total->WordWrap = true;
    page.Objects.push_back(std::move(total));
    auto line = std::make_unique<report::TRepLineView>();
    line->Width = 400;
    page.Objects.push_back(std::move(line)); // not a memo: ignored

    const QJsonObject dump = exportAndRead(report);
    ASSERT_EQ(sheetNames(dump), QStringList{"Page 1"});
    const QJsonObject sheet = dump["sheets"].toArray()[0].toObject();
    EXPECT_EQ(cellList(sheet), (QStringList{"0,0:t:Код:@", "0,1:t:Сумма:@", "0,2:t:Доля:@", "1,0:t:0123:@",
                                            "1,1:n:1234.5:#,##0.00", "1,2:n:0.5:#,##0.00",
                                            "3,0:t:Итого за период\nс переносом:@"}));
    EXPECT_EQ(sheet["nrows"].toInt(), 4);
    // Every other grid cell holds a space: the gap row's three (the merged
    // range's other places are blank).
    EXPECT_EQ(sheet["spaces"].toInt(), 3);
    EXPECT_EQ(sheet["merged"].toArray(), (QJsonArray{QJsonValue(QJsonArray{3, 3, 0, 2})}));
    // Row heights: the tallest memo x 0.8 (the gap row: the gap's height);
    // column widths from the pattern row.
    EXPECT_EQ(sheet["heights"].toObject(),
              (QJsonObject{{"0", 16}, {"1", 16}, {"2", 16}, {"3", 32}}));
    // The 200-wide third column gets about twice the width of the 100-wide ones (7609 against
    // 3804).
    EXPECT_EQ(sheet["widths"].toObject(), (QJsonObject{{"0", 3804}, {"1", 3804}, {"2", 7609}}));

    // The header's font, alignment, frame and fill all reach its xf; the plain cell at 0,0 shows
    // what a memo without them gets.
    const QJsonObject bold = xfOf(dump, sheet, 0, 2);
    EXPECT_EQ(bold["font"].toString(), "DejaVu Serif");
    EXPECT_EQ(bold["size"].toDouble(), 12);
    EXPECT_TRUE(bold["bold"].toBool());
    EXPECT_EQ(bold["halign"].toInt(), 2);
    EXPECT_EQ(bold["valign"].toInt(), 1);
    EXPECT_EQ(bold["borders"].toArray(), (QJsonArray{1, 1, 1, 1}));
    EXPECT_EQ(bold["fill"].toInt(), 1);
    EXPECT_EQ(bold["fill_rgb"].toArray(), (QJsonArray{0xDD, 0xE6, 0xF2}));
    const QJsonObject plain = xfOf(dump, sheet, 0, 0);
    EXPECT_FALSE(plain["bold"].toBool());
    EXPECT_EQ(plain["halign"].toInt(), 1);
    EXPECT_EQ(plain["valign"].toInt(), 0);
    EXPECT_EQ(plain["borders"].toArray(), (QJsonArray{0, 0, 0, 0}));
    EXPECT_EQ(plain["fill_rgb"].toArray(), (QJsonArray{255, 255, 255}));
    EXPECT_EQ(plain["wrap"].toInt(), 0);
    EXPECT_EQ(xfOf(dump, sheet, 3, 0)["wrap"].toInt(), 1);
    // OpenAfterExport is left on, so the fixture's opener recorded the exported file instead of
    // opening it.
    EXPECT_EQ(opened, QStringList{dir.filePath("export1.xls")});
}

// Account numbers and other long digit strings reach the workbook as text
// with every digit (xlrd reads what a spreadsheet shows).
TEST_F(XlsExport, LongDigitStringsKeepTheirDigits) {
    TRepPreparedReport report;
    TRepPreparedPage& page = addPage(report);
    page.Objects.push_back(memo(0, 0, 200, 20, "40702810900000012345"));
    page.Objects.push_back(memo(200, 0, 200, 20, "9007199254740993"));
    page.Objects.push_back(memo(400, 0, 200, 20, "123456789012345"));
    page.Objects.push_back(memo(600, 0, 100, 20, "1 250,00"));
    const QJsonObject dump = exportAndRead(report);
    QStringList cells;
    for (const QJsonValue& v : dump["sheets"].toArray()[0].toObject()["cells"].toArray()) {
        const QJsonArray c = v.toArray();
        const QString value = c[2].toString() == "n" ? QString::number(c[3].toDouble(), 'f', 2) : c[3].toString();
        cells << QStringLiteral("%1:%2:%3").arg(c[1].toInt()).arg(c[2].toString(), value);
    }
    EXPECT_EQ(cells, (QStringList{"0:t:40702810900000012345", "1:t:9007199254740993", "2:n:123456789012345.00",
                                  "3:n:1250.00"}));
}

// ExportPages "2,4" stays set for the second run; with BreakPage off both pages go to one sheet
// named Report, page 4's cells at rows 2 and 3 below page 2's two rows.
TEST_F(XlsExport, OneSheetPerSelectedPageOrOneSheetForAll) {
    const TRepPreparedReport report = numberedPages(4);
    filter.ExportPages = "2,4";
    QJsonObject dump = exportAndRead(report);
    EXPECT_EQ(sheetNames(dump), (QStringList{"Page 2", "Page 4"}));
    EXPECT_EQ(cellList(dump["sheets"].toArray()[1].toObject()),
              (QStringList{"0,0:t:Страница 4:@", "1,0:n:4:#,##0"}));

    filter.BreakPage = false;
    dump = exportAndRead(report);
    EXPECT_EQ(sheetNames(dump), QStringList{"Report"});
    EXPECT_EQ(cellList(dump["sheets"].toArray()[0].toObject()),
              (QStringList{"0,0:t:Страница 2:@", "1,0:n:2:#,##0", "2,0:t:Страница 4:@", "3,0:n:4:#,##0"}));
}

// With every format option off the cells keep only values and number formats: both get the same
// default xf (Arial, not bold, no borders, no fill) and no row heights or column widths are
// written; OpenAfterExport off leaves the opener unused.
TEST_F(XlsExport, WithoutFormatOptionsOnlyValuesAndNumberFormats) {
    TRepPreparedReport report;
    TRepPreparedPage& page = addPage(report);
    auto m = memo(0, 0, 150, 30, "12,5");
    m->Font.Bold = true;
    m->HAlign = report::TRepHAlign::Right;
    m->Frame.Sides = report::frAll;
    m->FillColor = qRgb(0xFF, 0xFF, 0x00);
    page.Objects.push_back(std::move(m));
    page.Objects.push_back(memo(150, 0, 150, 30, "текст"));
    filter.FontFormat = filter.ColorFormat = filter.AlignFormat = false;
    filter.RowFormat = filter.ColFormat = filter.BorderFormat = false;
    filter.OpenAfterExport = false;

    const QJsonObject dump = exportAndRead(report);
    const QJsonObject sheet = dump["sheets"].toArray()[0].toObject();
    EXPECT_EQ(cellList(sheet), (QStringList{"0,0:n:12.5:#,##0.00", "0,1:t:текст:@"}));
    for (int col : {0, 1}) {
        const QJsonObject xf = xfOf(dump, sheet, 0, col);
        EXPECT_EQ(xf["font"].toString(), "Arial");
        EXPECT_FALSE(xf["bold"].toBool());
        EXPECT_EQ(xf["halign"].toInt(), 0);
        EXPECT_EQ(xf["valign"].toInt(), 2);
        EXPECT_EQ(xf["borders"].toArray(), (QJsonArray{0, 0, 0, 0}));
        EXPECT_EQ(xf["fill"].toInt(), 0);
    }
    EXPECT_TRUE(sheet["heights"].toObject().isEmpty());
    EXPECT_TRUE(sheet["widths"].toObject().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(XlsExport, RowsAndColumnsBeyondASheetContinueOnFurtherSheets) {
    // Without BreakPage: three pages of 30,000 rows. The third no longer
    // fits below the first two (65,536 rows) and starts "Report (2)".
    TRepPreparedReport tall;
    // Page 3 would need rows 60000 to 89999, past 65535, so it starts the second sheet at row 0
    // and ends at row 29999.
    for (int p = 0; p < 3; ++p) {
        TRepPreparedPage& page = addPage(tall);
        for (int r = 0; r < 30000; ++r)
            page.Objects.push_back(memo(0, r * 10, 100, 10, QStringLiteral("%1-%2").arg(p + 1).arg(r)));
    }
    struct Seen {
        QStringList names;
        QList<int> lastRows;
        QString last;
    } seen;
    // EndExport is overridden to inspect the workbook before the base EndExport runs, since after
    // the run Workbook() is null.
    class Watching : public TfrXLSExport {
    public:
        explicit Watching(Seen& s) : seen(s) { ShowDialog = false; OpenAfterExport = false; BreakPage = false; }
        void EndExport() override {
            for (int i = 0; i < Workbook()->SheetCount(); ++i) {
                const TXLSWorksheet& sheet = Workbook()->Sheet(i);
                seen.names << sheet.Name();
                seen.lastRows << sheet.LastRow();
                // Column 0 of each sheet's last row is looked up, so seen.last ends with the text
                // from the last sheet that has one there.
                if (TXLSRange* r = sheet.FindRange(0, sheet.LastRow(), 0, sheet.LastRow()))
                    seen.last = r->Text();
            }
            TfrXLSExport::EndExport();
        }
        Seen& seen;
    } watching(seen);
    ASSERT_TRUE(report::RepExport(tall, watching, dir.filePath("tall.xls")));
    EXPECT_EQ(seen.names, (QStringList{"Report", "Report (2)"}));
    EXPECT_EQ(seen.lastRows, (QList<int>{59999, 29999}));
    EXPECT_EQ(seen.last, "3-29999");

    // With BreakPage: a row of 300 memos; columns from 257 on go to a
    // sheet of their own at the same row.
    TRepPreparedReport wide;
    TRepPreparedPage& page = addPage(wide);
    // 300 memos 10 units apart: columns 0 to 255 fill "Page 1", and the other 300 - 256 = 44 start
    // at column 0 of "Page 1 col 257".
    for (int c = 0; c < 300; ++c)
        page.Objects.push_back(memo(c * 10, 0, 10, 10, QStringLiteral("c%1").arg(c + 1)));
    const QJsonObject dump = exportAndRead(wide);
    EXPECT_EQ(sheetNames(dump), (QStringList{"Page 1", "Page 1 col 257"}));
    const QJsonArray sheets = dump["sheets"].toArray();
    EXPECT_EQ(sheets[0].toObject()["ncols"].toInt(), 256);
    EXPECT_EQ(sheets[1].toObject()["ncols"].toInt(), 44);
    EXPECT_TRUE(cellList(sheets[0].toObject()).contains("0,255:t:c256:@"));
    EXPECT_TRUE(cellList(sheets[1].toObject()).contains("0,0:t:c257:@"));
    EXPECT_TRUE(cellList(sheets[1].toObject()).contains("0,43:t:c300:@"));
}

// ---- The export run ---------------------------------------------------------

bool isCompoundFile(const QString& path) {
    // True only if the file opens and its first eight bytes equal this fixed signature.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

// The handler sees each file after it is written, since the signature is already there; it fires
// for both runs, the opener gets both names and the workbook is released after each run.
TEST_F(XlsExport, TheAfterExportHandlerSeesTheFinishedFileAndStaysInstalled) {
    const TRepPreparedReport report = numberedPages(2);
    QStringList seen;
    filter.OnAfterExport = [&seen](const QString& file) {
        seen << QStringLiteral("%1 %2").arg(QFileInfo(file).fileName()).arg(isCompoundFile(file));
    };
    const QString file = dir.filePath("first.xls");
    ASSERT_TRUE(report::RepExport(report, filter, file));
    ASSERT_TRUE(report::RepExport(report, filter, dir.filePath("second.xls")));
    EXPECT_EQ(seen, (QStringList{"first.xls 1", "second.xls 1"}));
    EXPECT_EQ(opened, (QStringList{file, dir.filePath("second.xls")}));
    EXPECT_EQ(filter.Workbook(), nullptr);
}

TEST_F(XlsExport, AFailedWriteSaysWhichFileWasNotWrittenAndWhy) {
    // The disk fills up while the workbook is written.
    class FullDisk : public QIODevice {
    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64) override {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
    };
    class OntoFullDisk : public TfrXLSExport {
    public:
        OntoFullDisk() { ShowDialog = false; }
        // The stream is replaced by the failing device just before the base class writes the
        // workbook.
        void EndExport() override {
            full.open(QIODevice::WriteOnly);
            Stream = &full;
            TfrXLSExport::EndExport();
        }
        FullDisk full;
    } filling;
    const QString file = dir.filePath("full.xls");
    try {
        report::RepExport(numberedPages(1), filling, file);
        ADD_FAILURE() << "no error";
    } catch (const report::ERepError& e) {
        // The device's English reason reaches the message in Russian, after the file name.
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось записать файл ") + file + QStringLiteral(": На диске не осталось места"));
    }
    // No file is left at the target path after the failed write.
    EXPECT_FALSE(QFile::exists(file));
}

// A file that takes nothing (a full disk) fails the export with its name and
// the reason, and is never replaced by a file of the workbook.
TEST_F(XlsExport, AFullDeviceFailsTheExportAndStaysADevice) {
    // test::fullDevice gives a character device path in the directory; after the failed export it
    // must still be a character device, not a regular file holding the workbook.
    const QString full = test::fullDevice(dir.path());
    TfrXLSExport xls;
    xls.ShowDialog = false;
    try {
        report::RepExport(numberedPages(1), xls, full);
        ADD_FAILURE() << "no error";
    } catch (const report::ERepError& e) {
        EXPECT_EQ(e.message(), "Не удалось записать файл " + full + ": На диске не осталось места");
    }
    EXPECT_TRUE(test::isCharDevice(full));
}

TEST_F(XlsExport, ACancelledExportLeavesNothingBehind) {
    // Cancel is set while the first page is written; the run stops before
    // the second.
    class Cancelling : public TfrXLSExport {
    public:
        Cancelling() { ShowDialog = false; }
        // Cancel is set only after the first page is handed to the base class, so the run stops
        // between pages.
        void EndPage() override {
            TfrXLSExport::EndPage();
            Cancel = true;
        }
    } cancelling;
    int afterExport = 0;
    cancelling.OnAfterExport = [&afterExport](const QString&) { ++afterExport; };
    const TRepPreparedReport report = numberedPages(2);
    const QString file = dir.filePath("cancelled.xls");
    // A cancelled run returns false, leaves no file, releases the workbook and calls neither the
    // after-export handler nor the opener.
    EXPECT_FALSE(report::RepExport(report, cancelling, file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(cancelling.Workbook(), nullptr);
    EXPECT_EQ(afterExport, 0);
    EXPECT_TRUE(opened.isEmpty());

    // The next export in another format writes its own file, and the
    // handler is still the caller's.
    report::TRepCsvExport csv;
    // The CSV run shares the same handler, which now counts once, and writes both pages, so the
    // cancel did not carry over.
    csv.OnAfterExport = cancelling.OnAfterExport;
    const QString csvFile = dir.filePath("next.csv");
    ASSERT_TRUE(report::RepExport(report, csv, csvFile));
    QFile written(csvFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "Страница 1\n1\nСтраница 2\n2\n");
    EXPECT_EQ(afterExport, 1);
}

TEST_F(XlsExport, NoSelectedPageOrAMalformedListWritesNothing) {
    const TRepPreparedReport report = numberedPages(2);
    const QString file = dir.filePath("kept.xls");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("before");
    }
    int afterExport = 0;
    filter.OnAfterExport = [&afterExport](const QString&) { ++afterExport; };
    // "5", "-4" and "3-9" parse but select none of the two pages; "1,,2" and "x" are malformed.
    // Each must throw, with the matching message, and leave no workbook.
    for (const QString list : {"5", "-4", "3-9", "1,,2", "x"}) {
        filter.ExportPages = list;
        try {
            report::RepExport(report, filter, file);
            ADD_FAILURE() << "no error for " << list.toStdString();
        } catch (const report::ERepError& e) {
            if (list == "1,,2" || list == "x")
                EXPECT_TRUE(e.message().startsWith("Неверный список страниц")) << e.what();
            else
                EXPECT_EQ(e.message(), "Не выбрано ни одной страницы") << list.toStdString();
        }
        EXPECT_EQ(filter.Workbook(), nullptr);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "before");
    EXPECT_EQ(afterExport, 0);
    EXPECT_TRUE(opened.isEmpty());
}

// ShowDialog on with no dialog set throws; the dialog installed next is asked before each run, and
// the change it makes to BreakPage stays on the filter after OK.
TEST_F(XlsExport, TheOptionsDialogDecides) {
    const TRepPreparedReport report = numberedPages(1);
    filter.ShowDialog = true;
    const TXLSExportDialog previous = SetXLSExportDialog(nullptr);
    EXPECT_THROW(report::RepExport(report, filter, dir.filePath("none.xls")), report::ERepError);
    int shown = 0;
    SetXLSExportDialog([&shown](TfrXLSExport& f) {
        ++shown;
        f.BreakPage = false;
        return shown == 1 ? 2 : 1; // Cancel first, then OK
    });
    EXPECT_FALSE(report::RepExport(report, filter, dir.filePath("cancel.xls")));
    // Cancel in the dialog returns false and writes no file.
    EXPECT_FALSE(QFile::exists(dir.filePath("cancel.xls")));
    EXPECT_TRUE(report::RepExport(report, filter, dir.filePath("ok.xls")));
    EXPECT_TRUE(isCompoundFile(dir.filePath("ok.xls")));
    EXPECT_FALSE(filter.BreakPage);
    SetXLSExportDialog(previous);
}

} // namespace
