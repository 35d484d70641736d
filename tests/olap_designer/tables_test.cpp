// Data sources and fields: the checks of a posted row, the one main data
// source, roles moving titles between the layout lists and fact nodes, and
// loading the fields of the main data source.
#include "designerfixture.h"

#include "olap/designer/gridsearch.h"
#include "olap/grid/xpcontrols.h"
#include "platform/widgets/datasetgrid.h"
#include "support/deadline.h"

#include <QAction>
#include <QListWidget>
#include <QTest>

using namespace tamsel;
using namespace tamsel::olap;
using namespace designtest;

namespace {

// Inserts a row into the data-source table, sets its name and main flag, and posts it through the
// designer so the designer's checks run. An EDesignerError from a refused post is not caught here.
void addSource(TCubeDesignFm& fm, const QString& name, int isMain) {
    fm.InsertDataSource();
    fm.DataSetCds.fieldByName("NAME").setAsString(name);
    fm.DataSetCds.fieldByName("ISMAIN").setAsInteger(isMain);
    fm.PostDataSource();
}

// Collects each row in view order as "NAME=ISMAIN", reading view columns 0 and 2, as the expected
// strings in the test show.
QStringList mainFlags(dataset::TDataSet& t) {
    QStringList out;
    for (int pos = 0; pos < t.recordCount(); ++pos)
        out << t.viewValue(pos, 0).toString() + "=" + t.viewValue(pos, 2).toString();
    return out;
}

}  // namespace

// Posting a main source clears the flag of the earlier main one. After SALES(1), REGIONS(0) and
// GOODS(1), only GOODS is main.
TEST_F(DesignerTest, DataSourcesKeepOneMainAndUniqueNames) {
    addSource(*fm, "SALES", 1);
    addSource(*fm, "REGIONS", 0);
    addSource(*fm, "GOODS", 1);
    EXPECT_EQ(mainFlags(fm->DataSetCds), (QStringList{"SALES=0", "REGIONS=0", "GOODS=1"}));
    EXPECT_EQ(fm->DataSetCds.fieldByName("NAME").asString(), "GOODS") << "the posted row stays current";

    const struct {
        QString name;
        const char* message;
    } refused[] = {{"  ", "Имя не может быть пустым!"}, {"sales", "Имя не уникально"}};
    for (const auto& c : refused) {
        fm->InsertDataSource();
        fm->DataSetCds.fieldByName("NAME").setAsString(c.name);
        // A refused post throws with the text of the box and leaves the row in insert state, so
        // each case must cancel before the next one inserts.
        try {
            fm->PostDataSource();
            ADD_FAILURE() << "posted " << c.name.toStdString();
        } catch (const EDesignerError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(fm->DataSetCds.state(), dataset::TDataSetState::dsInsert);
        fm->CancelDataSource();
    }
    // Editing a row against its own name is no duplicate.
    fm->EditDataSource();
    // "goods" differs from the current row's own name only in case, and that comparison is skipped
    // when the row is edited.
    fm->DataSetCds.fieldByName("NAME").setAsString("goods");
    EXPECT_NO_THROW(fm->PostDataSource());
}

// Six field rows are refused, and each is cancelled after the throw. Names and titles of fields
// are compared across fields without regard to case ("region", "РЕГИОН"). A fact source is also
// compared with the user fact "Share", by name and by trimmed title.
TEST_F(DesignerTest, FieldChecksRefuseWithoutSideEffects) {
    addField("AMOUNT", "Сумма", frFact);
    addField("REGION", "Регион", frRow);
    answerPrompts({"Share"});
    fm->AddUserFact();
    const struct {
        QString name, title;
        int role;
        const char* message;
    } refused[] = {
        {"", "x", frRow, "Имя не может быть пустым!"},
        {"X", " ", frRow, "Отображаемое Имя не может быть пустым!"},
        {"region", "Другой", frFact, "Имя или Отображаемое Имя не уникально"},
        {"OTHER", "РЕГИОН", frFact, "Имя или Отображаемое Имя не уникально"},
        {"share", "Другая", frFact, "Имя факта не уникально !"},
        {"OTHER", " Share ", frFact, "Отображаемое имя факта не уникально!"},
    };
    // These snapshots are taken once, before the loop, because every refused case must leave the
    // fact list and the tree unchanged.
    const QStringList facts = fm->LayoutItems(frFact);
    const int nodes = fm->TreeSum->topLevelItemCount();
    // Each refused row is inserted afresh, so one case's values cannot carry over into the next.
    for (const auto& c : refused) {
        fm->InsertField();
        fm->FieldsCds.fieldByName("NAME").setAsString(c.name);
        fm->FieldsCds.fieldByName("TITLE").setAsString(c.title);
        fm->FieldsCds.fieldByName("VIDFIELD").setAsInteger(c.role);
        try {
            fm->PostField();
            ADD_FAILURE() << "posted " << c.name.toStdString();
        } catch (const EDesignerError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name.toStdString();
        }
        EXPECT_EQ(fm->FieldsCds.state(), dataset::TDataSetState::dsInsert);
        fm->CancelField();
        EXPECT_EQ(fm->LayoutItems(frFact), facts) << c.name.toStdString();
        EXPECT_EQ(fm->TreeSum->topLevelItemCount(), nodes) << c.name.toStdString();
    }
    // Only fact sources are compared with user facts.
    EXPECT_NO_THROW(addField("SHARE", "Доля", frRow));
}

// Changing the role moves the title. Going to fact appends it to the fact list and adds a fact
// node with the default Сумма tick. Going back to row appends it after Месяц and removes that
// node.
TEST_F(DesignerTest, RolesMoveTitlesBetweenListsAndFacts) {
    addField("REGION", "Регион", frRow);
    addField("MONTH", "Месяц", frRow);
    addField("AMOUNT", "Сумма", frFact);
    changeField("REGION", "Регион", frFact);
    EXPECT_EQ(fm->LayoutItems(frRow), QStringList{"Месяц"});
    EXPECT_EQ(fm->LayoutItems(frFact), (QStringList{"Сумма", "Регион"}));
    EXPECT_EQ(ticks(), (QStringList{"Сумма: Сумма(значение)", "Регион: Сумма(значение)"}));

    changeField("REGION", "Регион", frRow);
    EXPECT_EQ(fm->LayoutItems(frRow), (QStringList{"Месяц", "Регион"}));
    EXPECT_EQ(fm->LayoutItems(frFact), QStringList{"Сумма"});
    EXPECT_EQ(fm->TreeSum->topLevelItemCount(), 1);

    // A new display name renames in place, node and list item alike.
    addField("COST", "Затраты", frFact);
    // A new title renames in place. The node keeps AMOUNT as its name while its text changes, and
    // the list item stays ahead of Затраты.
    changeField("AMOUNT", "Выручка", frFact);
    EXPECT_EQ(fm->LayoutItems(frFact), (QStringList{"Выручка", "Затраты"}));
    EXPECT_EQ(fm->TreeSum->topLevelItem(0)->text(0), "Выручка");
    EXPECT_EQ(TCubeDesignFm::NodeData(fm->TreeSum->topLevelItem(0)).Name, "AMOUNT");
    // Even a change that only affects case renames in place, and the item keeps its first place in
    // the row list.
    changeField("MONTH", "месяц", frRow);
    EXPECT_EQ(fm->LayoutItems(frRow), (QStringList{"месяц", "Регион"}));
}

// Deleting the SHARE field removes its row title and also the user fact whose name matches it.
// Deleting AMOUNT removes the fact node of the fact source.
TEST_F(DesignerTest, DeletingAFieldRemovesItsTitleAndTheFactOfItsName) {
    addField("AMOUNT", "Сумма", frFact);
    addField("SHARE", "Доля поля", frRow);
    answerPrompts({"share"});
    fm->AddUserFact();
    ASSERT_EQ(fm->LayoutItems(frFact), (QStringList{"Сумма", "share"}));
    gotoField("SHARE");
    fm->DeleteField();
    EXPECT_TRUE(fm->LayoutItems(frRow).isEmpty());
    EXPECT_EQ(fm->LayoutItems(frFact), QStringList{"Сумма"});
    EXPECT_EQ(fm->TreeSum->topLevelItemCount(), 1);
    gotoField("AMOUNT");
    fm->DeleteField();
    EXPECT_TRUE(fm->LayoutItems(frFact).isEmpty());
    EXPECT_EQ(fm->TreeSum->topLevelItemCount(), 0);
}

// Without a main source, the action shows a box and loads nothing. With SALES as main, the fields
// of the data module's SALES are appended, and a second run finds them present already.
TEST_F(DesignerTest, FieldsOfTheMainDataSourceAreLoadedOnce) {
    fm->LoadFieldFromMainDataA->trigger();
    EXPECT_EQ(boxes(), QStringList{"Не удалось найти главный источник данных"});
    addSource(*fm, "REGIONS", 0);
    addSource(*fm, "SALES", 1);
    // The first row is REGIONS, not the main source, so the check after loading shows that the
    // action puts the table back on the row it started from.
    fm->DataSetCds.first();
    fm->LoadFieldFromMainDataA->trigger();
    EXPECT_EQ(fm->DataSetCds.recNo(), 1) << "the data-source table returns to its row";
    QStringList rows;
    for (int pos = 0; pos < fm->FieldsCds.recordCount(); ++pos) {
        QStringList cells;
        // Joins the first five view columns of each row with commas, in the form the expected list
        // shows.
        for (int f = 0; f < 5; ++f)
            cells << fm->FieldsCds.viewValue(pos, f).toString();
        rows << cells.join(",");
    }
    EXPECT_EQ(rows, (QStringList{"REGION,0,REGION_0,String,0", "MONTH,0,MONTH_0,Integer,0",
                                 "AMOUNT,0,AMOUNT_0,Float,0"}));
    // The second load leaves three rows and adds no box.
    fm->LoadFieldFromMainDataA->trigger();
    EXPECT_EQ(fm->FieldsCds.recordCount(), 3);
    EXPECT_EQ(boxes().size(), 1) << "loading again adds nothing and says nothing";
}

// Typing into a grid moves it to the first row whose value in the current
// column starts with what was typed; a character that finds nothing is not
// taken, Backspace takes one back, and a pause starts anew.
TEST_F(DesignerTest, TypingSearchesTheGrids) {
    // These are inserted in this order, so MONTH stands before MODEL and "mo" finds MONTH first.
    addField("REGION", "Регион", 2);
    addField("MONTH", "Месяц", 3);
    addField("MODEL", "Модель", 1);
    addField("AMOUNT", "Сумма", 4);
    fm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fm.get(), tamsel::test::kDeadlineMs));
    // The window has to be exposed and the fields tab shown so that the mouse clicks below land on
    // grid cells.
    fm->SetTab(1);
    widgets::TDataSetGrid* grid = fm->FieldsGrid;
    // The search helper is a child of the grid and is found by its type so its typed text can be
    // read.
    auto* search = grid->findChild<TGridIncrementalSearch*>();
    ASSERT_TRUE(search);
    // A click on the first row's name: that column is searched.
    const QModelIndex first = grid->model()->index(0, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    ASSERT_EQ(grid->SelectedFieldName(), "NAME");
    // Each character is sent as a press and a release with Key_unknown and the character as text,
    // so only the text reaches the search and no navigation key is involved.
    auto type = [grid](const QString& text) {
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, grid, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, grid, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };
    auto current = [this] { return fm->FieldsCds.fieldByName("NAME").asString(); };
    // "mo" is a prefix of both MONTH and MODEL regardless of case, and MONTH is the first row that
    // matches.
    type("mo");
    EXPECT_EQ(current(), "MONTH");
    // "mod" now matches MODEL only, so the current row moves on.
    type("d");
    EXPECT_EQ(current(), "MODEL");
    type("z");  // no MODZ: not taken
    // The refused "z" is not appended to the search text.
    EXPECT_EQ(search->Text(), "mod");
    EXPECT_EQ(current(), "MODEL");
    // Backspace drops only the last character that was taken.
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(search->Text(), "mo");
    // After the pause the search text empties by itself. The wait is bounded by the shared
    // deadline.
    EXPECT_TRUE(QTest::qWaitFor([search] { return search->Text().isEmpty(); }, tamsel::test::kDeadlineMs))
        << "the pause";
    // Titles, in Russian, in their own column.
    const QModelIndex title = grid->model()->index(0, 2);
    // Clicking a cell of column 2 switches the search to the titles. "су" matches Сумма regardless
    // of case.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(title).center());
    type("су");
    EXPECT_EQ(current(), "AMOUNT");
    // Not while a row is being edited.
    fm->EditField();
    // "ре" would reach Регион, but the search is off while the row is in edit state.
    type("ре");
    EXPECT_EQ(current(), "AMOUNT");
    fm->CancelField();
}
