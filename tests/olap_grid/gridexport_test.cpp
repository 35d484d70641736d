// The export structure of the pivot grid and its HTML table.
#include "gridtestview.h"

#include "olap/grid/gridexport.h"
#include "support/shownnumbers.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;
using gridtest::GridView;

namespace {

// Writes the structure through WriteHTMLTable into an in-memory buffer and returns its lines.
// Every line must end in CRLF, so splitting on CRLF leaves one empty piece at the end, which is
// dropped. Bytes are read as Latin-1, so the tests that use this helper compare only ASCII markup.
QStringList Html(TGridExportStructure& s, const QString& attributes = QStringLiteral("b"),
                 const TExportHTMLCellHook& hook = {}) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteHTMLTable(s, buffer, attributes, hook);
    const QString text = QString::fromLatin1(buffer.data());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// Builds the three lines WriteHTMLTable writes for one ordinary cell: the opening tag with any
// attributes, the value indented four spaces, and the closing tag.
QStringList Cell(const QString& text, const QString& attributes = QString()) {
    return {"  <td" + attributes + ">", "    " + text, "  </td>"};
}

}  // namespace

// One row dimension and one fact give 2 columns (1 label, 1 value) and 6 rows: 3 header rows
// (fact, function, subfunction) plus А, Б and the total.
TEST(GridExport, RowLabelsOverThreeHeaderRowsAsAnHtmlTable) {
    GridView v({dgRow, dgNone, dgNone, dgNone});
    // Renames the fact and notifies the view, so the fact header reads Q in the table below.
    v.view.SummarySettings().FindByFieldName("V")->SetDisplayName(QStringLiteral("Q"));
    v.view.SummariesChanged(false);
    auto s = v.grid.CreateExportStructure();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ColCount, 2);
    EXPECT_EQ(s->RowCount, 6);
    EXPECT_EQ(s->LabelCols, 1);
    EXPECT_EQ(s->HeaderRowCount, 3);
    // GetCell takes (column, row). The corner spans the three header rows over the single label
    // column and is written on one line with &nbsp;.
    const TExportNode& corner = s->GetCell(0, 0);
    EXPECT_EQ(corner.Kind, ekNothing);
    EXPECT_EQ(corner.ColSpan, 1);
    EXPECT_EQ(corner.RowSpan, 3);
    EXPECT_EQ(s->GetCell(1, 0).Kind, ekFactHeader);
    EXPECT_EQ(s->GetCell(1, 1).Kind, ekFunctionHeader);
    EXPECT_EQ(s->GetCell(1, 2).Kind, ekSubFunctionHeader);
    EXPECT_EQ(s->GetCell(0, 3).Kind, ekLabel);
    const TExportNode& a = s->GetCell(1, 3);
    EXPECT_EQ(a.Kind, ekValue);
    EXPECT_EQ(a.Value, 110);  // 10 + 20 + 30 + 50
    EXPECT_EQ(a.FormatString, QStringLiteral("0.00"));
    EXPECT_EQ(a.Alignment, taRightJustify);

    // Spans are written as attributes only on the corner here, because every other cell spans 1.
    QStringList expected{"<table b>", " <tr>", "  <td colspan=\"1\" rowspan=\"3\">&nbsp;</td>"};
    expected << Cell("Q") << " </tr>" << " <tr>" << Cell("Сумма") << " </tr>" << " <tr>" << Cell("значение")
             << " </tr>";
    // The values as the grid shows them, in the system's number settings.
    for (auto [label, value] : {std::pair{"А", "110.00"}, {"Б", "170.00"}, {"Итого", "280.00"}})
        expected << " <tr>" << Cell(label) << Cell(test::ShownNumber(value)) << " </tr>";
    expected << "</table>";
    // The bytes are Windows-1251: compare after decoding them.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Written again rather than through Html, because its Latin-1 reading would not turn the
    // Windows-1251 bytes into Cyrillic.
    WriteHTMLTable(*s, buffer, QStringLiteral("b"), {});
    const QByteArray bytes = buffer.data();
    EXPECT_TRUE(bytes.contains("\xC8\xF2\xEE\xE3\xEE"));  // "Итого"
    QStringList lines;
    // Splits on LF and then strips the CR from each line, which gives the same lines as splitting
    // on CRLF.
    for (const QByteArray& line : bytes.split('\n')) {
        QString decoded;
        for (char ch : line) {
            const auto b = quint8(ch);
            // А..я are 0xC0..0xFF in Windows-1251, Ё/ё are not used here
            decoded += b >= 0xC0 ? QChar(0x410 + (b - 0xC0)) : QChar(b);
        }
        lines << decoded.chopped(decoded.endsWith('\r') ? 1 : 0);
    }
    // The final CRLF leaves an empty piece after the last LF.
    lines.removeLast();
    EXPECT_EQ(lines, expected);
}

// Expanding А gives the rows А-1, А-2, its total, Б and the grand total below the header rows. So
// А spans three rows at c + 3, and Б starts at row c + 6.
TEST(GridExport, TallLabelsSpanRowsAndCoveredCellsAreNotWritten) {
    GridView v({dgRow, dgCol, dgNone, dgNone});
    v.view.ShowNextLevel(v.view.RowCaptions()[0].get());   // two label columns
    v.view.ToggleLabelNode(v.view.RowNodes()[0], false);  // А: А-1, А-2, its total
    ASSERT_EQ(CaptionsOf(v.view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    auto s = v.grid.CreateExportStructure();
    ASSERT_TRUE(s);
    const int r = v.grid.R(), c = v.grid.C();
    ASSERT_EQ(r, 2);
    ASSERT_EQ(s->LabelCols, r);
    // The parent spans its children's rows in the first label column; a leaf
    // at depth 1 spans from column 1 to R - 1, a leaf at depth 0 both columns.
    const TExportNode& parent = s->GetCell(0, c + 3);
    ASSERT_EQ(parent.Kind, ekLabel);
    EXPECT_EQ(parent.Label->GetCaption(), QStringLiteral("А"));
    EXPECT_EQ(parent.RowSpan, 3);
    EXPECT_EQ(parent.ColSpan, 1);
    // The cell below the parent in column 0 lies under its row span, so it has no node of its own.
    EXPECT_EQ(s->GetCell(0, c + 4).Kind, ekNothing);
    EXPECT_EQ(s->GetCell(1, c + 3).Label->GetCaption(), QStringLiteral("А-1"));
    EXPECT_EQ(s->GetCell(1, c + 3).ColSpan, 1);
    const TExportNode& b = s->GetCell(0, c + 6);
    EXPECT_EQ(b.Label->GetCaption(), QStringLiteral("Б"));
    EXPECT_EQ(b.ColSpan, 2);
    EXPECT_EQ(b.RowSpan, 1);
    // The corner covers both label columns of the header rows.
    EXPECT_EQ(s->GetCell(0, 0).ColSpan, 2);
    EXPECT_EQ(s->GetCell(0, 0).RowSpan, c + 3);

    // In HTML the rows below the parent's first row have one cell less.
    const QStringList lines = Html(*s);
    // Counts the td openings after each tr, giving the cells written per table row. Cells under a
    // span are not written.
    std::vector<int> cellsPerRow;
    for (const QString& line : lines) {
        if (line == " <tr>")
            cellsPerRow.push_back(0);
        else if (line.startsWith(QStringLiteral("  <td")))
            ++cellsPerRow.back();
    }
    ASSERT_EQ(int(cellsPerRow.size()), s->RowCount);
    // Row c + 3 writes the А and А-1 labels plus four value cells. Row c + 4 writes only the А-2
    // label, because column 0 there lies under А's span.
    EXPECT_EQ(cellsPerRow[size_t(c + 3)], 2 + 4);
    EXPECT_EQ(cellsPerRow[size_t(c + 4)], 1 + 4);
    // Spans of 1 write no attribute; larger ones do.
    EXPECT_EQ(lines.value(2), QStringLiteral("  <td colspan=\"2\" rowspan=\"4\">&nbsp;</td>"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  <td colspan=\"2\">")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  <td rowspan=\"3\">")));
}

// With no row dimensions there are no label columns and no corner. The filler column adds a last
// column that stays empty in every row.
TEST(GridExport, OnlyColumnDimensionsStartAtColumnZeroWithoutCorner) {
    GridView v({dgNone, dgCol, dgNone, dgNone});
    ASSERT_EQ(v.grid.FillerCol(), 1);
    auto s = v.grid.CreateExportStructure();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ColCount, v.grid.ColCount());
    EXPECT_EQ(s->LabelCols, 0);
    // The first column label sits in (0, 0); the last column stays empty.
    EXPECT_EQ(s->GetCell(0, 0).Kind, ekLabel);
    EXPECT_EQ(s->GetCell(0, 0).Label->GetCaption(), QStringLiteral("blue"));
    EXPECT_EQ(s->GetCell(0, 4).Kind, ekValue);
    for (int row = 0; row < s->RowCount; ++row)
        EXPECT_EQ(s->GetCell(s->ColCount - 1, row).Kind, ekNothing) << row;
    const QStringList lines = Html(*s);
    // With no corner, no line closes on &nbsp;, and the first written cell carries no span
    // attribute.
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("&nbsp;</td>")));
    EXPECT_EQ(lines.value(2), QStringLiteral("  <td>"));
}

TEST(GridExport, EmptyCellsMarkupAndTheCellEvent) {
    // Months on rows, colours on columns: month 1 has nothing green.
    GridView v({dgNone, dgCol, dgRow, dgNone});
    // The hook still receives "&nbsp;" as the value of the empty cell checked below.
    v.grid.SetFormatNulls(true);
    auto s = v.grid.CreateExportStructure();
    ASSERT_TRUE(s);
    const int r = v.grid.R(), c = v.grid.C();
    EXPECT_TRUE(s->GetCell(r + 1, c + 3).IsEmpty);
    int events = 0;
    // The hook may change the value and add text: extra goes inside the td tag, begin follows it
    // on the same line, and end precedes the closing td.
    const QStringList lines = Html(*s, QStringLiteral("border=1"),
                                   [&](QString& value, TExportNode* node, QString& extra, QString& begin, QString& end) {
                                       ++events;
                                       if (node == &s->GetCell(r + 1, c + 3)) {
                                           EXPECT_EQ(value, QStringLiteral("&nbsp;"));
                                           extra = QStringLiteral("class=\"e\"");
                                           begin = QStringLiteral("<b>");
                                           end = QStringLiteral("</b>");
                                       }
                                   });
    // The tag line with class e is followed by the value line, and then by the end text joined to
    // the closing tag.
    const int at = int(lines.indexOf(QStringLiteral("  <td class=\"e\"><b>")));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], QStringLiteral("    &nbsp;"));
    EXPECT_EQ(lines[at + 2], QStringLiteral("  </b></td>"));
    // Once per written cell other than the corner.
    int written = 0;
    // Cells of kind ekNothing, both the corner and the cells under spans, are not written, so they
    // raise no hook call.
    for (int row = 0; row < s->RowCount; ++row)
        for (int col = 0; col < s->ColCount; ++col)
            written += s->GetCell(col, row).Kind != ekNothing;
    EXPECT_EQ(events, written);
}

// Builds a cube from string keys that contain markup characters, and notifies the grid through a
// hand-made client instead of GridView.
TEST(GridExport, MemberCaptionsAreEscapedAsHtmlText) {
    auto ds = MakeDataSet({{"K", dataset::ftString}, {"V", dataset::ftFloat}},
                          {{"a<b>&c", 1.0}, {"<script>x</script>", 2.0}});
    THierCube cube;
    Build(cube, *ds, {"K"}, {"V"});
    // The client's grid pointer is filled in only after the grid exists, because the grid needs
    // the view and the view needs the client. The null check skips any updates that arrive before
    // that.
    struct Client : TGridInfoClient {
        TInternalGrid* grid = nullptr;
        void GridInfoUpdated(TGridInfo*, int kind) override {
            if (grid)
                grid->ModelUpdated(kind);
        }
    } client;
    TGridInfo view(&client);
    TInternalGrid grid(&view);
    client.grid = &grid;
    view.SetCube(&cube);
    grid.SetCube(&cube);
    auto s = grid.CreateExportStructure();
    ASSERT_TRUE(s);
    const QString html = Html(*s).join('\n');
    // Each caption has &, < and > replaced by entities, so no raw script tag reaches the output.
    EXPECT_TRUE(html.contains(QStringLiteral("    a&lt;b&gt;&amp;c")));
    EXPECT_TRUE(html.contains(QStringLiteral("    &lt;script&gt;x&lt;/script&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

TEST(GridExport, FailedWritesRaise) {
    GridView v({dgRow, dgNone, dgNone, dgNone});
    auto s = v.grid.CreateExportStructure();
    // WriteHTMLTable turns a failed write on the unopened buffer into std::runtime_error rather
    // than returning partial output.
    QBuffer closed;  // not open: every write fails
    EXPECT_THROW(WriteHTMLTable(*s, closed, QString(), {}), std::runtime_error);
}

TEST(GridExport, ExcelBorderWeights) {
    TExportOptions o;
    EXPECT_EQ(o.GetExcelBorderWeight(), 2);  // bwThin by default
    // Each border weight maps to its own Excel constant. Medium is the only negative one, so the
    // values are not ordered like the weights.
    const std::pair<TExcelBordersWeight, int> cases[] = {
        {bwHairline, 1}, {bwMedium, -4138}, {bwThick, 4}, {bwThin, 2}};
    for (auto [weight, constant] : cases) {
        o.BordersWeight = weight;
        EXPECT_EQ(o.GetExcelBorderWeight(), constant);
    }
    // The default data font is Arial at 10 points, and DataColor starts as an invalid colour,
    // meaning none is set.
    EXPECT_EQ(o.DataFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(o.DataFont.pointSize(), 10);
    EXPECT_FALSE(o.DataColor.isValid());
}
