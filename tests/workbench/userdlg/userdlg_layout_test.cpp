// Where the dialog puts its rows and how large it makes itself.
#include "userdlgfixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>

using namespace tamsel;
using tamsel::test::UserDlgTest;

namespace {

TEST_F(UserDlgTest, EmptyDialogIs209By80) {
    dialog->SetUnattended(true);
    dialog->Init(nullptr);
    EXPECT_FALSE(dialog->Start(0));
    // This matches the size formula checked in the rows test when MaxRight is 0 and the next top
    // is 10: max(0 + 10, 189) + 20 = 209 and 40 + 10 + 30 = 80.
    EXPECT_EQ(dialog->StartSize(), QSize(209, 80));
}

TEST_F(UserDlgTest, RowsStackLabelsAtTenControlsAt120CentredOnTheirLabels) {
    dialog->SetUnattended(true);
    const int s = dialog->AddString("Client", 150, "Клиент", "");
    // A long caption wraps within 100 pixels and makes its row taller.
    const int n = dialog->AddNum("Amount", 0, "Сумма платежа по договору поставки", 1000, 2);
    const int b = dialog->AddBoolean("All", "Все записи");
    const int v = dialog->AddLabel2("Info", 300, "Справка", "Текст справки", -1, "DEFAULT", false);

    // Rows start at y 10. Each row moves top down by the taller of its label and control, plus 10,
    // and right tracks the furthest right edge of any control.
    int top = 10, right = 0;
    for (int i : {s, n, b, v}) {
        SCOPED_TRACE(i);
        const workbench::TMxEnter* item = dialog->Item(i);
        QLabel* label = item->Lb;
        QWidget* control = item->Obj;
        EXPECT_EQ(label->pos(), QPoint(10, top));
        EXPECT_LE(label->width(), 100);
        EXPECT_EQ(control->x(), 120);
        const int middle = label->y() + label->height() / 2;
        // The value label from AddLabel2 starts level with its caption label. The other controls
        // are centred on their label within one pixel.
        if (i == v)
            EXPECT_EQ(control->y(), label->y());
        else
            EXPECT_LE(std::abs(control->y() + control->height() / 2 - middle), 1);
        top += std::max(label->height(), control->height()) + 10;
        right = std::max(right, control->x() + control->width());
    }
    EXPECT_EQ(dialog->NextTop(), top);
    EXPECT_GT(dialog->Item(n)->Lb->height(), dialog->Item(s)->Lb->height());
    // The check box carries the caption; its label is hidden, also after ShowObj.
    EXPECT_EQ(qobject_cast<QCheckBox*>(dialog->Item(b)->Obj.data())->text(), "Все записи");
    EXPECT_TRUE(dialog->Item(b)->Lb->isHidden());
    // HideObj hides the control, and ShowObj shows it again but leaves the check box's label
    // hidden.
    dialog->HideObj(b);
    EXPECT_TRUE(dialog->Item(b)->Obj->isHidden());
    dialog->ShowObj(b);
    EXPECT_FALSE(dialog->Item(b)->Obj->isHidden());
    EXPECT_TRUE(dialog->Item(b)->Lb->isHidden());
    dialog->HideObj(s);
    EXPECT_TRUE(dialog->Item(s)->Lb->isHidden() && dialog->Item(s)->Obj->isHidden());

    // The widest row sets the width; the value label is only as wide as its text.
    EXPECT_LT(dialog->Item(v)->Obj->width(), 300);
    EXPECT_EQ(dialog->MaxRight(), right);
    EXPECT_FALSE(dialog->Start(0));
    // Width is the widest row plus a 10-pixel margin, at least 189, plus 20. Height is 40, plus
    // the next free top, plus 30.
    EXPECT_EQ(dialog->StartSize(), QSize(std::max(dialog->MaxRight() + 10, 189) + 20, 40 + top + 30));

    // A new value text wraps within the item's width and grows downwards.
    const int oneLine = dialog->Item(v)->Obj->height();
    // The text is six copies of a phrase, long enough to wrap within the 300-pixel width and take
    // more than two lines.
    dialog->SetValue(v, QString("Длинный текст справки ").repeated(6));
    EXPECT_LE(dialog->Item(v)->Obj->width(), 300);
    EXPECT_GT(dialog->Item(v)->Obj->height(), 2 * oneLine);
}

TEST_F(UserDlgTest, TallDialogIsClippedToTheScreenAndScrolls) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (int i = 0; i < 200; ++i)
        dialog->AddString(QStringLiteral("Field%1").arg(i), 100, QStringLiteral("Поле %1").arg(i), "");
    tamsel::test::WhileShown user(dialog.get(), {[&] {
        // Two hundred rows are taller than the screen, so the start height is clipped to the
        // screen height less 20 and the scroll area gets a vertical range.
        EXPECT_EQ(dialog->StartSize().height(), screen.height() - 20);
        EXPECT_LE(dialog->height(), screen.height() - 20);
        EXPECT_TRUE(dialog->ScrollBox1->verticalScrollBar()->maximum() > 0);
        dialog->reject();
    }});
    // Start is given the last row's index; it returns false because the step rejects the dialog.
    EXPECT_FALSE(dialog->Start(199));
    EXPECT_EQ(user.Ran(), 1u);
}

TEST_F(UserDlgTest, ToolBarAndPopupMenuComeAndGoWithTheSwitch) {
    dialog->SetIsToolBar(true);
    ASSERT_NE(dialog->DlgToolBar(), nullptr);
    ASSERT_NE(dialog->DlgPopupMenu(), nullptr);
    QPointer<QToolBar> bar = dialog->DlgToolBar();
    // Turning the switch on again keeps the same toolbar instead of making a new one.
    dialog->SetIsToolBar(true);
    EXPECT_EQ(dialog->DlgToolBar(), bar.data());
    dialog->ActionList1 << new QAction(dialog.get());
    QPointer<QAction> action = dialog->ActionList1.first();
    // Turning it off deletes the toolbar and the actions in ActionList1 and empties the list.
    dialog->SetIsToolBar(false);
    EXPECT_EQ(dialog->DlgToolBar(), nullptr);
    EXPECT_TRUE(bar.isNull());
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(dialog->ActionList1.isEmpty());
}

} // namespace
