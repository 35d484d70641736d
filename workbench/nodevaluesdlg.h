// TNodeValuesDialog: the dialog of the values a tree window keeps in the
// row of a node besides the tree's own columns (a menu item's sort order,
// script and pictures; a variable's value).
//
// The node's name and description show read-only above the values. Saving
// writes the values with one update of the node's row, every value bound, in
// a transaction of connection 0, then reads the tree again; a failure is
// rolled back and shown as "<action>"<node> " : <message>", and the dialog
// stays open for another try.
#pragma once

#include "workbench/mxdbtree.h"
#include "workbench/savecanceldlg.h"

class QLineEdit;

namespace tamsel::workbench {

class TTreeFm;

class TNodeValuesDialog : public TSaveCancelDialog {
    Q_OBJECT
public:
    TMxDBTree* Tree = nullptr;
    TMxTreeNode* Node = nullptr;

    QLineEdit* Edit1; // the node's name
    QLineEdit* Edit2; // its description

    // Fills the fields from Node and shows the dialog modally.
    void Open();

protected:
    TNodeValuesDialog(const QString& nameLabel, const QString& caption, const QString& errorAction, QWidget* parent);
    // The values' fields from the tree's row of Node.
    virtual void LoadValues() = 0;
    // The update of the row (":ID" its id) and the values bound to it.
    virtual QString UpdateText() const = 0;
    virtual void BindValues(int handle) const = 0;
    bool Save() override;

private:
    QString caption_;
    QString errorAction_;
};

// The dialog of a tree window's selected node, made at its first use.
template <class D>
void OpenNodeValues(TTreeFm* window, TMxDBTree* tree, D*& dialog) {
    if (!dialog)
        dialog = new D(window);
    dialog->Tree = tree;
    dialog->Node = tree->Selected();
    dialog->Open();
}

} // namespace tamsel::workbench
