// TUserGroupFm: "Пользователи и группы пользователей", where the
// administrator keeps the program's groups and users, who belongs to which
// group, and each group's rights: the menu items its users see and the
// scripts they may start from the command line. A user's rights are those
// of all the user's groups; group 1 is the administrators', who see and may
// run everything: it cannot be deleted and has no rights lists.
//
// The two pages list in-memory copies of the groups and the users (the
// users' copy holds no password). Below each list a membership frame shows
// the users of the current group or the groups of the current user; every
// change made there is written to MX_USGRU at once.
//
// Every change runs in a transaction of connection 0 that is rolled back
// when it fails, with every value bound; while a running script holds a
// transaction on that connection nothing is changed (admintransaction.h).
#pragma once

#include "workbench/modalfm.h"

#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace tamsel::dataset {
class TDataSet;
}
namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::workbench {

class TGridHelper;
class TGroupScriptEdFm;
class TMxSelectMoreOrder;
class TUserGroupGEdFm;
class TUserGroupUEdFm;

class TUserGroupFm : public TModalFm {
    Q_OBJECT
public:
    explicit TUserGroupFm(QWidget* parent = nullptr);
    ~TUserGroupFm() override;

    static constexpr int AdministratorsGroupId = 1;
    enum TPage { GroupPage = 0, UserPage = 1 };

    QTabWidget* PageControl1;
    widgets::TDataSetGrid* GroupGrid;
    widgets::TDataSetGrid* UserGrid;
    QSplitter* Splitter1; // groups above their users
    QSplitter* Splitter2; // users above their groups
    QWidget* UPanel;      // "В группу включены пользователи"
    QWidget* GPanel;      // "Пользователь включен в группы"
    TMxSelectMoreOrder* obUser;  // the users of the current group
    TMxSelectMoreOrder* obGroup; // the groups of the current user
    QToolBar* ToolBar1;
    QLabel* Panel1; // the type-ahead text
    QAction *RefreshA, *InsertA, *UpdateA, *DeleteA, *SelectA, *MakePermitionA, *MakePermitionSA, *LocateA, *ExitA;

    dataset::TDataSet& Groups() const { return *groups_; }
    dataset::TDataSet& Users() const { return *users_; }
    // The copy of the current page.
    dataset::TDataSet& CurrentCopy() const;
    TGridHelper* GroupHelper() const { return groupHelper_; }
    TGridHelper* UserHelper() const { return userHelper_; }

    // The dialogs, made at their first use.
    TUserGroupGEdFm* GroupDialog();
    TUserGroupUEdFm* UserDialog();
    TGroupScriptEdFm* ScriptDialog();

    void RefreshAExecute();
    void InsertAExecute();
    void UpdateAExecute();
    void DeleteAExecute();
    void MakePermitionAExecute();
    void MakePermitionSAExecute();
    // The enabled states that follow the page and the current rows.
    void UpdateActions();

    // The frames' vetoes: each writes its change to MX_USGRU, or clears
    // allow (after an error box) when that fails.
    void MemberRemoving(TMxSelectMoreOrder* frame, bool& allow);
    void MembersChosen(TMxSelectMoreOrder* frame, bool& allow);

protected:
    // Every opening gives the keys to the list of the page shown (its grid),
    // wherever they were when the window was closed.
    void showEvent(QShowEvent* event) override;

private:
    widgets::TDataSetGrid* CurrentGrid() const;
    // After a dialog or question of the list: the list read again, the
    // frames with it, and the keys back in the list.
    void ReloadAfterDialog(bool users);
    void RebuildCopies();
    // Fills a frame with the members of the current row of the other side.
    void LoadMembers(TMxSelectMoreOrder* frame);
    // The id of the group or user whose members a frame shows; -1 when
    // there is none, or (allow cleared, after the refusal box) while a
    // script holds a transaction.
    int MembershipOwner(TMxSelectMoreOrder* frame, bool& allow) const;
    void PageChanged();
    void GroupChanged();
    void UserChanged();

    std::unique_ptr<dataset::TDataSet> groups_;
    std::unique_ptr<dataset::TDataSet> users_;
    TGridHelper* groupHelper_ = nullptr;
    TGridHelper* userHelper_ = nullptr;
    TUserGroupGEdFm* groupDialog_ = nullptr;
    TUserGroupUEdFm* userDialog_ = nullptr;
    TGroupScriptEdFm* scriptDialog_ = nullptr;
};

} // namespace tamsel::workbench
