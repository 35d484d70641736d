// TTreeSelectFm: a tree window with check marks that answers whether the
// user saved the marks; TMenuCheckFm: its form over the menu table, used to
// hand out menu rights.
//
// The chosen rows are the tree's Checks list: the caller fills it with
// AddCheck, refreshes the tree, runs Execute and reads Checks back when it
// answers true. Like the tree windows, construction has two phases (see
// NewTreeWindow): FormCreate runs the virtual Configure.
#pragma once

#include "workbench/modalfm.h"

class QAction;
class QToolBar;

namespace tamsel::workbench {

class TMxDBTree;

class TTreeSelectFm : public TModalFm {
    Q_OBJECT
public:
    explicit TTreeSelectFm(QWidget* parent = nullptr);
    ~TTreeSelectFm() override;

    TMxDBTree* Tree = nullptr;
    bool ShownOnce = false;
    bool Saved = false;

    QToolBar* ToolBar1;
    QList<QAction*> ActionList1;
    QAction* SelectA;
    QAction* RefreshA;
    QAction* CheckOneA;
    QAction* CheckSubA;
    QAction* UnCheckSubA;
    QAction* CheckSubInvertA;

    virtual void FormCreate();
    virtual void Init();
    virtual void Configure();
    void ShowStatus();
    void FormShow();
    // Shows the window modally; true when the user saved the marks.
    bool Execute();

    // Every way of closing (Esc, the close box, close()) ends here: the
    // result is OK when the marks were saved or the user agrees to save
    // them, else Cancel.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    virtual QList<QList<QAction*>> ToolBarGroups() const;
};

class TMenuCheckFm : public TTreeSelectFm {
    Q_OBJECT
public:
    explicit TMenuCheckFm(QWidget* parent = nullptr);

    QAction* ExitA;

    void Configure() override;

    // The one menu-rights window, made at its first use and kept.
    static TMenuCheckFm* Instance();
    // Frees that window when it exists (the logout does, so the next login
    // reads the menu afresh).
    static void FreeInstance();

protected:
    QList<QList<QAction*>> ToolBarGroups() const override;
};

} // namespace tamsel::workbench
