// TTreeEditFm: the node dialog (name, description, folder flag) that every
// tree window uses to add and change nodes of its TMxDBTree.
//
// One dialog is shared by the whole program (Shared()); the caller sets Tree
// and Node before each ShowForInsert or ShowForUpdate. Saving hands the texts
// to the tree, which shows its own error boxes; the dialog closes either way
// and tells the tree's owner that the node may have changed. It is as large
// as its contents (the caption readable whole) and opens centred.
#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QLineEdit;
class QToolBar;

namespace tamsel::workbench {

class TMxDBTree;
class TMxTreeNode;

class TTreeEditFm : public QDialog {
    Q_OBJECT
public:
    explicit TTreeEditFm(QWidget* parent = nullptr);
    ~TTreeEditFm() override;

    // The dialog made at start-up; made here on first use when none exists.
    static TTreeEditFm* Shared();

    TMxTreeNode* Node = nullptr;
    TMxDBTree* Tree = nullptr;

    QLineEdit* Edit1;     // "Наименование"
    QLineEdit* Edit2;     // "Примечание"
    QCheckBox* CheckBox1; // "Папка"
    QToolBar* ToolBar1;
    QAction* SaveA;
    QAction* CancelA;

    // Both show the dialog modally and return when it closes.
    void ShowForInsert();
    void ShowForUpdate();
    void SaveAExecute();
    void CancelAExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();
    void ShowModal(const QString& caption);
};

} // namespace tamsel::workbench
