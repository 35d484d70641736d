// The facts dialog of the pivot grid: which facts, aggregate functions and
// sub-functions the view shows, the number formats of the sub-functions,
// and the user facts with their formulas.
//
// The dialog edits a working copy of the view's fact settings; nothing
// reaches the view before OK, which writes every node's check into the
// copy, copies it onto the view's settings (CopyTo tells whether the set of
// facts changed) and tells the view. Cancel (or Esc) throws the copy away.
//
// The tree: one node per fact, under it its functions (only the first for
// a user fact; the first three unless the cube uses its statistic
// functions) and under each function its nine sub-functions. Each node's
// box is independent, but a click writes the node's check into the copy and
// then every node is refreshed from the copy, so a fact or function shows
// checked exactly when one of its parts is shown. Space on a node is the
// same as a click on its box.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <unordered_map>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeWidgetItem;

namespace tamsel::olap {

class TGridInfo;
class TSummaryInfo;
class TSummarySettings;
class TXHButton;
class TXPCheckTreeNode;
class TXPCheckTreeView;

class TfmAggregates : public QDialog {
    Q_OBJECT
public:
    explicit TfmAggregates(QWidget* parent = nullptr);
    ~TfmAggregates() override;

    // Fills the dialog from the view, shows it modally and applies on OK;
    // true when closed with OK.
    bool Execute(TGridInfo& view);
    // Fills the dialog from the view without showing it (Execute's first
    // step; the tests drive the dialog from here).
    void Setup(TGridInfo& view);
    // OK's work: the checks into the copy, the copy onto the view.
    void Apply();

    // Asks for the name of a new fact (caption, prompt, default answer);
    // answers the default on Cancel. Replaceable for unattended runs.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> InputBox;

    QToolBar* ToolBar1;
    QAction* tbAddSummary;
    QAction* tbRemoveSummary;
    TXPCheckTreeView* tv;
    QGroupBox* gbDetails;
    QLineEdit* ed;
    TXHButton* btnFormula;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    TSummarySettings* Copy() const { return copy_.get(); }
    TSummaryInfo* SelectedFact() const { return selectedFact_; }

    void AddSummary();
    void RemoveSummary();
    void EditFormula();

private:
    // What a node stands for: a fact, one of its functions, or one
    // sub-function of a function.
    struct NodeData {
        TSummaryInfo* fact = nullptr;
        int function = -1;
        int sub = -1;
    };
    TXPCheckTreeNode* addFactNode(TSummaryInfo* fact);
    bool dataVisible(const NodeData& d) const;
    void setDataVisible(const NodeData& d, bool visible);
    void refreshChecks();
    void checkClicked(TXPCheckTreeNode* node, int state);
    void selectionChanged(QTreeWidgetItem* item);
    void editChanged(const QString& text);

    TGridInfo* view_ = nullptr;
    std::unique_ptr<TSummarySettings> copy_;
    std::unordered_map<const QTreeWidgetItem*, NodeData> nodes_;
    TSummaryInfo* selectedFact_ = nullptr;
    int selectedFunction_ = -1;
    int selectedSub_ = -1;
    bool loading_ = false;
};

}  // namespace tamsel::olap
