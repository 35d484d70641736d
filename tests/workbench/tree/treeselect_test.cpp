// The check-mark window over the menu table: marks toggled by key, double
// click and the subtree actions, saved or discarded on closing.
#include "treefixture.h"

#include "data/messagebox.h"
#include "support/deadline.h"
#include "workbench/treefm.h"
#include "workbench/treeselectfm.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTimer>
#include <functional>

using namespace tamsel;
using test::findNode;
using workbench::NewTreeWindow;
using workbench::TMenuCheckFm;
using workbench::TMxDBTree;

namespace {

// Runs Execute of the window and, once it shows, act on it; returns Execute's answer.
bool executeWith(TMenuCheckFm* form, const std::function<void(TMenuCheckFm*)>& act) {
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), form);
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form, tamsel::test::kDeadlineMs));
        act(form);
        if (form->isVisible()) { // never leave a test waiting
            ADD_FAILURE() << "the window stayed open";
            form->SelectA->trigger();
        }
    });
    return form->Execute();
}

// The centre of a node's check-mark box in the view.
QPoint CheckBoxCentre(QTreeWidget* view, QTreeWidgetItem* item) {
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    if (!item->icon(0).isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = item->icon(0);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    }
    option.checkState = item->checkState(0);
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

QList<int> sorted(QList<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class MenuCheck : public test::TreeFixture {
protected:
    void TearDown() override {
        delete form;
        test::TreeFixture::TearDown();
    }
    TMenuCheckFm* form = nullptr;
};

// A click on a mark's box toggles it, as Space and a double click on a leaf do.
TEST_F(MenuCheck, AClickOnTheBoxTogglesTheMark) {
    form = NewTreeWindow<TMenuCheckFm>();
    TMxDBTree* t = form->Tree;
    t->RefreshTree();
    EXPECT_TRUE(executeWith(form, [&](TMenuCheckFm*) {
        QTreeWidgetItem* node = findNode(t, 8);
        ASSERT_NE(node, nullptr);
        const QPoint box = CheckBoxCentre(t->TreeView, node);
        QTest::mouseClick(t->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, box);
        EXPECT_EQ(node->checkState(0), Qt::Checked);
        EXPECT_EQ(t->Checks, QList<int>{8});
        QTest::mouseClick(t->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, box);
        EXPECT_EQ(node->checkState(0), Qt::Unchecked);
        EXPECT_TRUE(t->Checks.isEmpty());
        QTest::mouseClick(t->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, box);
        QTest::keyClick(t->TreeView, Qt::Key_Return); // saves
    }));
    EXPECT_EQ(t->Checks, QList<int>{8});
}

TEST_F(MenuCheck, MarksAreSavedOnlyWhenTheUserSavesThem) {
    form = NewTreeWindow<TMenuCheckFm>();
    EXPECT_EQ(form->objectName(), "MenuCheckFm");
    TMxDBTree* t = form->Tree;
    EXPECT_TRUE(t->CheckMarks);
    EXPECT_EQ(t->TableName, "MX_MENU");
    t->AddCheck(3);
    t->RefreshTree();

    // Space toggles the selected node, a double click toggles a leaf, and
    // Enter saves and closes without a question.
    EXPECT_TRUE(executeWith(form, [&](TMenuCheckFm* f) {
        ASSERT_NE(t->Selected(), nullptr); // the first node by name
        EXPECT_EQ(t->Selected()->Data.Id, 8);
        findNode(t, 1)->setExpanded(true);
        ASSERT_NE(findNode(t, 3), nullptr);
        EXPECT_EQ(findNode(t, 3)->checkState(0), Qt::Checked);
        t->TreeView->setCurrentItem(findNode(t, 8));
        QTest::keyClick(t->TreeView, Qt::Key_Space);
        EXPECT_EQ(findNode(t, 8)->checkState(0), Qt::Checked);
        t->TreeView->setCurrentItem(findNode(t, 3));
        const QPoint at = t->TreeView->visualItemRect(findNode(t, 3)).center();
        QTest::mouseDClick(t->TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(findNode(t, 3)->checkState(0), Qt::Unchecked);
        QTest::keyClick(t->TreeView, Qt::Key_Return); // saves
        EXPECT_FALSE(f->isVisible());
    }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(t->Checks, QList<int>{8});

    // Esc after a change asks; No answers false. Every Execute asks again,
    // also after an earlier showing was saved.
    boxes.answers = {data::mrNo};
    EXPECT_FALSE(executeWith(form, [&](TMenuCheckFm*) {
        t->TreeView->setCurrentItem(findNode(t, 2));
        form->CheckSubA->trigger();
        QTest::keyClick(form, Qt::Key_Escape);
    }));
    EXPECT_EQ(lastBox(), "Сохранить отметку?");
    boxes.shown.clear();
    boxes.answers = {data::mrYes};
    EXPECT_TRUE(executeWith(form, [&](TMenuCheckFm* f) { f->close(); }));
    EXPECT_EQ(lastBox(), "Сохранить отметку?");
}

TEST_F(MenuCheck, SubtreeActionsMarkUnmarkAndInvertTheSelectedBranch) {
    form = NewTreeWindow<TMenuCheckFm>();
    TMxDBTree* t = form->Tree;
    form->show();
    findNode(t, 1)->setExpanded(true);
    t->TreeView->setCurrentItem(findNode(t, 2)); // Docs: Letter, Sub, Deep
    t->AddCheck(4);
    t->RefreshTree();
    form->CheckSubInvertA->trigger();
    EXPECT_EQ(sorted(t->Checks), (QList<int>{2, 5, 7}));
    form->CheckSubA->trigger();
    EXPECT_EQ(sorted(t->Checks), (QList<int>{2, 4, 5, 7}));
    form->UnCheckSubA->trigger();
    EXPECT_TRUE(t->Checks.isEmpty());
    boxes.answers = {data::mrNo};
    form->close();
}
