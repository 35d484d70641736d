// The cube window as a user drives it, with real mouse and key events on
// the shown window: cube files that cannot be read or written, formulas
// that name no fact, a grid scrolled down and right, scroll bars after the
// layout changed, saved views read from a file.
#include "cubewindowfixture.h"
#include "support/boxtexts.h"
#include "support/widgets/keys.h"

#include "data/messagebox.h"
#include "data/sqlobject.h"
#include "data/windowlist.h"
#include "data/messageboxui.h"
#include "olap/designer/cubedesignfm.h"
#include "olap/designer/cubedesignhandlers.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/labelnodes.h"
#include "olap/grid/griderrors.h"
#include "olap/grid/gridhooks.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/dimpanels.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/xpcontrols.h"
#include "olap/chart/hiercubechart.h"
#include "olap/window/cubefm.h"
#include "olap/window/cubewindow.h"
#include "support/deadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using cubewindowtest::SalesDefinition;
using cubewindowtest::SalesObjects;

namespace {

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, tamsel::test::kDeadlineMs); }

// Every cube window alive, once pending deletions are done.
int CubeWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += qobject_cast<TCubeFm*>(w) != nullptr;
    return n;
}

// A cube window on the screen over SALES of regions x products (regions on
// the rows, products on the columns), of the given size.
struct ShownWindow {
    SalesObjects objects;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    TCubeFm* fm = new TCubeFm;

    ShownWindow(int regions, int products, QSize size, const QString& userFormula = QString())
        : objects(regions, products) {
        fm->HierCube1.Options.ShowProgressBar = false;
        fm->OpenCube(7, QStringLiteral("Продажи"), 1, false, SalesDefinition("SALES", 1, userFormula));
        fm->setWindowState(Qt::WindowNoState);
        fm->resize(size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fm, tamsel::test::kDeadlineMs));
    }
    ~ShownWindow() { delete fm; }

    TInternalGrid& grid() const { return *fm->Grid->InternalGrid(); }
    TGridInfo& view() const { return *fm->Grid->GridInfo(); }

    // Opens a menu of the menu bar and clicks one of its items.
    void choose(const QString& menuTitle, QAction* item) {
        QMenuBar* bar = fm->MainMenu1;
        QAction* title = nullptr;
        for (QAction* a : bar->actions())
            if (a->text() == menuTitle)
                title = a;
        ASSERT_TRUE(title && title->menu()) << menuTitle.toStdString();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu* menu = title->menu();
        ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(WaitFor([menu] { return !menu->isVisible(); }));
    }
    // A picture of the grid as it is painted now (painting also places the
    // label and header nodes the mouse finds).
    QImage paint() const { return grid().viewport()->grab().toImage(); }
};

TEST(CubeWindowUse, DamagedOrForeignCubeFilesAreRefusedAndTheCubeStays) {
    ShownWindow w(3, 4, QSize(900, 600));
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.hc"));
    w.fm->SaveCubeFile(good);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QByteArray noise(4096, '\0');
    QRandomGenerator rng(31);
    for (char& c : noise)
        c = char(rng.bounded(256));
    const struct {
        const char* name;
        QByteArray content;
    } files[] = {{"noise.hc", noise}, {"half.hc", bytes.left(bytes.size() / 2)}, {"text.hc", "[CUBE_FACT]\nFACT_0=x\n"}};
    const QString title = w.fm->windowTitle();
    const int rows = w.view().GetDataRowCount();
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.content);
        out.close();
        w.boxes.shown.clear();
        w.fm->ChooseCubeFile = [path](QWidget*, bool) { return path; };
        w.choose(QStringLiteral("Файл"), w.fm->LoadFromFileA);
        // One error box naming the file, with the reader's message.
        const QStringList shown = test::BoxTexts(w.boxes);
        ASSERT_EQ(shown.size(), 1) << f.name;
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Куб не загружен из файла ") + path + QStringLiteral(":\r\n")))
            << shown[0].toStdString();
        // The window keeps its cube, its caption and its grid.
        EXPECT_TRUE(w.fm->HierCube1.Active()) << f.name;
        EXPECT_EQ(w.fm->windowTitle(), title);
        EXPECT_EQ(w.view().GetDataRowCount(), rows);
        EXPECT_TRUE(w.grid().ViewShown());
    }
    // A stream fault says where it was found.
    w.boxes.shown.clear();
    const QString half = dir.filePath(QStringLiteral("half.hc"));
    w.fm->ChooseCubeFile = [half](QWidget*, bool) { return half; };
    w.choose(QStringLiteral("Файл"), w.fm->LoadFromFileA);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_TRUE(test::BoxTexts(w.boxes)[0].contains(QStringLiteral("Позиция"))) << test::BoxTexts(w.boxes)[0].toStdString();
    // The good file still loads.
    w.boxes.shown.clear();
    w.fm->ChooseCubeFile = [good](QWidget*, bool) { return good; };
    w.choose(QStringLiteral("Файл"), w.fm->LoadFromFileA);
    EXPECT_TRUE(w.boxes.shown.empty());
    EXPECT_EQ(w.fm->windowTitle(), QStringLiteral("Куб OLAP (1) - Файл: ") + good);
}

TEST(CubeWindowUse, SavingWhereNoFileCanBeWrittenNamesThePath) {
    ShownWindow w(3, 4, QSize(900, 600));
    QTemporaryDir dir;
    // A folder where the file would go is left as it is.
    const QString folder = dir.filePath(QStringLiteral("folder.hc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {QStringLiteral("/proc/x.hc"), dir.filePath(QStringLiteral("no/such/dir/x.hc")), folder}) {
        w.boxes.shown.clear();
        w.fm->ChooseCubeFile = [path](QWidget*, bool) { return path; };
        w.choose(QStringLiteral("Файл"), w.fm->SaveToFileA);
        const QStringList shown = test::BoxTexts(w.boxes);
        ASSERT_EQ(shown.size(), 1) << path.toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Куб не сохранен в файл ") + path)) << shown[0].toStdString();
        EXPECT_TRUE(w.fm->HierCube1.Active());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The window goes on: a writable path is saved.
    w.boxes.shown.clear();
    const QString ok = dir.filePath(QStringLiteral("ok.hc"));
    w.fm->ChooseCubeFile = [ok](QWidget*, bool) { return ok; };
    w.choose(QStringLiteral("Файл"), w.fm->SaveToFileA);
    EXPECT_TRUE(w.boxes.shown.empty());
    EXPECT_GT(QFileInfo(ok).size(), 0);
}

// A member whose name the cube file's code page cannot hold: the save fails
// naming the member and the character, and the file saved before stays.
TEST(CubeWindowUse, SavingAMemberNameTheFileCannotHoldKeepsTheOldFile) {
    ShownWindow w(3, 4, QSize(900, 600));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.hc"));
    w.fm->ChooseCubeFile = [path](QWidget*, bool) { return path; };
    w.choose(QStringLiteral("Файл"), w.fm->SaveToFileA);
    ASSERT_TRUE(w.boxes.shown.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    TDimension* products = w.fm->HierCube1.GetDimension(0);
    ASSERT_TRUE(products && products->Captions);
    (*products->Captions)[1] = QStringLiteral("🚀 Ракета");
    w.choose(QStringLiteral("Файл"), w.fm->SaveToFileA);
    EXPECT_EQ(test::BoxTexts(w.boxes),
              QStringList{QStringLiteral("Куб не сохранен в файл ") + path +
                          QStringLiteral(":\r\nЭлемент «🚀 Ракета» измерения «Товар» нельзя сохранить в файле куба: "
                                         "в его кодовой странице Windows-1251 нет символа «🚀» (U+1F680)")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A stored template whose formula names no fact: the window does not open,
// and the failure says which formula and why.
TEST(CubeWindowUse, AFormulaNamingNoFactKeepsTheWindowFromOpening) {
    SalesObjects objects;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    TCubeWindowRequest request;
    request.Definition = SalesDefinition("SALES", 1, QStringLiteral("\"Нет такого факта\" * 2"));
    try {
        OpenCubeWindow(request);
        ADD_FAILURE() << "the window opened";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Формула факта \"Удвоенный\": Неизвестный факт: Нет такого факта"));
    }
    EXPECT_EQ(CubeWindows(), 0);
    // The same template with a formula over its own facts opens.
    request.Definition = SalesDefinition("SALES", 1, QStringLiteral("\"Продажи\" * 2"));
    TCubeFm* fm = OpenCubeWindow(request);
    ASSERT_TRUE(fm);
    double v = 0;
    EXPECT_TRUE(fm->Grid->GridInfo()->GetCellValue(0, 1, v));
    delete fm;
}

// The same formula typed in the designer: it is refused as soon as it is
// entered, and "Просмотр Куба" then shows why no cube window opens.
TEST(CubeWindowUse, TheDesignerSaysAFormulaNamesNoFactAndItsPreviewDoesNotOpen) {
    SalesObjects objects;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    InstallCubeHandlers();
    InstallCubeDesignerHandlers();
    SetCubeProgressFactory({});
    TCubeDesignFm designer;
    designer.TemplateName = QStringLiteral("Продажи");
    designer.LoadDefinitionText(SalesDefinition("SALES", 1, QStringLiteral("\"Продажи\" * 2")));
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer, tamsel::test::kDeadlineMs));
    // The facts tab, then the user fact's node, with the mouse.
    QTabBar* tabs = designer.PageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(designer.PageControl->currentIndex(), 2);
    QTreeWidget* tree = designer.TreeSum;
    QTreeWidgetItem* fact = tree->findItems(QStringLiteral("Удвоенный"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(fact);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(fact).center());
    ASSERT_EQ(tree->currentItem(), fact);
    ASSERT_TRUE(designer.FormulaEd->isEnabled());
    // The formula retyped, then Enter.
    QTest::mouseClick(designer.FormulaEd, Qt::LeftButton);
    QTest::keyClick(designer.FormulaEd, Qt::Key_A, Qt::ControlModifier);
    test::TypeText(designer.FormulaEd, QStringLiteral("\"Нет такого факта\" * 2"));
    QTest::keyClick(designer.FormulaEd, Qt::Key_Return);
    const QString why = QStringLiteral("Формула факта \"Удвоенный\": Неизвестный факт: Нет такого факта");
    EXPECT_EQ(test::BoxTexts(boxes), QStringList{why});
    EXPECT_TRUE(designer.Modified());
    // The preview button of the tool bar.
    QToolBar* bar = designer.findChild<QToolBar*>();
    ASSERT_TRUE(bar);
    QWidget* preview = bar->widgetForAction(designer.CubePreviewA);
    ASSERT_TRUE(preview);
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(test::BoxTexts(boxes), (QStringList{why, why}));
    EXPECT_EQ(CubeWindows(), 0);
    EXPECT_TRUE(designer.Modified());
    SetCubePreviewHandler({});
    SetCubeDefinitionStore({});
    SetCubeWindowOpener({});
    SetCubeDesignerFactory({});
}

// Scrolled one step down or right, the grid still shows and answers its
// fixed parts: the header rows, the row labels and the row dimension's
// caption.
TEST(CubeWindowUse, FixedPartsOfTheGridStayAtEveryScrollPosition) {
    ShownWindow w(40, 30, QSize(900, 600));
    TInternalGrid& g = w.grid();
    QScrollBar* v = g.verticalScrollBar();
    QScrollBar* h = g.horizontalScrollBar();
    ASSERT_TRUE(v->isVisible() && h->isVisible());
    const QImage before = w.paint();
    int fixedWidth = 0, fixedHeight = 0;
    for (int c = 0; c < g.FixedCols(); ++c)
        fixedWidth += g.ColWidth(c) + g.GridLineWidth();
    for (int r = 0; r < g.FixedRows(); ++r)
        fixedHeight += g.RowHeight(r) + g.GridLineWidth();

    // One step down with the bar's arrow: the header rows look the same and
    // a click on a sub-function header sorts the rows.
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, v->height() - 3));
    ASSERT_EQ(g.TopRow(), g.FixedRows() + 1);
    const QImage down = w.paint();
    const QRect headerStrip(fixedWidth, 0, before.width() - fixedWidth - v->width(), fixedHeight);
    EXPECT_EQ(down.copy(headerStrip), before.copy(headerStrip)) << "the header rows changed";
    TSubLevelNode* header = w.view().DataColumns().at(0);
    EXPECT_FALSE(header->Rect.IsEmpty());
    const QPoint headerCell = g.CellRect(g.FixedCols(), g.C() + 2).center();
    EXPECT_TRUE(header->Rect.Contains(headerCell.x(), headerCell.y()));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, headerCell);
    EXPECT_EQ(w.view().ValueSort().Direction, sdAscending);
    w.paint();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, headerCell, 600);  // no double click
    EXPECT_EQ(w.view().ValueSort().Direction, sdDescending);

    // One step right: the row labels and the row dimension's caption are
    // drawn as before and a label still opens its menu.
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, 3));
    ASSERT_EQ(g.TopRow(), g.FixedRows());
    const QImage top = w.paint();
    QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(h->width() - 3, h->height() / 2));
    ASSERT_EQ(g.LeftCol(), g.FixedCols() + 1);
    const QImage right = w.paint();
    const QRect labelStrip(0, 0, fixedWidth, before.height() - h->height());
    EXPECT_EQ(right.copy(labelStrip), top.copy(labelStrip)) << "the row labels or captions changed";
    ASSERT_FALSE(w.view().RowCaptions().empty());
    EXPECT_FALSE(w.view().RowCaptions()[0]->Rect.IsEmpty());
    EXPECT_FALSE(w.view().RowNodes().at(0)->Rect.IsEmpty());
    QTest::mouseClick(g.viewport(), Qt::RightButton, {}, g.CellRect(0, g.FixedRows()).center());
    TQuickMenu* menu = g.QuickMenu();
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    EXPECT_TRUE(menu->ItemByTag(5));  // "Скрыть всех членов измерения ниже"
    menu->hide();
}

// A function added with the fact header's menu makes the grid wider than
// the window: the horizontal bar appears at once and reaches the new
// columns.
TEST(CubeWindowUse, ScrollBarsFollowTheLayout) {
    ShownWindow w(3, 2, QSize(900, 600));
    TInternalGrid& g = w.grid();
    QScrollBar* h = g.horizontalScrollBar();
    ASSERT_FALSE(h->isVisible());
    const int columns = g.ColCount();
    // The fact header's menu, item of a function: shown or hidden.
    auto toggle = [&](int function) {
        w.paint();
        QTest::mouseClick(g.viewport(), Qt::RightButton, {}, g.CellRect(g.LeftCol(), g.C()).center());
        TQuickMenu* menu = g.QuickMenu();
        ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
        QAction* item = menu->ItemByTag(100000 + function);
        ASSERT_TRUE(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    };
    toggle(FunctionCount);
    toggle(FunctionAverage);
    ASSERT_GT(g.ColCount(), columns);
    // The scroll area shows its bars once the events of the change are done.
    EXPECT_TRUE(WaitFor([h] { return h->isVisible(); }));
    QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(h->width() - 3, h->height() / 2));
    EXPECT_EQ(g.LeftCol(), g.FixedCols() + 1);
    // Back to one function: the bar goes again.
    toggle(FunctionCount);
    toggle(FunctionAverage);
    EXPECT_EQ(g.ColCount(), columns);
    EXPECT_TRUE(WaitFor([h] { return !h->isVisible(); }));
}

// A file whose user fact has a formula over a fact the file lacks loads:
// the fact stays with empty cells and the user is told why.
TEST(CubeWindowUse, AFileWithAFormulaNamingNoFactLoadsWithTheFactEmpty) {
    ShownWindow w(3, 4, QSize(900, 600), QStringLiteral("\"Продажи\" * 2"));
    TSummaryInfo* doubled = w.view().SummarySettings().FindByFieldName(QStringLiteral("Удвоенный"));
    ASSERT_TRUE(doubled);
    doubled->SetFormula(QStringLiteral("\"Нет такого\" * 2"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.hc"));
    w.fm->SaveCubeFile(path);

    ShownWindow other(2, 2, QSize(900, 600));
    InstallCubeHandlers();  // grid errors in the program's error box
    SetCubeProgressFactory({});
    other.fm->ChooseCubeFile = [path](QWidget*, bool) { return path; };
    other.choose(QStringLiteral("Файл"), other.fm->LoadFromFileA);
    SetGridErrorHandler(nullptr);
    SetCubeWindowOpener({});
    EXPECT_EQ(test::BoxTexts(other.boxes), QStringList{QStringLiteral("Формула факта \"Удвоенный\": Неизвестный факт: Нет такого")});
    // The file's cube, with the fact kept and its cells empty.
    EXPECT_EQ(other.fm->windowTitle(), QStringLiteral("Куб OLAP (1) - Файл: ") + path);
    EXPECT_EQ(other.view().GetDataRowCount(), w.view().GetDataRowCount());
    TSummaryInfo* kept = other.view().SummarySettings().FindByFieldName(QStringLiteral("Удвоенный"));
    ASSERT_TRUE(kept);
    int fact = -1, function = -1, sub = -1;
    bool sawEmptyColumn = false;
    for (int c = 0; c < other.view().GetDataColCount(); ++c) {
        other.view().GetDataColumnInfo(c, fact, function, sub);
        if (other.view().SummarySettings().GetItem(fact) != kept)
            continue;
        double v = 0;
        EXPECT_FALSE(other.view().GetCellValue(0, c, v));
        sawEmptyColumn = true;
    }
    EXPECT_TRUE(sawEmptyColumn);
}

// Saved views read from a cube file are in the views menu at once.
TEST(CubeWindowUse, SavedViewsOfAFileAreInTheViewsMenu) {
    ShownWindow w(3, 4, QSize(900, 600));
    QStringList names{QStringLiteral("Первый"), QStringLiteral("Второй")};
    CubeGridDialogs().InputQuery = [&names](QWidget*, const QString&, const QString&, QString& value) {
        value = names.takeFirst();
        return true;
    };
    QTest::mouseClick(w.fm->Grid->SaveViewButton(), Qt::LeftButton);
    QTest::mouseClick(w.fm->Grid->SaveViewButton(), Qt::LeftButton);
    CubeGridDialogs().InputQuery = nullptr;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("views.hc"));
    w.fm->SaveCubeFile(path);

    ShownWindow other(2, 2, QSize(900, 600));
    ASSERT_TRUE(other.fm->Grid->ViewsMenu()->actions().isEmpty());
    other.fm->ChooseCubeFile = [path](QWidget*, bool) { return path; };
    other.choose(QStringLiteral("Файл"), other.fm->LoadFromFileA);
    QStringList shown;
    for (QAction* a : other.fm->Grid->ViewsMenu()->actions())
        shown << a->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Второй"), QStringLiteral("Первый")}));  // newest first
}

// SALES as a query: its provider runs it on every open (and counts).
struct CountedQuery : dataset::TDataSetProvider {
    int runs = 0;
    void openDataSet(dataset::TDataSet& ds) override {
        ++runs;
        ds.fieldDefs().clear();
        ds.fieldDefs().add("REGION", dataset::ftString, 20);
        ds.fieldDefs().add("PRODUCT", dataset::ftString, 20);
        ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
        ds.beginLoad();
        for (int i = 0; i < 6; ++i) {
            QVariant* cells = ds.appendLoadRow();
            cells[0] = i % 2 ? QStringLiteral("Юг") : QStringLiteral("Север");
            cells[1] = QStringLiteral("Товар %1").arg(i % 3);
            cells[2] = 10.0 * (i + 1);
        }
    }
};

struct QueryObjects {
    data::TDataMd md;
    CountedQuery query;
    dataset::TDataSet* ds;
    QueryObjects() {
        const int h = data::CreateSQL(0, data::oClientDataSet, "SALES", false);
        ds = &data::SQLObjectOf(h).DataSet;
        ds->setProvider(&query);
    }
    ~QueryObjects() { ds->setProvider(nullptr); }
};

// The grand total of the window's first fact.
double GrandTotal(TCubeFm& fm) {
    TGridInfo& view = *fm.Grid->GridInfo();
    double v = 0;
    EXPECT_TRUE(view.GetCellValue(view.GetDataRowCount() - 1, view.GetDataColCount() - 1, v));
    return v;
}

// A one-way query the script has read to its end is run again for the cube
// (as in the designer's preview); a closed one is run once, not once for
// its fields and again for its rows (the build leaves it open).
TEST(CubeWindowUse, TheCubeReadsItsQueryOnceAndAgainWhenItIsOneWay) {
    QueryObjects objects;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    TCubeWindowRequest request;
    request.Definition = SalesDefinition();

    TCubeFm* fm = OpenCubeWindow(request);
    ASSERT_TRUE(fm);
    EXPECT_EQ(objects.query.runs, 1);
    EXPECT_EQ(GrandTotal(*fm), 210.0);
    delete fm;

    objects.ds->close();
    objects.ds->setUniDirectional(true);
    objects.ds->open();
    while (!objects.ds->eof())
        objects.ds->next();
    objects.query.runs = 0;
    fm = OpenCubeWindow(request);
    ASSERT_TRUE(fm);
    EXPECT_EQ(objects.query.runs, 1);
    EXPECT_EQ(GrandTotal(*fm), 210.0);
    EXPECT_TRUE(objects.ds->active()) << "the script's object stays open";
    EXPECT_TRUE(boxes.shown.empty());
    delete fm;
}

// The chart as the screen shows it after the cube is closed: nothing of
// the line's coloured point markers is left.
TEST(CubeWindowUse, ClosingTheCubeLeavesNothingOfTheChartsMarkers) {
    ShownWindow w(3, 4, QSize(900, 700));
    // "График" from the series button's menu (which runs while the button
    // is pressed).
    QMenu* menu = w.fm->SeriesMenu;
    QAction* line = menu->findChild<QAction*>(QStringLiteral("Line1"));
    ASSERT_TRUE(line);
    QTimer::singleShot(0, menu, [menu, line] {
        if (WaitFor([menu] { return menu->isVisible(); }))
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(line).center());
        menu->hide();
    });
    QTest::mouseClick(w.fm->SeriesBtn, Qt::LeftButton);
    ASSERT_EQ(w.fm->xChart->DefaultSeries(), csLine);
    QWidget* chart = w.fm->xChart->viewport();
    // What the window shows of the chart: its backing store, painted only
    // where something changed.
    auto shown = [&] {
        QCoreApplication::processEvents();
        const QPoint at = chart->mapTo(w.fm, QPoint(0, 0));
        return w.fm->screen()->grabWindow(w.fm->winId(), at.x(), at.y(), chart->width(), chart->height()).toImage();
    };
    auto colouredPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
            }
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return colouredPixels(shown()) > 0; })) << "no markers drawn";
    w.choose(QStringLiteral("Файл"), w.fm->CloseCubeA);
    EXPECT_FALSE(w.fm->HierCube1.Active());
    EXPECT_TRUE(WaitFor([&] { return colouredPixels(shown()) == 0; })) << "markers left";
}

// A window in the window list is listed under the caption it has now, also
// after a cube file gave it another.
TEST(CubeWindowUse, TheWindowListFollowsTheCaption) {
    ShownWindow w(3, 4, QSize(900, 600));
    data::TWindowsListFm list;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listed.hc"));
    w.fm->SaveCubeFile(path);
    w.fm->CanAddToWindowList = true;
    w.fm->UpdateActions();
    QTest::keyClick(w.fm, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(w.fm->InWindowList);
    ASSERT_EQ(list.List()->count(), 1);
    EXPECT_EQ(list.List()->item(0)->text(), w.fm->windowTitle());
    w.fm->ChooseCubeFile = [path](QWidget*, bool) { return path; };
    w.choose(QStringLiteral("Файл"), w.fm->LoadFromFileA);
    EXPECT_EQ(w.fm->windowTitle(), QStringLiteral("Куб OLAP (1) - Файл: ") + path);
    EXPECT_EQ(list.List()->item(0)->text(), w.fm->windowTitle());
    EXPECT_EQ(list.List()->IndexOfText(w.fm->windowTitle()), 0);
}

// Without saved views the views arrow of the facts panel opens nothing,
// leaves the panel unmarked and the next click goes where it is aimed.
TEST(CubeWindowUse, AnEmptyViewsMenuTakesNoClick) {
    ShownWindow w(3, 4, QSize(900, 600));
    TAggPanel* panel = w.fm->Grid->AggPanel();
    ASSERT_TRUE(w.fm->Grid->ViewsMenu()->isEmpty());
    bool popup = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            popup = true;
            p->close();
        }
    });
    guard.start(50);
    const QPoint views = panel->ViewsDrop().center();
    QTest::mouseMove(panel, views);
    EXPECT_FALSE(panel->HotRect.isEmpty());
    QTest::mouseClick(panel, Qt::LeftButton, {}, views);
    EXPECT_FALSE(popup);
    EXPECT_TRUE(panel->HotRect.isEmpty());
    int factsDialogs = 0;
    CubeGridDialogs().ShowFactsDialog = [&](TCustomHierCubeGrid*, const QPoint&) { ++factsDialogs; };
    QTest::mouseMove(panel, panel->FactsDrop().center());
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->FactsDrop().center());
    CubeGridDialogs().ShowFactsDialog = nullptr;
    EXPECT_EQ(factsDialogs, 1);
    EXPECT_FALSE(popup);
}

}  // namespace
