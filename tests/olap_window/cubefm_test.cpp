// The cube window over a small SQL object: opening a definition, its
// failures, cube files, the panels, the cell explanation, the window list
// and the two exports (the workbook read back by xlrd).
#include "support/deadline.h"
#include "olap/window/cubefm.h"

#include "cubewindowfixture.h"

#include "data/datamd.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/sqlobject.h"
#include "olap/chart/hiercubechart.h"
#include "olap/engine/labelnodes.h"
#include "platform/ini/inifile.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/internalgrid.h"
#include "olap/window/cubeexport.h"
#include "olap/window/cubeexportfm.h"
#include "olap/window/cubeexpfm.h"
#include "olap/window/cubewindow.h"
#include "olap/designer/cubedesignhandlers.h"
#include "reports/xls/xlstypes.h"
#include "reports/xls/xlsreaders.h"
#include "reports/xls/xlswriter.h"
#include "script/engine/rtl_datetime.h"
#include "platform/os/process.h"
#include "support/devicefiles.h"
#include "support/fakeopener.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

using Objects = cubewindowtest::SalesObjects;
using cubewindowtest::SalesDefinition;

// Forwards to SalesDefinition: the defaults give the definition most tests open, while the failure
// test passes an unknown main object or an isMain of 0 to break it.
QString definitionText(const QString& mainObject = QStringLiteral("SALES"), int isMain = 1) {
    return SalesDefinition(mainObject, isMain);
}

// Members are built in declaration order: the sales objects, the box recorder and its scope all
// exist before fm is created and opened. The destructor body deletes fm before any of them are
// destroyed in reverse order, so the window never outlives what it reads.
struct Window {
    Objects objects;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    std::vector<QString> opened;
    // Taken before the constructor body replaces the opener, and put back by the destructor, so
    // later tests and the opener test below get the program's own opener again.
    std::function<void(const QString&)> previousOpener = OpenExportedFile();
    // Held by a raw pointer and deleted by hand in the destructor, so the window goes first,
    // before the objects and the message-box scope it may still use.
    TCubeFm* fm = new TCubeFm;
    Window() {
        // Switched off before OpenCube builds the cube, so the build runs without progress
        // display.
        fm->HierCube1.Options.ShowProgressBar = false;
        // The second line carries markup characters: the HTML export is expected to escape them
        // and the workbook to keep them verbatim in row 2 (0-based).
        fm->TitleLines = QStringList{QStringLiteral("Первая строка"), QStringLiteral("Вторая <строка>")};
        // The arguments surface elsewhere: 7 ends the footer as " template=7", 3 gives the title
        // "Куб OLAP (3) - …" and the object name "CubeFm3", and the caption ends the title and
        // heads the workbook.
        fm->OpenCube(7, QStringLiteral("Продажи по регионам"), 3, false, definitionText());
        // Installed only after opening, so only exports reach it; a test reads `opened` to see
        // whether an export asked for its file to be opened.
        OpenExportedFile() = [this](const QString& path) { opened.push_back(path); };
    }
    ~Window() {
        delete fm;
        OpenExportedFile() = previousOpener;
    }
};

// Runs the xlsexportdump.py helper through test::xlrdDump; problem receives the failure text and
// stays empty on success, so callers check it before trusting the returned dump.
QJsonObject xlrdDump(const QString& file, QString& problem) {
    return test::xlrdDump(QStringLiteral("xlsexportdump.py"), file, problem);
}

// The text or number at a 0-based cell of the first sheet; null when blank.
QJsonArray cellAt(const QJsonObject& dump, int row, int col) {
    // Each dump cell is an array, as the tests read it: [0] row, [1] column, [2] type ("n" for a
    // number), [3] value, [4] number format, [5] index into the dump's "xfs". The first cell
    // matching both coordinates is returned.
    for (const QJsonValue& v : dump[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        if (c[0].toInt() == row && c[1].toInt() == col)
            return c;
    }
    // An empty array when no cell sits at that position, so the callers' comparisons fail on a
    // blank cell instead of matching it.
    return {};
}

// The first sheet of the workbook exported with the first fact's heading
// named so, over its two columns (sum and share of the row), as xlrd reads
// it, and the heading's row (-1 when missing).
struct HeadingSheet {
    // The first sheet object of the dump, holding "cells", "merged" and "heights" as the tests
    // read them.
    QJsonObject sheet;
    // Set from the scan of the sheet's cells; it stays -1 when no cell's text equals the heading.
    int row = -1;
};

// Uses its own Window, so every call starts from a freshly opened cube. The fact is renamed and
// its percent-by-row sub-function is made visible, which gives the heading two columns to span.
// The export runs with opening on, so the fixture only records the path. The dump is read before
// the temporary directory goes away.
HeadingSheet ExportWithFactHeading(const QString& name) {
    Window w;
    TSummaryInfo* sales = w.fm->Grid->GridInfo()->SummarySettings().GetItem(0);
    sales->SetDisplayName(name);
    sales->Function(FunctionSum).SubFunction(SubFunctionPercentByRow).Visible = true;
    // Applies the changed summary settings to the view before the export reads them.
    w.fm->Grid->GridInfo()->SummariesChanged(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heading.xls"));
    w.fm->ExportToExcel(path, true);
    QString problem;
    const QJsonObject dump = xlrdDump(path, problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    HeadingSheet out{dump[QStringLiteral("sheets")].toArray()[0].toObject()};
    // Scans every cell; if several cells carry the name, the last one scanned sets the row.
    for (const QJsonValue& v : out.sheet[QStringLiteral("cells")].toArray())
        if (v.toArray()[3].toString() == name)
            out.row = v.toArray()[0].toInt();
    return out;
}

}  // namespace

// The cube stays active with no data set attached, so what it shows no longer depends on the SQL
// object's data set.
TEST(CubeWindow, OpensADefinitionAndLetsGoOfTheSqlObject) {
    Window w;
    EXPECT_TRUE(w.fm->HierCube1.Active());
    EXPECT_EQ(w.fm->HierCube1.DataSet(), nullptr);
    // The title joins the window number from OpenCube with the caption.
    EXPECT_EQ(w.fm->windowTitle(), QStringLiteral("Куб OLAP (3) - Продажи по регионам"));
    EXPECT_EQ(w.fm->objectName(), QStringLiteral("CubeFm3"));
    EXPECT_TRUE(w.fm->FooterLine().endsWith(QStringLiteral(" template=7")));
    EXPECT_TRUE(w.fm->SaveToFileA->isEnabled());
    EXPECT_TRUE(w.fm->ExportExcellA->isEnabled());
    // Closing the cube disables what needs it.
    w.fm->CloseCubeA->trigger();
    EXPECT_FALSE(w.fm->ExportHTMLA->isEnabled());
    // Loading a cube file still works with no cube open, while exports that need one are switched
    // off.
    EXPECT_TRUE(w.fm->LoadFromFileA->isEnabled());
}

// Two ways a definition loses its main source: a main object name no SQL object answers to, whose
// message names the source, and an isMain of 0, whose message names none.
TEST(CubeWindow, DefinitionFailuresNameTheMainSource) {
    Objects objects;
    struct Case {
        QString text;
        QString message;
    } cases[] = {
        {definitionText(QStringLiteral("NO_SUCH")), QStringLiteral("Основной источник данных не найден: DATASET_1")},
        {definitionText(QStringLiteral("SALES"), 0), QStringLiteral("Основной источник данных не найден.")},
    };
    for (const Case& c : cases) {
        // Only the definition is set; every other request field keeps its default.
        TCubeWindowRequest request;
        request.Definition = c.text;
        try {
            OpenCubeWindow(request);
            // Reached only when OpenCubeWindow returned instead of throwing.
            ADD_FAILURE() << "no failure for " << c.message.toStdString();
        } catch (const std::exception& e) {
            // The exception text is read as UTF-8 to compare it with the Russian message.
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
    }
}

// A loaded cube file replaces what came from the definition: the title names the file, the title
// lines are cleared and the footer's template becomes -1.
TEST(CubeWindow, CubeFileReplacesTitleAndTemplate) {
    Window w;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.hc"));
    // Saved while the cube is active and closed before loading, so Active() afterwards shows that
    // the file itself reopened the cube.
    w.fm->SaveCubeFile(path);
    w.fm->CloseCubeA->trigger();
    w.fm->LoadCubeFile(path);
    EXPECT_TRUE(w.fm->HierCube1.Active());
    EXPECT_EQ(w.fm->windowTitle(), QStringLiteral("Куб OLAP (3) - Файл: ") + path);
    EXPECT_TRUE(w.fm->TitleLines.isEmpty());
    EXPECT_TRUE(w.fm->FooterLine().endsWith(QStringLiteral(" template=-1")));
    // The information window's text starts with the file line and ends with the footer line.
    const QStringList info = w.fm->InfoWindow->Memo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(info.first(), QStringLiteral("Файл: ") + path);
    EXPECT_EQ(info.last(), w.fm->FooterLine());
}

TEST(CubeWindow, GridAndChartNeverBothHidden) {
    Window w;
    // Shown first: isVisible() is false for every child of a window that was never shown, which
    // would make the checks meaningless.
    w.fm->show();
    // Hides the chart panel, Panel2, and unchecks its action.
    w.fm->ShowHideChartA->trigger();
    EXPECT_FALSE(w.fm->Panel2->isVisible());
    EXPECT_FALSE(w.fm->ShowHideChartA->isChecked());
    w.fm->ShowHideCubeA->trigger();  // the chart is hidden: nothing happens
    EXPECT_TRUE(w.fm->Grid->isVisible());
    EXPECT_TRUE(w.fm->ShowHideCubeA->isChecked());
    // Brings the chart back, so the grid can now be hidden.
    w.fm->ShowHideChartA->trigger();
    // Triggered before the grid is hidden, so the explanation window's visibility is tracked along
    // with the grid's in the steps below.
    w.fm->ViewA->trigger();
    w.fm->ShowHideCubeA->trigger();  // hides the grid and the explanation with it
    EXPECT_FALSE(w.fm->Grid->isVisible());
    EXPECT_FALSE(w.fm->ExplanationWindow->isVisible());
    w.fm->ShowHideChartA->trigger();  // the grid is hidden: nothing happens
    EXPECT_TRUE(w.fm->Panel2->isVisible());
    w.fm->ShowHideCubeA->trigger();
    EXPECT_TRUE(w.fm->Grid->isVisible());
    EXPECT_TRUE(w.fm->ExplanationWindow->isVisible());
}

// ExplainCell answers with an empty list for coordinates outside the data area, so the scan over
// the first 8×8 grid cells stops at the first data cell.
TEST(CubeWindow, ExplainsTheDataCellAndKeepsUnchangedLines) {
    Window w;
    TGridInfo* view = w.fm->Grid->GridInfo();
    ASSERT_TRUE(view && view->IsActive());
    // The first data cell of the grid: its grid coordinates come from the
    // data origin.
    int col = 0, row = 0;
    QStringList lines;
    for (row = 0; row < 8 && lines.isEmpty(); ++row)
        for (col = 0; col < 8 && lines.isEmpty(); ++col)
            lines = w.fm->ExplainCell(col, row);
    ASSERT_FALSE(lines.isEmpty());
    // The active dimensions, the one with more members first.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Товар: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Регион: "))) << lines[1].toStdString();
    // A single-space line separates the dimension lines from the fact lines.
    EXPECT_EQ(lines[2], QStringLiteral(" "));
    EXPECT_EQ(lines[3], QStringLiteral("Факт   : Продажи"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Функция: ")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Формула: ")));
    // Coordinates off the grid give no lines at all.
    EXPECT_EQ(w.fm->ExplainCell(-1, -1), QStringList());

    TCubeExpFm& exp = *w.fm->ExplanationWindow;
    // After a three-line list, a two-line one with a changed second line leaves exactly those two
    // lines; a longer list then adds its extra line. Lines() always ends equal to the last list
    // given.
    exp.UpdateLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    exp.UpdateLines({QStringLiteral("a"), QStringLiteral("x")});
    EXPECT_EQ(exp.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("x")}));
    exp.UpdateLines({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(exp.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(CubeWindow, WindowListOnceAndOnlyForThePreview) {
    Window w;
    // Disabled at first because CanAddToWindowList starts false.
    EXPECT_FALSE(w.fm->AddToWindowListA->isEnabled());
    w.fm->CanAddToWindowList = true;
    // Needed after changing the flag: the action's state is refreshed only here.
    w.fm->UpdateActions();
    EXPECT_TRUE(w.fm->AddToWindowListA->isEnabled());
    w.fm->AddToWindowList();
    EXPECT_TRUE(w.fm->InWindowList);
    EXPECT_FALSE(w.fm->AddToWindowListA->isEnabled());
    // A second call made directly, bypassing the disabled action, is refused with one box; the
    // message uses \r as its line break.
    w.fm->AddToWindowList();
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].request.text,
              QStringLiteral("Куб OLAP уже добавлен в список окон\rи не может быть добавлен повторно."));
}

// One dialog is reused across several exec() runs, so it keeps a path per export kind between
// them; HTML is the kind it starts with, as its title shows.
TEST(CubeExportDialog, RemembersAPathPerKindAndTheCheckBox) {
    TCubeExportFm d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Экспорт в HTML"));
    // SetExportKind switches the title and the remembered path; the zero-delay timer fires once
    // exec() has started its event loop, fills the fields and ends the dialog.
    auto run = [&d](bool html, const QString& typed, bool check, bool ok) {
        d.SetExportKind(html);
        QTimer::singleShot(0, &d, [&d, typed, check, ok] {
            // A null string leaves the edit alone, so the field shows whatever the dialog
            // remembered for that kind.
            if (!typed.isNull())
                d.Edit1->setText(typed);
            d.CheckBox1->setChecked(check);
            ok ? d.accept() : d.reject();
        });
        d.exec();
    };
    run(true, QStringLiteral("/tmp/a.html"), false, true);
    run(false, QStringLiteral("/tmp/b.xls"), false, true);
    // HTML again without typing: the field comes back as the accepted a.html, not the b.xls typed
    // for the other kind.
    run(true, QString(), false, true);
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("/tmp/a.html"));
    EXPECT_FALSE(d.CheckBox1->isChecked());
    // Rejected, so cancelled.xls is not remembered: the next Excel run shows the earlier b.xls.
    run(false, QStringLiteral("/tmp/cancelled.xls"), false, false);
    run(false, QString(), false, true);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Экспорт в MS Excel"));
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("/tmp/b.xls"));
}

TEST(CubeExports, ExcelWorkbookReadBack) {
    Window w;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cube.xls"));
    // With opening off, a box reports the finished export instead of the file being opened.
    w.fm->ExportToExcel(path, false);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].request.text, QStringLiteral("Экспорт завершен. Результат \r\n") + path);
    QString problem;
    const QJsonObject dump = xlrdDump(path, problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Rows 0 to 3 (0-based) hold the caption, the two title lines and the footer; the grid begins
    // in row 4.
    EXPECT_EQ(cellAt(dump, 0, 0)[3].toString(), QStringLiteral("Продажи по регионам"));
    EXPECT_EQ(cellAt(dump, 1, 0)[3].toString(), QStringLiteral("Первая строка"));
    EXPECT_EQ(cellAt(dump, 2, 0)[3].toString(), QStringLiteral("Вторая <строка>"));
    EXPECT_EQ(cellAt(dump, 3, 0)[3].toString(), w.fm->FooterLine());
    const QJsonArray xfs = dump[QStringLiteral("xfs")].toArray();
    // Column [5] indexes "xfs": the caption's style is bold at size 14, while the footer's is size
    // 8.
    const QJsonObject head = xfs[cellAt(dump, 0, 0)[5].toInt()].toObject();
    EXPECT_TRUE(head[QStringLiteral("bold")].toBool());
    EXPECT_EQ(head[QStringLiteral("size")].toDouble(), 14);
    EXPECT_EQ(xfs[cellAt(dump, 3, 0)[5].toInt()].toObject()[QStringLiteral("size")].toDouble(), 8);

    // The grid from row 5 (0-based 4): the grand total of all amounts is a
    // number formatted as the fact's sub-function says, and the column
    // dimension's members head the data columns.
    std::unique_ptr<TGridExportStructure> s = w.fm->Grid->CreateExportStructure();
    ASSERT_TRUE(s);
    double biggest = 0;
    QStringList texts;
    for (const QJsonValue& v : dump[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        if (c[0].toInt() < 4)
            continue;
        // Type "n" marks a number; every other cell is gathered as text.
        if (c[2].toString() == QStringLiteral("n")) {
            biggest = std::max(biggest, c[3].toDouble());
            EXPECT_EQ(c[4].toString(), QStringLiteral("0.00"));
        } else {
            texts << c[3].toString();
        }
    }
    // The largest number in the grid is the grand total over all the sales amounts.
    EXPECT_DOUBLE_EQ(biggest, 210.0);
    for (const char* member : {"Хлеб", "Молоко", "Сыр", "Север", "Юг"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(member))) << member;
    // Every span of the structure is one merged range.
    int spans = 0;
    for (int i = 0; i < s->RowCount; ++i)
        for (int j = 0; j < s->ColCount; ++j)
            spans += s->GetCell(j, i).ColSpan > 1 || s->GetCell(j, i).RowSpan > 1;
    EXPECT_EQ(int(dump[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("merged")].toArray().size()),
              spans);
    // The export options keep what the Excel export set.
    EXPECT_TRUE(w.fm->Grid->ExportOptions()->DrawBorders);
    // The export left borders on and grey label fills in the grid's export options.
    EXPECT_EQ(w.fm->Grid->ExportOptions()->LabelColor, QColor(0xC0, 0xC0, 0xC0));
}

// Members written with more digits than a spreadsheet number keeps (account
// numbers, long codes) stay text with every digit, as in the report export;
// the amounts stay numbers.
TEST(CubeExports, LongDigitMembersKeepTheirDigits) {
    data::TDataMd md;
    // Creates a client data set object named ACCOUNTS and returns its handle, through which its
    // data set is reached.
    const int h = data::CreateSQL(0, data::oClientDataSet, "ACCOUNTS", false);
    dataset::TDataSet& ds = data::SQLObjectOf(h).DataSet;
    // Both long-digit fields are strings, so the digits reach the cube as text.
    ds.fieldDefs().add("ACCOUNT", dataset::ftString, 25);
    ds.fieldDefs().add("CODE", dataset::ftString, 20);
    ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
    // Rows are loaded as QVariant arrays in field order: 0 ACCOUNT, 1 CODE, 2 AMOUNT.
    ds.beginLoad();
    const struct {
        const char* account;
        const char* code;
        double amount;
    } rows[] = {{"40702810900000012345", "9007199254740993", 1.5}, {"40702810900000012346", "9007199254740995", 2}};
    for (const auto& r : rows) {
        QVariant* cells = ds.appendLoadRow();
        cells[0] = QString::fromUtf8(r.account);
        cells[1] = QString::fromUtf8(r.code);
        cells[2] = r.amount;
    }
    ds.endLoad();
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    TCubeFm* fm = new TCubeFm;
    fm->HierCube1.Options.ShowProgressBar = false;
    // No Window fixture here: the accounts definition opens as window 4 with template 8, so every
    // setup step is done by hand.
    fm->OpenCube(8, QStringLiteral("Счета"), 4, false, cubewindowtest::AccountsDefinition());
    // std::exchange installs a do-nothing opener and returns the one it replaced, which is
    // restored right after the export.
    const std::function<void(const QString&)> previousOpener = std::exchange(OpenExportedFile(), [](const QString&) {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accounts.xls"));
    fm->ExportToExcel(path, true);
    OpenExportedFile() = previousOpener;
    // Deleted before the dump is read; the file is already written by then.
    delete fm;
    QString problem;
    const QJsonObject dump = xlrdDump(path, problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    QStringList texts;
    QList<double> numbers;
    for (const QJsonValue& v : dump[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        if (c[2].toString() == QStringLiteral("n"))
            numbers << c[3].toDouble();
        else
            texts << c[3].toString();
    }
    for (const char* member : {"40702810900000012345", "40702810900000012346", "9007199254740993", "9007199254740995"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(member))) << member << " in " << texts.join('|').toStdString();
    EXPECT_TRUE(numbers.contains(1.5));
    EXPECT_TRUE(numbers.contains(3.5)); // the grand total
    // Any member turned into a number would be 1e15 or more, far above the small amounts.
    for (double n : numbers)
        EXPECT_LT(n, 1e15) << "a member became a number";
}

// The layout traced: the caption is row 0, title lines take rows 1 to titles, the footer sits at
// titles+1 and the grid at titles+2. With no titles the footer is row 1 and the grid row 2; with
// three they are rows 4 and 5.
TEST(CubeExports, HeadingRowsMoveTheGrid) {
    Window w;
    QTemporaryDir dir;
    for (int titles : {0, 3}) {
        w.fm->TitleLines.clear();
        for (int i = 0; i < titles; ++i)
            w.fm->TitleLines << QStringLiteral("t%1").arg(i);
        const QString path = dir.filePath(QStringLiteral("t%1.xls").arg(titles));
        w.fm->ExportToExcel(path, true);
        QString problem;
        const QJsonObject dump = xlrdDump(path, problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(cellAt(dump, titles + 1, 0)[3].toString(), w.fm->FooterLine());
        // Nothing between the footer and the grid's first row.
        int firstGridRow = 1 << 30;
        for (const QJsonValue& v :
             dump[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toArray())
            if (v.toArray()[0].toInt() > titles + 1)
                firstGridRow = std::min(firstGridRow, v.toArray()[0].toInt());
        EXPECT_EQ(firstGridRow, titles + 2);
    }
    // Both exports ran with opening on: each path went to the opener and no completion box
    // appeared, unlike the export with opening off.
    EXPECT_EQ(w.opened.size(), 2u);  // opened, no box
    EXPECT_TRUE(w.boxes.shown.empty());
}

// WriteGridToSheet returns whether the grid fits when placed at (col, row). A start of
// kExcelMaxCols − ColCount fits exactly and one further column does not; rows work the same way
// against kExcelMaxRows. A grid that does not fit writes no ranges and shows one box.
TEST(CubeExports, SheetLimitsCountFromTheStartCell) {
    Window w;
    std::unique_ptr<TGridExportStructure> s = w.fm->Grid->CreateExportStructure();
    ASSERT_TRUE(s);
    struct Case {
        int col, row;
        bool fits;
        const char* message;
    } cases[] = {
        {kExcelMaxCols - s->ColCount, 3, true, nullptr},
        {kExcelMaxCols - s->ColCount + 1, 3, false,
         "Количество колонок больше максимального количества столбцов в MS Excel!"},
        {1, kExcelMaxRows - s->RowCount, true, nullptr},
        {1, kExcelMaxRows - s->RowCount + 1, false,
         "Количество строк больше максимального количества строк в MS Excel!"},
    };
    for (const Case& c : cases) {
        // Cleared so each case counts only its own box.
        w.boxes.shown.clear();
        // A fresh workbook per case, so RangeCount() counts only that case's write.
        reports::xls::TXLSWorkbook book;
        reports::xls::TXLSWorksheet& sheet = book.AddSheet();
        EXPECT_EQ(WriteGridToSheet(*w.fm->Grid, sheet, c.col, c.row), c.fits);
        if (c.fits) {
            EXPECT_TRUE(w.boxes.shown.empty());
            EXPECT_GT(sheet.RangeCount(), 0);
        } else {
            ASSERT_EQ(w.boxes.shown.size(), 1u);
            EXPECT_EQ(w.boxes.shown[0].request.text, QString::fromUtf8(c.message));
            EXPECT_EQ(sheet.RangeCount(), 0);
        }
    }
}

TEST(CubeExports, HtmlPage) {
    Window w;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cube.html"));
    w.fm->ExportToHTML(path, true);
    // Opening on: the only trace of opening is the recorded path.
    ASSERT_EQ(w.opened, std::vector<QString>{path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Read as Latin-1 to match the ASCII markup; the Cyrillic text is checked on the raw bytes
    // instead.
    const QString html = QString::fromLatin1(bytes);
    EXPECT_TRUE(bytes.startsWith("<HTML><head><TITLE> ")) << bytes.left(80).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("CONTENT=\"Windows, 1251\"")));
    // Texts are Windows-1251 bytes; the title line's markup is escaped.
    EXPECT_TRUE(bytes.contains(QByteArray("<H2> ") + QByteArray("\xc2\xf2\xee\xf0\xe0\xff &lt;") ));
    EXPECT_TRUE(html.contains(QStringLiteral("<TABLE border=\"0\" cellpadding=\"5\" cellspacing=\"1\" bgcolor=\"#3366CC\""),
                              Qt::CaseInsensitive));
    // Data cells are white and right-aligned, while labels below are grey and centred.
    EXPECT_TRUE(html.contains(QStringLiteral("bgcolor=\"#FFFFFF\" align=\"right\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("bgcolor=\"#CCCCCC\" align=\"center\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral(" </H4> </BODY></HTML>")));
    // The footer is written escaped inside the closing H4, matching the HTML escape of
    // FooterLine().
    EXPECT_TRUE(html.contains(QStringLiteral("<H4>  ") + w.fm->FooterLine().toHtmlEscaped() + QStringLiteral(" </H4>")));
}

// Both exports, opened after: the file goes to the desktop's opener; where
// no program opens such files (xdg-open: "no method available"), a box says
// the file was written and why it could not be opened.
TEST(CubeExports, AnExportTheOpenerCannotOpenIsToldInABox) {
    Window w;
    // The fixture's recording opener is dropped, so the exports go through the real opening path.
    OpenExportedFile() = w.previousOpener; // the program's own opener
    // Records each path it is given; the 3 it is built with comes back in the box as xdg-open's
    // status.
    test::FakeOpener opener(3);
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("куб.html")), book = dir.filePath(QStringLiteral("куб.xls"));
    w.fm->ExportToHTML(page, true);
    w.fm->ExportToExcel(book, true);
    // Openers run as separate processes: wait until none is running, then process events so their
    // results reach the window before the boxes are read.
    EXPECT_TRUE(QTest::qWaitFor([] { return os::OpenersRunning() == 0; }, tamsel::test::kDeadlineMs));
    QCoreApplication::processEvents();
    // Both paths, in export order, each followed by a newline.
    EXPECT_EQ(opener.Opened(), page + QLatin1Char('\n') + book + QLatin1Char('\n'));
    QStringList texts;
    for (const auto& shown : w.boxes.shown)
        texts << shown.request.text;
    const QString reason = QStringLiteral("Открыть его не удалось: нет программы, открывающей файлы такого типа (xdg-open: 3)");
    // One box per export, in the same order: the written path, a carriage return, then the reason.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Файл записан: ") + page + QChar(13) + reason,
                                  QStringLiteral("Файл записан: ") + book + QChar(13) + reason}));
}

// Characters the page's code page lacks are character references in the
// title, the headings and the footer, as they are in the table.
TEST(CubeExports, HtmlPageWritesWhatItsCodePageLacksAsReferences) {
    Window w;
    // The login state is shared by every test, so the user name is saved and put back right after
    // the export.
    const QString user = data::LoginState().UserName;
    data::LoginState().UserName = QStringLiteral("Пётр 色");
    // The cube name feeds both the page title and the H1 heading.
    w.fm->CubeName = QStringLiteral("🚀 Ракета");
    w.fm->TitleLines = QStringList{QStringLiteral("Итог ✓ <б>")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cube.html"));
    w.fm->ExportToHTML(path, true);
    data::LoginState().UserName = user;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray rocket = "&#128640; \xd0\xe0\xea\xe5\xf2\xe0";  // 🚀 Ракета
    EXPECT_TRUE(bytes.contains("<TITLE> " + rocket + " </TITLE>")) << bytes.left(200).toStdString();
    EXPECT_TRUE(bytes.contains("<H1> " + rocket + " </H1>"));
    EXPECT_TRUE(bytes.contains("<H2> \xc8\xf2\xee\xe3 &#10003; &lt;\xe1&gt; </H2>"));  // Итог ✓ <б>
    EXPECT_TRUE(bytes.contains(" user=\xcf\xb8\xf2\xf0 &#33394; comp="));                // Пётр 色
    // No character was replaced by a question mark.
    EXPECT_FALSE(bytes.contains("??"));
}

// An export onto a file that takes nothing fails with the file's name and
// the reason, says nothing of success and opens nothing; the device stays.
TEST(CubeExports, ExportsTheSystemRefusesFailWithTheReason) {
    Window w;
    QTemporaryDir dir;
    // A device path that refuses writes with an out-of-space error.
    const QString full = test::fullDevice(dir.path());
    const struct {
        std::function<void()> exportTo;
        QString message;
    } cases[] = {
        {[&] { w.fm->ExportToExcel(full, true); }, "Не удалось записать " + full + ": На диске не осталось места"},
        {[&] { w.fm->ExportToHTML(full, true); }, "Не удалось записать файл " + full + ": На диске не осталось места"},
    };
    for (const auto& c : cases) {
        try {
            c.exportTo();
            ADD_FAILURE() << "no error: " << c.message.toStdString();
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
    }
    // A failed export shows no box and opens nothing.
    EXPECT_TRUE(w.boxes.shown.empty());
    EXPECT_TRUE(w.opened.empty());
    // The path is still a character device afterwards: the export did not replace it with a
    // regular file.
    EXPECT_TRUE(test::isCharDevice(full));
}

// The information window and both exports' footers write the build time
// in the program's date format, whatever the machine's locale says.
TEST(CubeExports, FooterDatesAreTheProgramsWhateverTheLocale) {
    // The locale and the program's date format are saved here and restored at the end, since both
    // are shared by every test.
    const QLocale savedLocale;
    const QString savedFormat = engine::rtl::dateFormat();
    // A US English default locale shows that the footer ignores the machine locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Window w;
    // A fixed build time, so the expected footer can be spelled out in full.
    w.fm->BuildTime = QDateTime(QDate(2026, 12, 14), QTime(2, 0, 10));
    QTemporaryDir dir;
    for (const char* format : {"dd.MM.yyyy", "yyyy-MM-dd"}) {
        ASSERT_TRUE(engine::rtl::setDateFormat(QString::fromLatin1(format)));
        // The date part follows the program's format and the time is always HH:mm:ss.
        const QString when = QDate(2026, 12, 14).toString(QString::fromLatin1(format)) + QStringLiteral(" 02:00:10");
        const QString footer = when + QStringLiteral(" user=") + data::GetSysUser() + QStringLiteral(" comp=") +
                               data::GetSysComputerName() + QStringLiteral(" template=7");
        EXPECT_EQ(w.fm->FooterLine(), footer);
        // Hidden first, so triggering the action shows the window again with text written in the
        // current format.
        w.fm->InfoWindow->hide();
        w.fm->ShowInformationA->trigger();
        EXPECT_EQ(w.fm->InfoWindow->Memo->toPlainText().split(QLatin1Char('\n')).last(), footer);

        const QString html = dir.filePath(QStringLiteral("cube.html"));
        w.fm->ExportToHTML(html, false);
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains((QStringLiteral("<H4>  ") + footer + QStringLiteral(" </H4>")).toLatin1()))
            << format;
        const QString xls = dir.filePath(QStringLiteral("cube.xls"));
        w.fm->ExportToExcel(xls, false);
        QString problem;
        const QJsonObject dump = xlrdDump(xls, problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        // Row 3 again: the fixture's two title lines put the footer there.
        EXPECT_EQ(cellAt(dump, 3, 0)[3].toString(), footer) << format;
    }
    w.fm->InfoWindow->hide();
    engine::rtl::setDateFormat(savedFormat);
    QLocale::setDefault(savedLocale);
}

TEST(CubeExports, InactiveCubeIsRefused) {
    Window w;
    w.fm->CloseCubeA->trigger();
    QTemporaryDir dir;
    for (bool html : {false, true}) {
        try {
            html ? w.fm->ExportToHTML(dir.filePath(QStringLiteral("x.html")), false)
                 : w.fm->ExportToExcel(dir.filePath(QStringLiteral("x.xls")), false);
            // Only the Excel export has to throw; the HTML export may also return quietly, but if
            // it throws the message must match.
            if (!html)
                ADD_FAILURE() << "exported an inactive cube";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Куб не активен!"));
        }
    }
}

TEST(CubeWindow, LookFromTheDefinitionOrABorrowedTemplate) {
    Window w;
    // Own section: red background, default data colour, bold italic labels.
    const QString own = QStringLiteral(
        "[CUBE_VISUAL]\nBackgroundColorCb=0\nBackgroundColorPanel=255\nDataColorCb=1\n"
        "LabelFontCb=0\nLabelFontPanel_NAME=Arial\nLabelFontPanel_HEIGHT=-15\n"
        "LabelFontPanel_STYLE=fsBold,fsItalic,fsWhatever\nrbNormal=0\nrbXP=1\n");
    ini::IniFile a;
    a.setText(own);
    w.fm->ReadVisualSettings(a);
    TVisualSettings& vs = w.fm->Grid->VisualSettings();
    // The packed panel value 255 reads as pure red.
    EXPECT_EQ(vs.BackgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(vs.DataColor(), QColor(255, 255, 255));
    EXPECT_EQ(vs.LabelFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(vs.LabelFont().pixelSize(), 15);
    EXPECT_TRUE(vs.LabelFont().bold() && vs.LabelFont().italic());
    EXPECT_EQ(vs.VisualStyle(), vsXP);

    // A borrowed template's section wins over the own one.
    std::vector<int> asked;
    // Records every template id asked for; only id 12 has a visual section, whose 65280 reads as
    // pure green.
    w.fm->GetCubeDefinition = [&asked](int id) {
        asked.push_back(id);
        return id == 12 ? QStringLiteral("[CUBE_VISUAL]\nBackgroundColorPanel=65280\n") : QStringLiteral("--NONE--");
    };
    ini::IniFile b;
    // TEMPLATEUSE=1 with TEMPLATENAME=12 makes the window fetch template 12, exactly once, and its
    // colour beats this section's own BackgroundColorPanel.
    b.setText(QStringLiteral("[CUBE_VISUAL]\nTEMPLATEUSE=1\nTEMPLATENAME=12\nBackgroundColorPanel=16711680\n"));
    w.fm->ReadVisualSettings(b);
    EXPECT_EQ(asked, std::vector<int>{12});
    EXPECT_EQ(vs.BackgroundColor(), QColor(0, 255, 0));
}

TEST(CubeExports, LabelFontColoursOfTheWorkbook) {
    Window w;
    w.fm->SubTotalFontColor = QColor(0x80, 0, 0);
    // Three kinds of label node: expandable, a total (Member -1) and a plain member.
    TLabelNode expandable;
    expandable.Member = 0;
    expandable.Expandable = true;
    TLabelNode total;
    total.Member = -1;
    TLabelNode plain;
    plain.Member = 1;
    struct Case {
        TLabelNode* node;
        QColor expected;
    } cases[] = {{&expandable, QColor(0, 0, 255)}, {&total, QColor(0x80, 0, 0)}, {&plain, QColor(1, 2, 3)}};
    for (const Case& c : cases) {
        // Starts at a colour no case assigns, so "left unchanged" can be told apart.
        QColor color(1, 2, 3);
        w.fm->GridExportLabelCell(color, c.node);
        EXPECT_EQ(color, c.expected);
    }
}

TEST(CubeWindow, ModalWindowIsFreedOnceWhenClosed) {
    Objects objects;
    TCubeWindowRequest request;
    request.Definition = definitionText();
    request.IsModal = true;
    QPointer<TCubeFm> seen;
    // WhileModalOf runs the first function and hands the modal window to the second;
    // OpenCubeWindow returns null for a modal request once its window has closed.
    EXPECT_TRUE(test::WhileModalOf<TCubeFm>([&] { EXPECT_EQ(OpenCubeWindow(request), nullptr); }, [&seen](TCubeFm& fm) {
        seen = &fm;
        fm.CloseA->trigger();
    }));
    // Deferred deletions are delivered here; a null QPointer afterwards shows the window was
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

TEST(CubeWindow, TotalsAndExpandableLabelsTakeTheWindowsColours) {
    Window w;
    w.fm->SubTotalCellColor = QColor(1, 1, 1);
    w.fm->SubTotalDataFontColor = QColor(2, 2, 2);
    w.fm->SubTotalFontColor = QColor(3, 3, 3);
    w.fm->ExpandableNodeFontColor = QColor(4, 4, 4);
    TGridInfo* view = w.fm->Grid->GridInfo();
    // At least two data rows, the last being the row total, as the assertion below requires.
    const int rows = view->GetDataRowCount();
    ASSERT_GE(rows, 2);
    ASSERT_TRUE(view->GetRowNode(rows - 1) && view->GetRowNode(rows - 1)->IsTotal());
    // The last data column is the column total; cell (0, 0) is in neither.
    const int lastCol = view->GetDataColCount() - 1;
    struct Case {
        int col, row;
        bool total;
    } cases[] = {{0, 0, false}, {0, rows - 1, true}, {lastCol, 0, true}};
    for (const Case& c : cases) {
        // Starting colours no setting uses, so an untouched colour is detectable.
        QColor color(9, 9, 9), fontColor(8, 8, 8);
        w.fm->GridDrawDataCell(c.col, c.row, color, fontColor);
        // Total cells take SubTotalCellColor and SubTotalDataFontColor; other cells keep both
        // colours as passed.
        EXPECT_EQ(color, c.total ? QColor(1, 1, 1) : QColor(9, 9, 9)) << c.col << "," << c.row;
        EXPECT_EQ(fontColor, c.total ? QColor(2, 2, 2) : QColor(8, 8, 8)) << c.col << "," << c.row;
    }
    TLabelNode expandable;
    expandable.Member = 0;
    expandable.Expandable = true;
    QColor fontColor;
    // Expandable labels take ExpandableNodeFontColor, and the total row's label takes
    // SubTotalFontColor.
    w.fm->GridDrawLabelCell(fontColor, &expandable);
    EXPECT_EQ(fontColor, QColor(4, 4, 4));
    w.fm->GridDrawLabelCell(fontColor, view->GetRowNode(rows - 1));
    EXPECT_EQ(fontColor, QColor(3, 3, 3));
}

// The designer's preview, as start-up wires it: a modal cube window built
// from the designer's text, kept out of the window list; without a template
// store the designer's store answers false instead of pretending to store.
TEST(CubeWindow, DesignerPreviewOpensAModalWindowOutsideTheWindowList) {
    Objects objects;
    // Installs the global handlers as start-up does; they are reset at the end of the test.
    InstallCubeHandlers();
    InstallCubeDesignerHandlers();
    QPointer<TCubeFm> seen;
    bool addable = true;
    QString caption;
    // The build's progress dialog may come first: wait for the cube window.
    test::WhenModalOf<TCubeFm>([&](TCubeFm& fm) {
        seen = &fm;
        addable = fm.CanAddToWindowList;
        caption = fm.windowTitle();
        fm.CloseA->trigger();
    });
    PreviewCubeDefinition(nullptr, 7, QStringLiteral("Проба"), definitionText());
    // Stops the modal drivers, so none is left waiting for a later test.
    test::EndModalDrivers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(caption.isEmpty()) << "no modal cube window was shown";
    EXPECT_FALSE(addable);
    EXPECT_TRUE(caption.contains(QStringLiteral("Проба"))) << caption.toStdString();
    EXPECT_TRUE(seen.isNull());
    // With no template store installed, storing reports false.
    EXPECT_FALSE(StoreCubeDefinition(7, definitionText()));
    // Later tests expect no progress dialog and no installed handlers.
    SetCubeProgressFactory({});
    SetCubePreviewHandler({});
    SetCubeDefinitionStore({});
    SetCubeWindowOpener({});
    SetCubeDesignerFactory({});
}

// The Excel export raises the grid's cell events: what they change is in
// the workbook (the window's own label event colours the totals).
TEST(CubeExports, ExportEventsOfTheGridShapeTheWorkbook) {
    // Set before the export, so the label event is expected to give totals this font colour in the
    // workbook.
    Window w;
    w.fm->SubTotalFontColor = QColor(0x80, 0, 0);
    int dataCells = 0;
    // Counts every data cell the export raises, and changes the text and fill of cell (0, 0) only.
    w.fm->Grid->SetOnExportDataCell([&](QWidget* sender, int col, int row, QString& value, QFont&, QColor& color,
                                        QColor&, bool&) {
        EXPECT_EQ(sender, w.fm->Grid->InternalGrid());
        ++dataCells;
        if (col == 0 && row == 0) {
            value = QStringLiteral("первая");
            color = QColor(0, 0xFF, 0);
        }
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.xls"));
    w.fm->ExportToExcel(path, true);
    TGridInfo* view = w.fm->Grid->GridInfo();
    // One event for each data cell: rows times columns of the view.
    EXPECT_EQ(dataCells, view->GetDataRowCount() * view->GetDataColCount());
    QString problem;
    const QJsonObject dump = xlrdDump(path, problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    const QJsonArray xfs = dump[QStringLiteral("xfs")].toArray();
    QJsonArray first, total;
    for (const QJsonValue& v : dump[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        if (c[3].toString() == QStringLiteral("первая"))
            first = c;
        // Only the first cell reading "Итого" is kept.
        if (c[3].toString() == QStringLiteral("Итого") && total.isEmpty())
            total = c;
    }
    ASSERT_FALSE(first.isEmpty()) << "the data cell's text from the event";
    // The event's green fill reached that cell's style.
    EXPECT_EQ(xfs[first[5].toInt()].toObject()[QStringLiteral("fill_rgb")].toArray(), (QJsonArray{0, 255, 0}));
    ASSERT_FALSE(total.isEmpty());
    // The total label's font carries the window's SubTotalFontColor.
    EXPECT_EQ(xfs[total[5].toInt()].toObject()[QStringLiteral("color")].toArray(), (QJsonArray{0x80, 0, 0}));
}

// A heading whose lines need more than the tallest row a sheet allows (a
// long name over narrow columns, with blanks or without) gets that row; the
// workbook is written with the whole name.
TEST(CubeExports, LongHeadingsGetTheTallestRowASheetAllows) {
    // At least 3200 characters of repeated words with blanks, set against 3000 copies of one
    // letter with none; both headings end up with the sheet's maximum row height.
    QString words;
    while (words.size() < 3200)
        words += QStringLiteral("слово ");
    for (const QString& name : {words.trimmed(), QString(3000, QChar(u'Ж'))}) {
        const HeadingSheet exported = ExportWithFactHeading(name);
        ASSERT_GE(exported.row, 0);
        EXPECT_EQ(exported.sheet[QStringLiteral("heights")].toObject()[QString::number(exported.row)].toDouble(),
                  reports::xls::TExcelWriter::MaxRowHeight);
    }
}

// A heading wider than the columns it covers wraps in a row tall enough
// for its lines.
TEST(CubeExports, WrappedHeadingsGetTallerRows) {
    const HeadingSheet exported =
        ExportWithFactHeading(QStringLiteral("Продажи по всем регионам и всем товарам за весь отчетный год"));
    // The row of the cell holding the heading text, from the scan in ExportWithFactHeading.
    const int factRow = exported.row;
    ASSERT_GE(factRow, 0);
    const QJsonObject heights = exported.sheet[QStringLiteral("heights")].toObject();
    // Its two columns hold about twenty characters: the heading takes
    // three lines or more.
    EXPECT_GE(heights[QString::number(factRow)].toDouble(), 3 * 12) << QJsonDocument(heights).toJson().toStdString();
    // The data rows keep the sheet's own height.
    EXPECT_FALSE(heights.contains(QString::number(factRow + 3)));
}
