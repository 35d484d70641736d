// The tree window with its node dialog, and the one-node picker, driven
// through their keys and actions.
#include "treefixture.h"

#include "data/messagebox.h"
#include "data/windowlist.h"
#include "workbench/treeeditfm.h"
#include "workbench/treefm.h"
#include "workbench/treepickfm.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <functional>

using namespace tamsel;
using workbench::NewTreeWindow;
using workbench::TMxDBTree;
using workbench::TMxSelectOneTreeFm;
using workbench::TMxTreeNode;
using workbench::TTreeEditFm;
using workbench::TTreeFm;
using test::findNode;
using test::WhileModal;

namespace {

// A tree window over the menu table, as the administration windows are.
class MenuTreeTestFm : public TTreeFm {
public:
    // Unique names are switched on here so that giving a node another node's name, later in the
    // dialog test, brings up the tree's box.
    void Configure() override {
        test::configureMenuTree(Tree);
        Tree->UniqueNames = true;
        setWindowTitle(QStringLiteral("Меню"));
    }
};

QPoint centreOf(TMxDBTree* tree, int id) { return tree->TreeView->visualItemRect(findNode(tree, id)).center(); }

} // namespace

// The fixture adds the two windows under test to the tree fixture's database, connection and
// recording message boxes.
class TreeWindows : public test::TreeFixture {
protected:
    // Both windows and the shared node dialog are deleted before the base TearDown restores the
    // message-box seam and frees the connections. Deleting a null pointer does nothing, so a test
    // may leave either window unset.
    void TearDown() override {
        delete window;
        delete picker;
        delete TTreeEditFm::Shared();
        test::TreeFixture::TearDown();
    }
    MenuTreeTestFm* window = nullptr;
    TMxSelectOneTreeFm* picker = nullptr;
};

TEST_F(TreeWindows, NodeDialogAddsAndChangesNodesOfTheWindowsTree) {
    window = NewTreeWindow<MenuTreeTestFm>();
    window->show();
    TMxDBTree* t = window->Tree;
    // The first show selects the first node and opens it.
    ASSERT_NE(t->Selected(), nullptr);
    // The status text is the DESCR of the current node: row 1 holds 'the root'.
    EXPECT_EQ(t->Selected()->Data.Id, 1);
    EXPECT_TRUE(t->Selected()->isExpanded());
    EXPECT_EQ(window->StatusText(), "the root");
    EXPECT_EQ(window->windowTitle(), "Меню");

    // Change: the dialog shows the node, F10 saves, the status follows.
    t->TreeView->setCurrentItem(findNode(t, 3));
    EXPECT_TRUE(WhileModal([&] { window->UpdateA->trigger(); },
                           [&](QWidget* modal) {
                               auto* dlg = qobject_cast<TTreeEditFm*>(modal);
                               ASSERT_NE(dlg, nullptr);
                               EXPECT_EQ(dlg->windowTitle(), "Редактирование");
                               EXPECT_EQ(dlg->Edit1->text(), "Note");
                               EXPECT_EQ(dlg->Edit2->text(), "a note");
                               EXPECT_FALSE(dlg->CheckBox1->isChecked());
                               dlg->Edit2->setFocus();
                               // The typed text lands after the existing "a note", which gives the
                               // "a note more" that is then expected both in the row and in the
                               // status.
                               QTest::keyClicks(dlg->Edit2, " more");
                               QTest::keyClick(dlg, Qt::Key_F10);
                           }));
    EXPECT_EQ(scalar("select DESCR from MX_MENU where ID = 3").toString(), "a note more");
    EXPECT_EQ(window->StatusText(), "a note more");

    // Add beside the leaf: the dialog starts from the selected node.
    EXPECT_TRUE(WhileModal([&] { window->InsertA->trigger(); },
                           [&](QWidget* modal) {
                               auto* dlg = qobject_cast<TTreeEditFm*>(modal);
                               ASSERT_NE(dlg, nullptr);
                               // A new node's dialog starts from the selected node's values, so
                               // the name box shows "Note" until it is overwritten.
                               EXPECT_EQ(dlg->windowTitle(), "Новая запись");
                               EXPECT_EQ(dlg->Edit1->text(), "Note");
                               dlg->Edit1->setText("Reports");
                               dlg->Edit2->setText("all reports");
                               dlg->CheckBox1->setFocus();
                               // Space on the focused check box ticks it, so the new row is
                               // expected with ISFOLDER = 1.
                               QTest::keyClick(dlg->CheckBox1, Qt::Key_Space);
                               QTest::keyClick(dlg, Qt::Key_F10);
                           }));
    // On failure the last box and a summary of the row are streamed, to show why the count missed.
    // IDPARENT = 1 shows that the new node went beside Note, under Root.
    EXPECT_EQ(count("NAME = 'Reports' and IDPARENT = 1 and ISFOLDER = 1 and DESCR = 'all reports'"), 1)
        << lastBox().toStdString() << scalar("select ISFOLDER || IDPARENT || DESCR from MX_MENU where NAME = 'Reports'").toString().toStdString();
    EXPECT_EQ(t->Selected()->text(0), "Reports");
    EXPECT_EQ(window->StatusText(), "all reports");

    // Another node's name: the tree's box, and the dialog closes anyway.
    EXPECT_TRUE(WhileModal([&] { window->UpdateA->trigger(); },
                           [&](QWidget* modal) {
                               auto* dlg = qobject_cast<TTreeEditFm*>(modal);
                               ASSERT_NE(dlg, nullptr);
                               // "Note" belongs to row 3, so with unique names the save is
                               // refused. The folder box is cleared as well, yet the Reports row
                               // is expected to keep its single copy.
                               dlg->Edit1->setText("Note");
                               dlg->CheckBox1->setChecked(false);
                               QTest::keyClick(dlg, Qt::Key_F10);
                           }));
    EXPECT_EQ(lastBox(), "Имя узла не уникально: \"Note\"");
    // After the refusal the dialog is expected to close rather than stay open for another try.
    EXPECT_FALSE(TTreeEditFm::Shared()->isVisible());
    EXPECT_EQ(count("NAME = 'Reports'"), 1);

    // Esc cancels without writing.
    EXPECT_TRUE(WhileModal([&] { window->UpdateA->trigger(); },
                           [&](QWidget* modal) {
                               auto* dlg = qobject_cast<TTreeEditFm*>(modal);
                               ASSERT_NE(dlg, nullptr);
                               dlg->Edit1->setText("Cancelled");
                               QTest::keyClick(dlg, Qt::Key_Escape);
                           }));
    EXPECT_EQ(count("NAME = 'Cancelled'"), 0);

    // Adding or changing needs a selected node.
    t->TreeView->setCurrentItem(nullptr);
    // With no current node, neither action should open the dialog, so WhileModal is expected to
    // answer false. The close handler is only there in case one opens.
    EXPECT_FALSE(WhileModal([&] { window->InsertA->trigger(); }, [](QWidget* modal) { modal->close(); }));
    EXPECT_FALSE(WhileModal([&] { window->UpdateA->trigger(); }, [](QWidget* modal) { modal->close(); }));
}

TEST_F(TreeWindows, NodeDialogOpensCentredAndWideEnoughForItsCaption) {
    window = NewTreeWindow<MenuTreeTestFm>();
    window->show();
    window->Tree->TreeView->setCurrentItem(findNode(window->Tree, 3));
    // Each action is checked, since each sets a different caption ("Новая запись" or
    // "Редактирование").
    for (QAction* action : {window->InsertA, window->UpdateA}) {
        EXPECT_TRUE(WhileModal([&] { action->trigger(); },
                               [&](QWidget* dlg) {
                                   const QSize screen = dlg->screen()->size();
                                   // Centred within the frame's few pixels.
                                   const QRect g = dlg->frameGeometry();
                                   // The frame's centre is compared with the screen's centre. For
                                   // example, on a 1920-pixel-wide screen a 400-pixel frame must
                                   // start within 4 pixels of x = 760.
                                   EXPECT_LE(std::abs(g.x() + g.width() / 2.0 - screen.width() / 2.0), 4) << g.x();
                                   EXPECT_LE(std::abs(g.y() + g.height() / 2.0 - screen.height() / 2.0), 4) << g.y();
                                   // Room for the whole caption beside the title bar's icon and buttons.
                                   const int caption = dlg->fontMetrics().horizontalAdvance(dlg->windowTitle());
                                   // The 160 pixels leave room for the title bar's icon and
                                   // buttons beside the caption's measured width.
                                   EXPECT_GE(dlg->width(), caption + 160) << dlg->windowTitle().toStdString();
                                   QTest::keyClick(dlg, Qt::Key_Escape);
                               }));
    }
}

TEST_F(TreeWindows, DeleteAsksFirstAndSelectOpensFolders) {
    window = NewTreeWindow<MenuTreeTestFm>();
    window->show();
    TMxDBTree* t = window->Tree;
    t->TreeView->setCurrentItem(findNode(t, 3));
    // The first answer is No, so the row must survive. The second answer, Yes, must remove both
    // the row and its loaded node.
    boxes.answers = {data::mrNo};
    window->DeleteA->trigger();
    EXPECT_EQ(lastBox(), "Удалить: Note ?");
    EXPECT_EQ(count("ID = 3"), 1);
    boxes.answers = {data::mrYes};
    window->DeleteA->trigger();
    EXPECT_EQ(count("ID = 3"), 0);
    EXPECT_EQ(findNode(t, 3), nullptr);

    // Select on a folder opens or closes it; on a leaf of the base window
    // it fires the tree's select event without going round in circles.
    t->TreeView->setCurrentItem(findNode(t, 2));
    // On a folder Select toggles expansion: the first trigger opens Docs and the second closes it.
    window->SelectA->trigger();
    EXPECT_TRUE(findNode(t, 2)->isExpanded());
    window->SelectA->trigger();
    EXPECT_FALSE(findNode(t, 2)->isExpanded());
    t->TreeView->setCurrentItem(findNode(t, 8));
    window->SelectA->trigger();
    // After Select on leaf 8 and a refresh, the selection is expected to stay on row 8.
    window->RefreshA->trigger();
    EXPECT_EQ(t->Selected()->Data.Id, 8);
}

TEST_F(TreeWindows, TreeWindowsJoinTheWindowListButThePickerDoesNot) {
    data::TWindowsListFm list;
    window = NewTreeWindow<MenuTreeTestFm>();
    // Creating the tree window adds one entry, captioned with the title that Configure sets.
    // Creating the picker leaves the count at 1.
    ASSERT_EQ(list.List()->Count(), 1);
    EXPECT_EQ(list.List()->Record(0).Caption, "Меню");
    picker = NewTreeWindow<TMxSelectOneTreeFm>();
    EXPECT_EQ(list.List()->Count(), 1);
    EXPECT_FALSE(picker->Tree->Loaded); // loaded at its first show
    // The window is deleted here, while the list it joined still exists. Left to TearDown it would
    // go after the local list has been destroyed.
    delete window;
    window = nullptr;
}

class TreePicker : public TreeWindows {
protected:
    // The picker is pointed at MX_MENU field by field through its setters, rather than through
    // configureMenuTree.
    void makePicker() {
        picker = NewTreeWindow<TMxSelectOneTreeFm>();
        picker->SetTableName("MX_MENU");
        picker->SetFieldId("ID");
        picker->SetFieldName("NAME");
        picker->SetFieldNameUp("NAMEUP");
        picker->SetFieldIsFolder("ISFOLDER");
        picker->SetFieldIdParent("IDPARENT");
        picker->SetFieldSortOrder("SORTORD");
        picker->SetFieldDescription("DESCR");
    }
    // Shows the picker modally, lets act work in it, returns exec's result.
    int pick(const std::function<void(TMxSelectOneTreeFm*)>& act) {
        // Stays -1 if exec never returns inside WhileModal, so a picker that never showed is
        // visible in the result.
        int result = -1;
        const bool shown = WhileModal([&] { result = picker->exec(); },
                                      [&](QWidget*) { act(picker); });
        EXPECT_TRUE(shown);
        return result;
    }
};

TEST_F(TreePicker, EnterPicksAnyNodeDoubleClickOnlyLeavesEscNothing) {
    makePicker();
    // Enter on a folder picks the folder.
    EXPECT_EQ(pick([](TMxSelectOneTreeFm* p) {
                  EXPECT_EQ(p->windowTitle(), "Выберите значение");
                  // In the picker, Insert is disabled while shown and is expected hidden
                  // afterwards.
                  EXPECT_FALSE(p->InsertA->isEnabled());
                  p->Tree->TreeView->setCurrentItem(findNode(p->Tree, 1));
                  QTest::keyClick(p->Tree->TreeView, Qt::Key_Return);
              }),
              data::mrOk);
    // Enter picks even a folder: Root gives id 1 and name "Root".
    EXPECT_EQ(picker->ValueId, QVariant(1));
    EXPECT_EQ(picker->ValueName, QVariant("Root"));
    EXPECT_FALSE(picker->InsertA->isVisible());

    // A double click on a folder only opens it; on a leaf it picks.
    EXPECT_EQ(pick([](TMxSelectOneTreeFm* p) {
                  TMxDBTree* t = p->Tree;
                  QWidget* vp = t->TreeView->viewport();
                  findNode(t, 1)->setExpanded(true);
                  // Double clicking folder Docs only expands it and keeps the picker open. Double
                  // clicking leaf Letter then closes it with id 4.
                  QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, centreOf(t, 2));
                  EXPECT_TRUE(p->isVisible());
                  EXPECT_TRUE(findNode(t, 2)->isExpanded());
                  QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, centreOf(t, 4));
              }),
              data::mrOk);
    EXPECT_EQ(picker->ValueId, QVariant(4));
    EXPECT_EQ(picker->ValueName, QVariant("Letter"));

    // Esc closes without a value; so does the close box after an earlier pick.
    EXPECT_EQ(pick([](TMxSelectOneTreeFm* p) { QTest::keyClick(p->Tree->TreeView, Qt::Key_Escape); }),
              data::mrCancel);
    // After an earlier pick, the close box is still expected to answer mrCancel.
    EXPECT_EQ(pick([](TMxSelectOneTreeFm* p) { p->close(); }), data::mrCancel);
}

TEST_F(TreePicker, ChangedSettingsReloadTheTreeAtTheNextShow) {
    makePicker();
    QStringList roots;
    auto readRoots = [&](TMxSelectOneTreeFm* p) {
        roots = captions(p->Tree->TreeView->invisibleRootItem());
        p->close();
    };
    pick(readRoots);
    // Top-level rows come in SORTORD order: Root 1, Other 2, Loose 3.
    EXPECT_EQ(roots, QStringList({"Root", "Other", "Loose"}));
    EXPECT_FALSE(picker->ConfigChanged);
    picker->SetWhereSql("ISFOLDER = 1");
    // Changing the filter marks the settings as changed, and the next show reloads. Loose is a
    // leaf, so only the two folders remain.
    EXPECT_TRUE(picker->ConfigChanged);
    pick(readRoots);
    EXPECT_EQ(roots, QStringList({"Root", "Other"}));

    // Another table: the variables.
    exec("insert into MX_VAR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, VARVAL) values "
         "(1, 0, 'Vars', 'VARS', 1, '', null), (2, 0, 'Rate', 'RATE', 0, 'the rate', '5')");
    // The filter is cleared so that the leaf Rate shows too. Sorting by NAME puts Rate before
    // Vars.
    picker->SetWhereSql("");
    picker->SetTableName("MX_VAR");
    picker->SetFieldSortOrder("NAME");
    pick(readRoots);
    EXPECT_EQ(roots, QStringList({"Rate", "Vars"}));
}
