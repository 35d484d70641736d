// TTreeFm: the generic window around one TMxDBTree, with refresh, add,
// change, delete and select actions; the base of the administration and
// template tree windows.
//
// Construction has two phases, because the window is configured through
// virtual operations that a C++ constructor would not dispatch: the
// constructor builds the widgets and actions, FormCreate (called by
// NewTreeWindow once the object is complete) creates and loads the tree.
// Descendants override Configure (table, columns, caption), ShowStatus and
// SelectAExecute; a descendant that wants to load later sets SkipInit
// before FormCreate runs.
#pragma once

#include "workbench/modalfm.h"

class QAction;
class QToolBar;

namespace tamsel::workbench {

class TMxDBTree;
class TTreeEditFm;

class TTreeFm : public TModalFm {
    Q_OBJECT
public:
    explicit TTreeFm(QWidget* parent = nullptr);
    ~TTreeFm() override;

    TMxDBTree* Tree = nullptr;
    TTreeEditFm* EditDialog = nullptr;
    bool ShownOnce = false;
    bool SkipInit = false;

    QToolBar* ToolBar1;
    QList<QAction*> ActionList1;
    QAction* SelectA;
    QAction* RefreshA;
    QAction* InsertA;
    QAction* UpdateA;
    QAction* DeleteA;
    QAction* ExitA;

    // Second construction phase.
    virtual void FormCreate();
    virtual void Init();
    virtual void Configure();
    virtual void ShowStatus();
    virtual void FormShow();
    virtual void SelectAExecute();
    virtual void ExitAExecute();
    void RefreshAExecute();
    void InsertAExecute();
    void UpdateAExecute();
    void DeleteAExecute();
    void SelectFirstNode();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool inSelect_ = false;
};

// Makes a tree window of class F and runs its second construction phase.
template <class F, class... Args>
F* NewTreeWindow(Args&&... args) {
    auto* form = new F(std::forward<Args>(args)...);
    form->FormCreate();
    return form;
}

} // namespace tamsel::workbench
