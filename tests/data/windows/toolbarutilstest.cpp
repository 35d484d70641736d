// Grid, tool-bar and editor routines: elapsed time, type-ahead, sorting by
// title clicks, tool-bar set-up and opening the editor of a stored text.
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>

using namespace tamsel::data;
using tamsel::test::FakeTextEditor;
using tamsel::test::WindowHooksFixture;

namespace {

TEST(ToolBarUtilsElapsed, HoursMinutesSecondsAndTotal) {
    const QDateTime start(QDate(2024, 1, 1), QTime(10, 0, 0));
    // 3725 s is 3600+120+5, so 1:2:5. Fields are not zero-padded, and hours do not wrap at 24.
    const struct { int seconds; const char* text; } cases[] = {
        {3725, "1:2:5 (3725 sec )"}, {0, "0:0:0 (0 sec )"}, {59, "0:0:59 (59 sec )"},
        {86400, "24:0:0 (86400 sec )"},
    };
    for (const auto& c : cases) {
        const TElapsed e = FormatElapsed(start, start.addSecs(c.seconds));
        EXPECT_EQ(e.Text.toStdString(), std::string(c.text));
        EXPECT_EQ(e.TotalSeconds, c.seconds);
    }
    // 3725.999 s still gives 5 seconds: partial seconds are dropped, not rounded.
    const TElapsed e = FormatElapsed(start, start.addMSecs(3725999));
    EXPECT_EQ(e.Hours, 1);
    EXPECT_EQ(e.Minutes, 2);
    EXPECT_EQ(e.Seconds, 5);
}

TEST(ToolBarUtilsTypeAhead, BackspaceCtrlAndTimeout) {
    QString text;
    bool ctrl = false;
    QTimer timer;
    timer.setInterval(1000);
    QLabel panel;
    QStringList searched;
    auto search = [&] { searched << text; };
    // Each keystroke goes through the full cycle (down, press, up), the order a grid receives them
    // in.
    auto type = [&](QChar ch, int key) {
        GridKeyDown(Qt::NoModifier, key, text, ctrl);
        GridKeyPress(ch, text, &timer, &panel, search);
        GridKeyUp(ctrl);
    };
    type('a', Qt::Key_A);
    type('b', Qt::Key_B);
    // QChar(8) is backspace: it drops the last character and searches again with what is left
    // ("a").
    type(QChar(8), Qt::Key_Backspace);
    type('c', Qt::Key_C);
    EXPECT_EQ(searched, QStringList({"a", "ab", "a", "ac"}));
    EXPECT_EQ(panel.text(), QStringLiteral("ac"));
    // Each keystroke restarts the timer, so the typed text lasts until a pause.
    EXPECT_TRUE(timer.isActive());

    // The timeout clears the text and the panel and stops the timer, so the next key starts a new
    // search from one character.
    GridSearchTimeout(&panel, text, &timer);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(panel.text().isEmpty());
    EXPECT_FALSE(timer.isActive());
    type('x', Qt::Key_X);
    EXPECT_EQ(searched.last(), QStringLiteral("x"));

    // Ctrl alone sets the flag, Ctrl with Shift clears it, and a key release clears it too.
    GridKeyDown(Qt::ControlModifier, Qt::Key_F, text, ctrl);
    EXPECT_TRUE(ctrl);
    GridKeyDown(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F, text, ctrl);
    EXPECT_FALSE(ctrl);
    GridKeyDown(Qt::ControlModifier, Qt::Key_F, text, ctrl);
    GridKeyUp(ctrl);
    EXPECT_FALSE(ctrl);
}

// A sort target that records index calls instead of building indexes; DeleteIndex also clears the
// selection, so HasIndexSelected turns false as it would on a dataset.
class RecordingSortTarget : public TGridSortTarget {
public:
    bool IsActive() const override { return Active; }
    bool HasIndexSelected() const override { return !Selected.isEmpty(); }
    void DeleteIndex(const QString& name) override { Deleted << name; Selected.clear(); }
    void AddIndex(const QString& name, const QString& fields, const QString& desc,
                  bool caseInsensitive) override {
        Added = name;
        Fields = fields;
        Desc = desc;
        CaseInsensitive = caseInsensitive;
    }
    void SelectIndex(const QString& name) override { Selected = name; }
    bool Active = true, CaseInsensitive = false;
    QString Added, Fields, Desc, Selected;
    QStringList Deleted;
};

// Titles go under the display role and field names under FieldNameRole, which is the key
// GridTitleClickSort writes into the sort list. The model has no parent, so the caller owns it.
QStandardItemModel* gridWithColumns() {
    auto* model = new QStandardItemModel(0, 3);
    const char* titles[] = {"Код", "Имя", "Сумма"};
    const char* fields[] = {"CODE", "NAME", "SUM"};
    for (int c = 0; c < 3; ++c) {
        model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(titles[c]));
        model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(fields[c]), FieldNameRole);
    }
    return model;
}

QString title(QAbstractItemModel* m, int c) {
    return m->headerData(c, Qt::Horizontal).toString();
}

bool bold(QAbstractItemModel* m, int c) {
    return m->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
}

TEST(ToolBarUtilsGridSort, ClicksCycleDirectionAndCtrlAddsKeys) {
    std::unique_ptr<QStandardItemModel> grid(gridWithColumns());
    RecordingSortTarget data;
    QStringList sort;

    // The first plain click adds "CODE=0" (0 ascending, shown " v "; -1 descending, shown " ^ "),
    // builds a case-insensitive index on CODE with no descending fields, and selects it by name.
    GridTitleClickSort(0, false, sort, grid.get(), &data, false);
    EXPECT_EQ(sort, QStringList({"CODE=0"}));
    EXPECT_EQ(title(grid.get(), 0), QStringLiteral(" v 1 Код"));
    EXPECT_TRUE(bold(grid.get(), 0));
    EXPECT_EQ(data.Fields, QStringLiteral("CODE;"));
    EXPECT_EQ(data.Desc, QString());
    EXPECT_EQ(data.Selected, QStringLiteral("MX_TEMPSQL_INX"));
    EXPECT_TRUE(data.CaseInsensitive);

    // A second click on the same column flips it to descending; the old index is deleted before
    // the new one is built, and CODE now also appears in the descending fields.
    GridTitleClickSort(0, false, sort, grid.get(), &data, false);
    EXPECT_EQ(title(grid.get(), 0), QStringLiteral(" ^ 1 Код"));
    EXPECT_EQ(data.Desc, QStringLiteral("CODE;"));
    EXPECT_EQ(data.Deleted, QStringList({"MX_TEMPSQL_INX"}));
    GridTitleClickSort(0, false, sort, grid.get(), &data, false);
    EXPECT_EQ(title(grid.get(), 0), QStringLiteral(" v 1 Код"));

    // A Ctrl click appends a second key, numbered 2 in its title, and the index covers both fields
    // in order.
    GridTitleClickSort(2, true, sort, grid.get(), &data, false);
    EXPECT_EQ(sort, QStringList({"CODE=0", "SUM=0"}));
    EXPECT_EQ(title(grid.get(), 2), QStringLiteral(" v 2 Сумма"));
    EXPECT_EQ(data.Fields, QStringLiteral("CODE;SUM;"));
    // A Ctrl click on a column already sorted flips its direction but keeps its place as key 1.
    GridTitleClickSort(0, true, sort, grid.get(), &data, false); // keeps its place
    EXPECT_EQ(sort, QStringList({"CODE=-1", "SUM=0"}));
    EXPECT_EQ(data.Desc, QStringLiteral("CODE;"));

    // A plain click on another column replaces the whole list; the titles of the dropped keys get
    // their prefix removed and lose their bold.
    GridTitleClickSort(1, false, sort, grid.get(), &data, false);
    EXPECT_EQ(sort, QStringList({"NAME=0"}));
    EXPECT_EQ(title(grid.get(), 0), QStringLiteral("Код"));
    EXPECT_FALSE(bold(grid.get(), 0));
    EXPECT_EQ(title(grid.get(), 2), QStringLiteral("Сумма"));
    EXPECT_EQ(title(grid.get(), 1), QStringLiteral(" v 1 Имя"));
}

TEST(ToolBarUtilsGridSort, FieldNameTitlesAndClosedDatasets) {
    std::unique_ptr<QStandardItemModel> grid(gridWithColumns());
    RecordingSortTarget data;
    QStringList sort;
    // With the last argument true, titles show field names instead of the model's captions, for
    // every column, including unsorted ones.
    GridTitleClickSort(1, false, sort, grid.get(), &data, true);
    EXPECT_EQ(title(grid.get(), 0), QStringLiteral("CODE"));
    EXPECT_EQ(title(grid.get(), 1), QStringLiteral(" v 1 NAME"));

    // A closed dataset or no target leaves the sort list as it was.
    data.Active = false;
    GridTitleClickSort(0, false, sort, grid.get(), &data, true);
    EXPECT_EQ(sort, QStringList({"NAME=0"}));
    GridTitleClickSort(0, false, sort, grid.get(), nullptr, true);
    EXPECT_EQ(sort, QStringList({"NAME=0"}));
}

// Twelve keys make a two-digit number in the prefix, to check that a " v 12 " prefix is fully
// stripped when a title is rewritten.
TEST(ToolBarUtilsGridSort, TwoDigitSortNumbersLeaveTitlesIntact) {
    QStandardItemModel grid(0, 12);
    for (int c = 0; c < 12; ++c)
        grid.setHeaderData(c, Qt::Horizontal, QStringLiteral("C%1").arg(c));
    RecordingSortTarget data;
    QStringList sort;
    for (int c = 0; c < 12; ++c) GridTitleClickSort(c, true, sort, &grid, &data, false);
    EXPECT_EQ(title(&grid, 11), QStringLiteral(" v 12 C11"));
    GridTitleClickSort(11, true, sort, &grid, &data, false);
    EXPECT_EQ(title(&grid, 11), QStringLiteral(" ^ 12 C11"));
    EXPECT_EQ(title(&grid, 10), QStringLiteral(" v 11 C10"));
    // A plain click on a column already in the list keeps that column alone and flips its
    // direction, so C3 goes from ascending to " ^ 1".
    GridTitleClickSort(3, false, sort, &grid, &data, false);
    EXPECT_EQ(title(&grid, 11), QStringLiteral("C11"));
    EXPECT_EQ(title(&grid, 3), QStringLiteral(" ^ 1 C3")); // it was ascending
}

// Title clicks on a data grid sort its dataset: the sort list, the index
// and the titles go together, and the current record stays.
TEST(ToolBarUtilsGridSort, TitleClicksSortTheDatasetOfADataGrid) {
    using namespace tamsel::dataset;
    TDataSet ds;
    ds.fieldDefs().add("ID", ftInteger);
    ds.fieldDefs().add("NAME", ftString, 20);
    ds.createDataSet();
    const std::pair<int, const char*> rows[] = {{1, "b"}, {2, "A"}, {3, "c"}, {4, "a"}};
    for (const auto& [id, name] : rows) {
        ds.append();
        ds.fieldByName("ID").setValue(id);
        ds.fieldByName("NAME").setValue(name);
        ds.post();
    }
    tamsel::widgets::TDataSetGrid grid;
    grid.SetDataSet(&ds);
    grid.SetColumns({{"ID", "Код", -1}, {"NAME", "Имя", -1}});
    // Adapts the grid and its dataset to the sort-target interface that GridTitleClickSort drives.
    tamsel::widgets::TDataSetSortTarget target(&grid);
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < grid.Model()->rowCount(); ++r)
            out << grid.Model()->index(r, 1).data().toString();
        return out;
    };
    // Record numbers count from 1 here, so 3 is "c" in load order.
    ds.setRecNo(3); // "c"
    QStringList sort;
    GridTitleClickSort(1, false, sort, grid.Model(), &target, false);
    EXPECT_EQ(names(), QStringList({"A", "a", "b", "c"})); // case ignored, equal keys in load order
    EXPECT_EQ(title(grid.Model(), 1), QStringLiteral(" v 1 Имя"));
    // The current record stays on "c", now the last row (row 3) after sorting.
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "c");
    EXPECT_EQ(grid.currentIndex().row(), 3);
    GridTitleClickSort(1, false, sort, grid.Model(), &target, false);
    // Descending order of the same keys: "A" still comes before "a", since equal keys keep their
    // load order.
    EXPECT_EQ(names(), QStringList({"c", "b", "A", "a"}));
    EXPECT_EQ(title(grid.Model(), 1), QStringLiteral(" ^ 1 Имя"));
    GridTitleClickSort(0, true, sort, grid.Model(), &target, false);
    EXPECT_EQ(sort, QStringList({"NAME=-1", "ID=0"}));
    EXPECT_EQ(title(grid.Model(), 0), QStringLiteral(" v 2 Код"));
    // A rebuilt dataset of the same fields takes the same sort again.
    ds.close();
    ds.createDataSet();
    for (const auto& [id, name] : rows) {
        ds.append();
        ds.fieldByName("ID").setValue(id);
        ds.fieldByName("NAME").setValue(name);
        ds.post();
    }
    grid.Reload();
    // ApplyGridSort rebuilds the index and titles from the list alone, without any title click.
    ApplyGridSort(sort, &target, grid.Model(), false);
    EXPECT_EQ(names(), QStringList({"c", "b", "A", "a"}));
    EXPECT_EQ(title(grid.Model(), 1), QStringLiteral(" ^ 1 Имя"));
}

TEST(ToolBarUtilsToolBar, HintsAndAutoSize) {
    QToolBar bar;
    QAction* a = bar.addAction(QStringLiteral("Обновить"));
    bar.addSeparator();
    QAction* b = bar.addAction(QStringLiteral("Закрыть"));
    a->setToolTip(QStringLiteral("old"));
    // SetupToolBar replaces each tooltip with the action's text, and auto-sizing makes the bar 4
    // pixels taller than its tallest button.
    SetupToolBar(&bar, true, true);
    EXPECT_EQ(a->toolTip(), QStringLiteral("Обновить"));
    int tallest = 0;
    for (QAction* x : {a, b}) tallest = std::max(tallest, bar.widgetForAction(x)->sizeHint().height());
    EXPECT_EQ(bar.height(), tallest + 4);

    QAction c(QStringLiteral("Выбрать"));
    // SetActionHints copies the text into both the tooltip and the status tip.
    SetActionHints({&c});
    EXPECT_EQ(c.toolTip(), QStringLiteral("Выбрать"));
    EXPECT_EQ(c.statusTip(), QStringLiteral("Выбрать"));
}

class OpenTextEditorTest : public WindowHooksFixture {
protected:
    void SetUp() override {
        WindowHooksFixture::SetUp();
        // The factory throws when Throws is set; otherwise it makes a fake editor whose load
        // result is Loads and records it in Made.
        SetTextEditorFactory([this]() -> TTextEditorWindow* {
            if (Throws) throw std::runtime_error("no database");
            auto* editor = new FakeTextEditor;
            editor->LoadSucceeds = Loads;
            Made << editor;
            return editor;
        });
    }
    void TearDown() override {
        SetTextEditorFactory(nullptr);
        // Made holds QPointers, so editors already freed by the code under test are null here and
        // delete does nothing.
        for (auto& e : Made) delete e.data();
        WindowHooksFixture::TearDown();
    }
    QList<QPointer<FakeTextEditor>> Made;
    bool Loads = true, Throws = false;
};

TEST_F(OpenTextEditorTest, OpensOnceRegistersAndReusesTheWindow) {
    TWindowsListFm list;
    // The name is trimmed for the object name, and kind 1 adds "_Fm_SQL" and chooses table MX_SQL,
    // column SQLDATA. The list entry keeps the untrimmed name followed by " :SQL".
    OpenTextEditor(QStringLiteral(" REPORT1 "), 17, QStringLiteral("descr"), 1);
    ASSERT_EQ(Made.size(), 1);
    FakeTextEditor* editor = Made[0];
    EXPECT_EQ(editor->objectName(), QStringLiteral("REPORT1_Fm_SQL"));
    EXPECT_EQ(editor->Column, QStringLiteral("SQLDATA"));
    EXPECT_EQ(editor->Table, QStringLiteral("MX_SQL"));
    EXPECT_EQ(editor->Id, 17);
    EXPECT_EQ(editor->Kind, 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(list.List()->item(0)->text(), QStringLiteral(" REPORT1  :SQL"));

    editor->hide();
    // The existing window is found even with a different case and no spaces; it is shown again,
    // not made or loaded again.
    OpenTextEditor(QStringLiteral("report1"), 17, QString(), 1); // found by name, not reloaded
    EXPECT_EQ(Made.size(), 1);
    EXPECT_EQ(editor->Loads, 1);
    EXPECT_TRUE(editor->isVisible());

    // An empty name opens nothing.
    OpenTextEditor(QVariant(), 1, QString(), 0);
    EXPECT_EQ(Made.size(), 1);
    EXPECT_EQ(TextEditorWindowName(QStringLiteral("A"), 0), QStringLiteral("A_Fm"));
    EXPECT_EQ(TextEditorWindowName(QStringLiteral("A"), 2), QStringLiteral("A_Fm_INI"));
    EXPECT_EQ(TextEditorSetupForKind(2).Table, QStringLiteral("MX_INI"));
}

TEST_F(OpenTextEditorTest, MissingRowOrFailureLeavesNoWindow) {
    TWindowsListFm list;
    Loads = false;
    OpenTextEditor(QStringLiteral("GONE"), 3, QString(), 0);
    // A failed load deletes the editor later, not at once, so deferred deletes run before checking
    // that it is gone, unlisted and not findable by name.
    tamsel::test::runDeferredDeletes();
    ASSERT_EQ(Made.size(), 1);
    EXPECT_TRUE(Made[0].isNull());
    EXPECT_EQ(list.List()->Count(), 0);
    EXPECT_EQ(FindWindowByName(QStringLiteral("GONE_Fm")), nullptr);

    Loads = true; // opening again tries again
    // Nothing from the failed attempt is left, so the same name gets a new window.
    OpenTextEditor(QStringLiteral("GONE"), 3, QString(), 0);
    ASSERT_EQ(Made.size(), 2);
    EXPECT_FALSE(Made[1].isNull());

    Throws = true;
    // An exception from the factory does not escape OpenTextEditor, and no window is left under
    // the name.
    EXPECT_NO_THROW(OpenTextEditor(QStringLiteral("OTHER"), 4, QString(), 0));
    EXPECT_EQ(FindWindowByName(QStringLiteral("OTHER_Fm")), nullptr);
}

} // namespace
