// The dimension members dialog: the user ticks the members of one
// dimension that stay visible in the pivot view.
//
// A dimension with a hierarchy is shown as a check tree in which ticking a
// node ticks its subtree and a parent shows checked, unchecked or grayed
// after its children; a flat dimension as a check list. Members are listed
// by caption (the cube's code-page byte order, so upper case comes before
// lower case). OK (or Enter) gives every member the visible bit of its node
// (a grayed parent stays visible, so the children it still shows keep a
// path to the root) and applies the member filter to the view; Cancel (or
// Esc) changes nothing.
#pragma once

#include <QDialog>
#include <vector>

class QAction;
class QPushButton;
class QToolBar;

namespace tamsel::olap {

class TDimensionState;
class TGridInfo;
class TXPCheckListBox;
class TXPCheckTreeNode;
class TXPCheckTreeView;

class TDimValuesFRM : public QDialog {
    Q_OBJECT
public:
    explicit TDimValuesFRM(QWidget* parent = nullptr);

    // Fills the dialog for the state's dimension; the caller then shows it
    // modally.
    void Setup(TDimensionState* state, TGridInfo* view);

    QToolBar* tb;
    QAction* tbSelectAll;
    QAction* tbSelectNone;
    QAction* tbInverse;
    TXPCheckTreeView* Tr;
    TXPCheckListBox* LB;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The dimension's member indices sorted by caption.
    const std::vector<int>& MemberOrder() const { return order_; }
    bool ShowsTree() const;

    void SelectAll(bool checked);
    void Inverse();
    // OK: writes the checks into the state and applies the filter.
    void accept() override;

private:
    void addNode(TXPCheckTreeNode* parent, int member);

    TDimensionState* state_ = nullptr;
    TGridInfo* view_ = nullptr;
    std::vector<int> order_;
};

}  // namespace tamsel::olap
