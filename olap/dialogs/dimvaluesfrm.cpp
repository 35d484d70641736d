/*
 * Builds and runs the dimension members dialog. The constructor lays out a toolbar, a check tree
 * and a check list, and Setup fills just one of the two, listing member indices in order_ by
 * caption. The tree keeps each member index on its node, while the list relies on row i standing
 * for order_[i]. The toolbar actions change only the marks in the widgets. accept is the one place
 * that writes them back into the state's Visible bits and asks the view to filter, and it writes
 * nothing unless Setup was given a state with a dimension.
 */
#include "olap/dialogs/dimvaluesfrm.h"

#include "olap/dialogs/checkkeys.h"
#include "olap/dialogs/dialogbuttons.h"
#include "olap/engine/cp1251.h"
#include "olap/engine/cubeprogress.h"
#include "olap/engine/dimensionstate.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "olap/grid/xpcontrols.h"

#include <QAction>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <tuple>

namespace tamsel::olap {

TDimValuesFRM::TDimValuesFRM(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DimValuesFRM"));
    setWindowTitle(QStringLiteral("Значения измерения"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumWidth(150);
    resize(260, 320);

    tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(13, 13));
    // Each action loads its icon from a named resource bitmap and uses the hint as both its text
    // and its tooltip.
    auto action = [&](const char* name, const char* glyph, const QString& hint) {
        QAction* a = tb->addAction(QIcon(LoadResBitmap(QString::fromLatin1(glyph))), hint);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    tbSelectAll = action("tbSelectAll", "XPCHECK", QStringLiteral("Отметить все"));
    tbSelectNone = action("tbSelectNone", "XPUNCHECK", QStringLiteral("Убрать отметку со всех"));
    tbInverse = action("tbInverse", "XPGRAY", QStringLiteral("Инвертировать отметку"));
    connect(tbSelectAll, &QAction::triggered, this, [this] { SelectAll(true); });
    connect(tbSelectNone, &QAction::triggered, this, [this] { SelectAll(false); });
    connect(tbInverse, &QAction::triggered, this, [this] { Inverse(); });

    Tr = new TXPCheckTreeView(this);
    Tr->setObjectName(QStringLiteral("Tr"));
    Tr->CheckMode = cmTree;
    Tr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EnableCheckKeys(Tr);
    // The list starts hidden, so ShowsTree reports the tree until Setup picks one of the two.
    LB = new TXPCheckListBox(this);
    LB->setObjectName(QStringLiteral("LB"));
    LB->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 6);
    layout->setSpacing(2);
    layout->addWidget(tb);
    layout->addWidget(Tr, 1);
    layout->addWidget(LB, 1);
    std::tie(btnOk, btnCancel) =
        AddDialogButtons(this, layout, QStringLiteral("OK"), "btnOk", QStringLiteral("Отмена"), "btnCancel");
}

// isHidden follows setVisible even before the dialog is on screen, where isVisible would still be
// false, so it tells which widget Setup chose.
bool TDimValuesFRM::ShowsTree() const { return !Tr->isHidden(); }

void TDimValuesFRM::Setup(TDimensionState* state, TGridInfo* view) {
    TCubeWaitCursor wait;
    state_ = state;
    view_ = view;
    // Both widgets and the order are cleared first, so a state without a dimension leaves the
    // dialog empty.
    Tr->clear();
    LB->clear();
    order_.clear();
    const TDimension* dim = state ? state->DimensionObject : nullptr;
    if (!dim)
        return;
    // By caption in the cube's code page, byte by byte; members with equal
    // captions keep their index order.
    const int n = dim->GetMemberCount();
    // The captions are encoded once, outside the comparator. QByteArray compares raw bytes, so
    // "Zeta" sorts before "alpha" because 'Z' is 0x5A and 'a' is 0x61.
    std::vector<QByteArray> captions(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        captions[size_t(i)] = EncodeCp1251(dim->GetMemberCaption(i));
    order_.resize(size_t(n));
    // For three members captioned "b", "A", "b", order_ becomes 1, 0, 2.
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return captions[size_t(a)] < captions[size_t(b)]; });

    // The tree is used only when the hierarchy was built and both the level and parent arrays
    // exist; otherwise the members go into the flat list.
    const bool hierarchy = dim->HierarchyBuilt && dim->Levels && dim->Parents;
    Tr->setVisible(hierarchy);
    LB->setVisible(!hierarchy);
    if (hierarchy) {
        Tr->setUpdatesEnabled(false);
        // Roots are the level-1 members, taken in caption order; addNode recurses into their
        // children.
        for (int m : order_)
            if (dim->Levels->items()[m] == 1)
                addNode(nullptr, m);
        // Nodes were marked one at a time, so parent marks are recomputed once after the whole
        // tree exists. Updates stay off meanwhile to avoid a repaint per node.
        Tr->UpdateParentStates();
        Tr->setUpdatesEnabled(true);
        if (Tr->topLevelItemCount() > 0)
            Tr->setCurrentItem(Tr->topLevelItem(0));
        Tr->setFocus();
    } else {
        // Row i holds member order_[i]; accept maps rows back to members by the same index.
        for (int m : order_)
            LB->AddItem(dim->GetMemberCaption(m), state->Visible.GetBit(m) ? Qt::Checked : Qt::Unchecked);
        if (LB->count() > 0)
            LB->setCurrentRow(0);
        LB->setFocus();
    }
}

void TDimValuesFRM::addNode(TXPCheckTreeNode* parent, int member) {
    const TDimension* dim = state_->DimensionObject;
    TXPCheckTreeNode* node = Tr->AddNode(parent, dim->GetMemberCaption(member));
    // The member index is stored on the node because accept must read it back from any node of the
    // tree.
    node->setData(0, Qt::UserRole, member);
    SetNodeState(node, state_->Visible.GetBit(member) ? csChecked : csUnchecked);
    if (!dim->HasChildren(member))
        return;
    // The children in member order: a binary search in the sorted list of
    // the member's children for each member.
    const TIntegerArray& children = *(*dim->Children)[size_t(member)];
    const qint32* begin = children.items();
    const qint32* end = begin + children.Count();
    for (int m : order_)
        if (std::binary_search(begin, end, m))
            addNode(node, m);
}

void TDimValuesFRM::SelectAll(bool checked) {
    if (ShowsTree()) {
        Tr->setUpdatesEnabled(false);
        // Every node, parents included, gets the same mark, so the parent marks are consistent
        // without UpdateParentStates.
        for (QTreeWidgetItemIterator it(Tr); *it; ++it)
            SetNodeState(TXPCheckTreeView::AsNode(*it), checked ? csChecked : csUnchecked);
        Tr->setUpdatesEnabled(true);
    } else {
        for (int i = 0; i < LB->count(); ++i)
            LB->SetChecked(i, checked);
    }
}

void TDimValuesFRM::Inverse() {
    if (ShowsTree()) {
        Tr->setUpdatesEnabled(false);
        for (QTreeWidgetItemIterator it(Tr); *it; ++it) {
            TXPCheckTreeNode* node = TXPCheckTreeView::AsNode(*it);
            // Only leaves are flipped. Each parent's mark is then recomputed from its children by
            // UpdateParentStates.
            if (node && node->childCount() == 0)
                SetNodeState(node, node->CheckState() == csChecked ? csUnchecked : csChecked);
        }
        Tr->UpdateParentStates();
        Tr->setUpdatesEnabled(true);
    } else {
        for (int i = 0; i < LB->count(); ++i)
            LB->SetChecked(i, !LB->Checked(i));
    }
}

void TDimValuesFRM::accept() {
    if (state_ && state_->DimensionObject) {
        TCubeWaitCursor wait;
        if (ShowsTree()) {
            // Every node writes its own member's bit, parents too. Any mark other than unchecked,
            // grayed included, counts as visible.
            for (QTreeWidgetItemIterator it(Tr); *it; ++it) {
                const TXPCheckTreeNode* node = TXPCheckTreeView::AsNode(*it);
                if (node)
                    state_->Visible.SetBit(node->data(0, Qt::UserRole).toInt(), node->CheckState() != csUnchecked);
            }
        } else {
            // The bound on order_.size() stops at the shorter of the list and the order.
            for (int i = 0; i < LB->count() && size_t(i) < order_.size(); ++i)
                state_->Visible.SetBit(order_[size_t(i)], LB->Checked(i));
        }
        if (view_)
            view_->ApplyDimensionFilter(*state_);
    }
    // The dialog closes as accepted even when there was no state to write into.
    QDialog::accept();
}

}  // namespace tamsel::olap
