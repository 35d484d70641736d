// TGroupScriptEdFm: the scripts the users of one group may start from the
// program's command line (MX_PERMS), one name per line.
//
// Saving replaces the group's list in one transaction: blank lines are
// left out, the others kept in their order, each name trimmed and stored
// with its upper-case copy (NAMEUP, what the command line compares), every
// value bound. A failed save keeps the dialog open.
#pragma once

#include "workbench/modalfm.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QToolBar;

namespace tamsel::workbench {

class TGroupScriptEdFm : public TModalFm {
    Q_OBJECT
public:
    explicit TGroupScriptEdFm(QWidget* parent = nullptr);

    QString GroupName;
    int GroupId = -1;

    QToolBar* ToolBar1;
    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QAction* SaveA;
    QAction* CancelA;

    // Reads the group's list and shows the dialog modally.
    void Open();
    // Stores the list; false (after an error box) when nothing was stored.
    bool SaveAExecute();
    void CancelAExecute();
};

} // namespace tamsel::workbench
