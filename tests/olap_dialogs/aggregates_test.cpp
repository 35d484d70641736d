// The facts dialog: the tree of facts, functions and sub-functions, check
// clicks, formats, adding and removing user facts, OK and Cancel.
#include "dialogfixture.h"

#include "olap/dialogs/aggregatesfm.h"
#include "olap/dialogs/checkkeys.h"
#include "olap/engine/summarysettings.h"
#include "olap/grid/xpcontrols.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

using namespace tamsel::olap;
using dlgtest::Shop;

namespace {

// Each index in the path selects one level: the first picks a top-level item and each later one
// picks a child of the item before it. So {0, 0, 1} is fact 0, its function 0 and that function's
// sub-function 1.
TXPCheckTreeNode* node(TXPCheckTreeView* tree, std::initializer_list<int> path) {
    QTreeWidgetItem* item = nullptr;
    for (int i : path)
        item = item ? item->child(i) : tree->topLevelItem(i);
    return TXPCheckTreeView::AsNode(item);
}

// Returns the column-0 captions of the direct children, in tree order, so that a whole level can
// be compared with one QStringList.
QStringList children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Adds a user fact through the dialog's input box.
void addFact(TfmAggregates& dialog, const QString& answer) {
    // The answer is captured by value because the dialog keeps the lambda after addFact returns.
    // The checks on caption, prompt and default run each time the add action asks for a name.
    dialog.InputBox = [answer](const QString& caption, const QString& prompt, const QString& def) {
        EXPECT_EQ(caption, "Добавить новый факт");
        EXPECT_EQ(prompt, "Имя факта:");
        EXPECT_EQ(def, "Без имени");
        return answer;
    };
    dialog.tbAddSummary->trigger();
}

}  // namespace

// Runs once without and once with statistic functions. The option only changes how many functions
// a source fact lists: 3 or 11.
TEST(AggregatesDialog, TreeListsFunctionsByStatisticsOptionAndUserFacts) {
    for (const bool statistics : {false, true}) {
        Shop shop(statistics);
        shop.view.SummarySettings().AddSummary("Двойная", "\"V\"*2");
        TfmAggregates dialog;
        dialog.Setup(shop.view);
        // The three items are V, Q and the user fact "Двойная" added above.
        ASSERT_EQ(dialog.tv->topLevelItemCount(), 3);
        QTreeWidgetItem* v = dialog.tv->topLevelItem(0);
        EXPECT_EQ(v->text(0), "V");
        EXPECT_EQ(v->childCount(), statistics ? 11 : 3);
        EXPECT_EQ(children(v).mid(0, 3), QStringList({"Сумма", "Колич", "Среднее"}));
        EXPECT_EQ(children(v->child(0)),
                  QStringList({"значение", "ранг стр.", "ранг кол.", "% стр.", "% кол.", "сравн. с пред. стр.",
                               "сравн. с пред. кол.", "сумм. по стр.", "сумм. по кол."}));
        // A user fact gets one function, while a source fact lists all its functions.
        EXPECT_EQ(dialog.tv->topLevelItem(2)->childCount(), 1);  // a user fact: its first function
        // Only the value of the sum shows by default.
        EXPECT_EQ(node(dialog.tv, {0})->CheckState(), csChecked);
        // The sum's value sub-function is checked, and so is every level above it. Its other
        // sub-functions and V's other functions start unchecked.
        EXPECT_EQ(node(dialog.tv, {0, 0})->CheckState(), csChecked);
        EXPECT_EQ(node(dialog.tv, {0, 0, 0})->CheckState(), csChecked);
        EXPECT_EQ(node(dialog.tv, {0, 0, 1})->CheckState(), csUnchecked);
        EXPECT_EQ(node(dialog.tv, {0, 1})->CheckState(), csUnchecked);
    }
}

// Check clicks change only the dialog's own copy. The view sees them only after Apply.
TEST(AggregatesDialog, ChecksFollowTheFactsPartsAndReachTheViewOnOk) {
    Shop shop;
    TfmAggregates dialog;
    dialog.Setup(shop.view);
    // Ticking a function shows its value; unticking the last shown
    // sub-function of V unticks its function and the fact.
    ToggleCheckNode(dialog.tv, node(dialog.tv, {0, 4}));
    // Function 4 of V is the one the later comment calls Макс. Ticking a function ticks its first
    // sub-function, the value.
    EXPECT_EQ(node(dialog.tv, {0, 4, 0})->CheckState(), csChecked);
    ToggleCheckNode(dialog.tv, node(dialog.tv, {0, 0, 0}));
    // The sum now has no checked sub-function, so it unchecks. V stays checked because Макс's
    // value is still shown.
    EXPECT_EQ(node(dialog.tv, {0, 0})->CheckState(), csUnchecked);
    EXPECT_EQ(node(dialog.tv, {0})->CheckState(), csChecked);  // Макс still shows
    ToggleCheckNode(dialog.tv, node(dialog.tv, {0, 4, 0}));
    // With Макс's value gone too, none of V's sub-functions shows, so V itself unchecks.
    EXPECT_EQ(node(dialog.tv, {0})->CheckState(), csUnchecked);
    // Ticking Q's rank by row.
    ToggleCheckNode(dialog.tv, node(dialog.tv, {1, 0, 1}));
    // Nothing reaches the view before OK.
    TSummaryInfo* v = shop.view.SummarySettings().FindByFieldName("V");
    TSummaryInfo* q = shop.view.SummarySettings().FindByFieldName("Q");
    EXPECT_TRUE(v->Visible());
    EXPECT_FALSE(q->Function(0).SubFunction(1).Visible);
    // Apply copies the dialog's settings into the view. V becomes hidden, and Q's rank by row
    // becomes visible next to its default value.
    dialog.Apply();
    EXPECT_FALSE(v->Visible());
    EXPECT_TRUE(q->Function(0).SubFunction(1).Visible);
    EXPECT_TRUE(q->Function(0).SubFunction(0).Visible);
}

TEST(AggregatesDialog, DetailsBoxShowsFormulaOrFormat) {
    Shop shop;
    shop.view.SummarySettings().AddSummary("Двойная", "\"V\"*2");
    TfmAggregates dialog;
    dialog.Setup(shop.view);
    // A function of a predefined fact: the details box holds a disabled placeholder, removing is
    // disabled and the formula button is hidden.
    dialog.tv->setCurrentItem(node(dialog.tv, {0, 1}));
    EXPECT_EQ(dialog.gbDetails->title(), "Пользовательская формула");
    EXPECT_EQ(dialog.ed->text(), "Предопределенный факт");
    EXPECT_FALSE(dialog.ed->isEnabled());
    EXPECT_FALSE(dialog.tbRemoveSummary->isEnabled());
    EXPECT_TRUE(dialog.btnFormula->isHidden());

    // A user fact: its formula is shown read-only, and it can be removed or have its formula
    // edited.
    dialog.tv->setCurrentItem(node(dialog.tv, {2}));
    EXPECT_EQ(dialog.ed->text(), "\"V\"*2");
    EXPECT_TRUE(dialog.ed->isEnabled() && dialog.ed->isReadOnly());
    EXPECT_TRUE(dialog.tbRemoveSummary->isEnabled());
    EXPECT_FALSE(dialog.btnFormula->isHidden());

    // A sub-function's format is edited in place and reaches the view on OK.
    dialog.tv->setCurrentItem(node(dialog.tv, {0, 0, 3}));
    // Sub-function 3 of V's sum is "% стр." from the list above. For a sub-function the box edits
    // its format string, and removing stays disabled.
    EXPECT_EQ(dialog.gbDetails->title(), "Формат");
    EXPECT_FALSE(dialog.ed->isReadOnly());
    EXPECT_FALSE(dialog.tbRemoveSummary->isEnabled());
    // Selecting all and then typing replaces the old format. Each keystroke reaches Copy() at
    // once, but the view is unchanged until Apply.
    dialog.ed->selectAll();
    QTest::keyClicks(dialog.ed, "0.0%");
    EXPECT_EQ(dialog.Copy()->GetItem(0)->Function(0).SubFunction(3).FormatString, "0.0%");
    EXPECT_NE(shop.view.SummarySettings().GetItem(0)->Function(0).SubFunction(3).FormatString, "0.0%");
    dialog.Apply();
    EXPECT_EQ(shop.view.SummarySettings().GetItem(0)->Function(0).SubFunction(3).FormatString, "0.0%");
}

TEST(AggregatesDialog, AddingAndRemovingUserFacts) {
    Shop shop;
    TfmAggregates dialog;
    dialog.Setup(shop.view);
    // Answering with the offered default name "Без имени" adds nothing, so the tree keeps its two
    // facts.
    addFact(dialog, "Без имени");
    EXPECT_EQ(dialog.tv->topLevelItemCount(), 2);
    addFact(dialog, "Доля");
    ASSERT_EQ(dialog.tv->topLevelItemCount(), 3);
    // The new fact becomes current and shows its first function's value. Its formula starts as
    // "0".
    EXPECT_EQ(dialog.tv->currentItem(), dialog.tv->topLevelItem(2));
    EXPECT_EQ(node(dialog.tv, {2})->CheckState(), csChecked);
    EXPECT_EQ(node(dialog.tv, {2, 0, 0})->CheckState(), csChecked);
    EXPECT_EQ(dialog.ed->text(), "0");
    // Removed again before OK: the view keeps its two facts.
    dialog.tbRemoveSummary->trigger();
    EXPECT_EQ(dialog.tv->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.Copy()->Count(), 2);
    dialog.Apply();
    EXPECT_EQ(shop.view.SummarySettings().Count(), 2);

    // The same dialog stays usable after Apply. A second Apply carries the new fact into the view
    // as item 2, marked as a user fact with formula "0".
    addFact(dialog, "Доля");
    dialog.Apply();
    ASSERT_EQ(shop.view.SummarySettings().Count(), 3);
    TSummaryInfo* added = shop.view.SummarySettings().GetItem(2);
    EXPECT_TRUE(added->IsUserFact());
    EXPECT_EQ(added->DisplayName(), "Доля");
    EXPECT_EQ(added->Formula(), "0");
    EXPECT_TRUE(added->Function(0).SubFunction(0).Visible);
}

TEST(AggregatesDialog, CancelLeavesTheViewAsItWas) {
    Shop shop;
    TfmAggregates dialog;
    // This answer skips the checks made in addFact. It only needs some non-default name so that a
    // fact is really added.
    dialog.InputBox = [](const QString&, const QString&, const QString&) { return QStringLiteral("Новый"); };
    // answer starts as true, so reading false afterwards shows that Execute itself returned false.
    const bool ok = [&] {
        bool answer = true;
        EXPECT_TRUE(tamsel::test::WhileModal([&] { answer = dialog.Execute(shop.view); },
                                        [&](QWidget*) {
                                            // Runs while Execute's modal loop is up. It adds a
                                            // fact, unticks V's sum value and then presses Esc,
                                            // which cancels all of it.
                                            dialog.tbAddSummary->trigger();
                                            ToggleCheckNode(dialog.tv, node(dialog.tv, {0, 0, 0}));
                                            QTest::keyClick(dialog.tv, Qt::Key_Escape);
                                        }));
        return answer;
    }();
    EXPECT_FALSE(ok);
    // The view keeps its two facts, and V is still visible.
    EXPECT_EQ(shop.view.SummarySettings().Count(), 2);
    EXPECT_TRUE(shop.view.SummarySettings().GetItem(0)->Visible());

    // Space ticks, Enter confirms.
    bool answer = false;
    // The dialog is executed again on the same view. Item {1, 0, 2} is Q's sum, "ранг кол.". Space
    // ticks it and Return accepts, so the setting reaches the view.
    EXPECT_TRUE(tamsel::test::WhileModal([&] { answer = dialog.Execute(shop.view); },
                                    [&](QWidget*) {
                                        dialog.tv->setCurrentItem(node(dialog.tv, {1, 0, 2}));
                                        QTest::keyClick(dialog.tv, Qt::Key_Space);
                                        QTest::keyClick(dialog.tv, Qt::Key_Return);
                                    }));
    EXPECT_TRUE(answer);
    EXPECT_TRUE(shop.view.SummarySettings().GetItem(1)->Function(0).SubFunction(2).Visible);
}
