/*
 * Builds and runs the users and groups window. Each of its two pages shows an in-memory copy,
 * groups_ or users_, which FillCopy fills from MX_USGR or MX_US. Each page's membership frame is
 * filled again from MX_USGRU by LoadMembers whenever the current row or the page changes, through
 * GroupChanged, UserChanged and PageChanged. Insert, change and delete go through the group or
 * user dialog, which PreparedDialog makes once and points at the copy and its table;
 * ReloadAfterDialog then refreshes the grid and frames. The frames' veto callbacks and the
 * menu-rights action write to the database through RunInTransaction on connection 0, after
 * RefuseWhileTransactionOpen lets them go on. A 200 ms timer keeps the actions' enabled states in
 * step with the page and the rows.
 */
#include "workbench/usergroupfm.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "data/transaction.h"
#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/admintransaction.h"
#include "workbench/gridhelper.h"
#include "workbench/groupscriptedfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/mxselectorder.h"
#include "workbench/selectlistfm.h"
#include "workbench/treeselectfm.h"
#include "workbench/usergroupedfm.h"

#include <QAction>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

using dataset::TDataSet;

namespace {

// The id of a copy's current row; -1 when it has none.
int CurrentIdOf(const TDataSet& ds) {
    // An inactive or empty copy has no current row; -1 is the "none" marker, and every caller in
    // this file tests for id >= 0 or id < 0.
    if (!ds.active() || ds.isEmpty())
        return -1;
    // A copy without an ID field, or a row whose ID is null, also gives -1.
    const dataset::TField* f = ds.findField(QStringLiteral("ID"));
    return f && !f->isNull() ? int(f->asInteger()) : -1;
}

// A page: a list above a titled panel.
QSplitter* NewListPage(QWidget* parent, const char* splitterName, widgets::TDataSetGrid*& grid,
                       const char* gridName, QWidget*& panel, const char* panelName, const QString& panelTitle) {
    auto* splitter = new QSplitter(Qt::Vertical, parent);
    splitter->setObjectName(QLatin1String(splitterName));
    grid = new widgets::TDataSetGrid(splitter);
    grid->setObjectName(QLatin1String(gridName));
    // The lists are read-only; rows change only through the dialogs and the delete action.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    panel = new QWidget(splitter);
    panel->setObjectName(QLatin1String(panelName));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(new QLabel(panelTitle, panel));
    splitter->addWidget(grid);
    splitter->addWidget(panel);
    // These are only the starting sizes; the constructor later replaces the first one with the
    // height stored for the splitter.
    splitter->setSizes({260, 160});
    return splitter;
}

// A membership frame below a list: connection 0, the picker's columns, the
// list it offers and its caption.
TMxSelectMoreOrder* NewMembershipFrame(QWidget* panel, const char* name, const QString& listSql,
                                       const QString& pickerCaption) {
    auto* frame = new TMxSelectMoreOrder(panel);
    frame->setObjectName(QLatin1String(name));
    // The frame is added to the panel's layout after the title label, so it sits below the title.
    panel->layout()->addWidget(frame);
    frame->SetSQLConnectionIndex(0);
    frame->SetEmptyText(QStringLiteral("<список пуст>"));
    // FieldName and FieldId name the columns of listSql that the picker shows and returns; both
    // lists passed in select id and name.
    frame->Form()->FieldName = QStringLiteral("NAME");
    frame->Form()->FieldId = QStringLiteral("ID");
    frame->Form()->setWindowTitle(pickerCaption);
    frame->SetSQLText(listSql);
    return frame;
}

// A dialog of the window, made at its first use, given the copy it edits.
template <class D>
D* PreparedDialog(QWidget* owner, D*& dialog, TDataSet* copy, const QString& table) {
    // Made once per window and reused afterwards; DataSet and TableName are set again on every
    // call, so the dialog always edits this window's copy and table.
    if (!dialog)
        dialog = new D(owner);
    dialog->DataSet = copy;
    dialog->TableName = table;
    return dialog;
}

// Fills a copy from a query of connection 0, keeping the current row's id
// when that row is still there.
void FillCopy(TDataSet& ds, TGridHelper* helper, const QString& sqlText) {
    // The current id is read before close(), because closing the copy loses its current row.
    const int current = CurrentIdOf(ds);
    // The grid's sort index is dropped before the copy is rebuilt; ReapplySort sorts the rows
    // again once they are all in.
    ds.deleteIndex(QLatin1String(data::GridSortIndexName));
    ds.close();
    ds.createDataSet();
    {
        // The inner block limits the query handle's life to the read loop.
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h, sqlText, false);
        data::SQLOpen(h);
        for (; !data::SQLEof(h); data::SQLNext(h)) {
            ds.append();
            // Each copy field is read from the query column of the same name, so the query must
            // supply a column for every field of the copy.
            for (int i = 0; i < ds.fieldCount(); ++i)
                ds.field(i).setValue(data::GetFieldAs(h, ds.field(i).fieldName(), data::vAsVariant));
            ds.post();
        }
    }
    helper->ReapplySort();
    // first() comes before locate: if the old row is gone (id 7 deleted elsewhere, say), locate
    // finds nothing and the first row stays current.
    ds.first();
    if (current >= 0)
        ds.locate(QStringLiteral("ID"), current, {});
}

} // namespace

TUserGroupFm::TUserGroupFm(QWidget* parent)
    : TModalFm(parent), groups_(std::make_unique<TDataSet>()), users_(std::make_unique<TDataSet>()) {
    setObjectName(QStringLiteral("UserGroupFm"));
    setWindowTitle(QStringLiteral("Пользователи и группы пользователей"));
    resize(620, 520);

    using data::NewAction;
    // F11, Insert, F4, Delete and Escape are the shortcuts; SelectA and LocateA have none here.
    RefreshA = NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    InsertA = NewAction(this, "InsertA", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    UpdateA = NewAction(this, "UpdateA", QStringLiteral("Изменить"), QKeySequence(Qt::Key_F4));
    DeleteA = NewAction(this, "DeleteA", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    SelectA = NewAction(this, "SelectA", QStringLiteral("Выбрать"));
    MakePermitionA = NewAction(this, "MakePermitionA", QStringLiteral("Настройка прав доступа к меню"));
    MakePermitionSA = NewAction(this, "MakePermitionSA", QStringLiteral("Настройка прав доступа к скриптам"));
    LocateA = NewAction(this, "LocateA", QString());
    ExitA = NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    SelectA->setEnabled(false); // nothing to choose here
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {RefreshA, QStyle::SP_BrowserReload},       {InsertA, QStyle::SP_FileDialogNewFolder},
        {UpdateA, QStyle::SP_FileDialogDetailedView}, {DeleteA, QStyle::SP_TrashIcon},
        {MakePermitionA, QStyle::SP_FileDialogListView}, {MakePermitionSA, QStyle::SP_FileDialogInfoView},
        {ExitA, QStyle::SP_DialogCloseButton}};
    for (const auto& [action, pixmap] : pictures)
        action->setIcon(style()->standardIcon(pixmap));
    // Each inner list is one toolbar section. The same groups also build the grids' popup menus,
    // so SelectA and LocateA appear in neither.
    const data::TActionGroups groups = {{RefreshA}, {InsertA, UpdateA}, {DeleteA}, {MakePermitionA, MakePermitionSA},
                                        {ExitA}};
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    data::AddActionGroups(ToolBar1, groups);
    ClientLayout()->addWidget(ToolBar1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The groups page is added first, so its tab index is 0 (GroupPage) and the users page's is 1
    // (UserPage); the addTab order below must keep that.
    Splitter1 = NewListPage(PageControl1, "Splitter1", GroupGrid, "GroupGrid", UPanel, "UPanel",
                            QStringLiteral("В группу включены пользователи"));
    Splitter2 = NewListPage(PageControl1, "Splitter2", UserGrid, "UserGrid", GPanel, "GPanel",
                            QStringLiteral("Пользователь включен в группы"));
    // obUser sits under the groups list and offers every user; obGroup sits under the users list
    // and offers every group.
    obUser = NewMembershipFrame(UPanel, "obUser", QStringLiteral(" select id,name from mx_us order by name "),
                                QStringLiteral("Выберите пользователей"));
    obGroup = NewMembershipFrame(GPanel, "obGroup", QStringLiteral(" select id,name from mx_usgr order by name "),
                                 QStringLiteral("Выберите группы"));
    // Both frames share the same handlers, which tell the two sides apart by comparing the frame
    // with obUser.
    for (TMxSelectMoreOrder* frame : {obUser, obGroup}) {
        frame->OnBeforeDelete = [this](TMxSelectMoreOrder* f, bool& allow) { MemberRemoving(f, allow); };
        frame->OnBeforeSelect = [this](TMxSelectMoreOrder* f, bool& allow) { MembersChosen(f, allow); };
    }
    PageControl1->addTab(Splitter1, QStringLiteral("Группы"));
    PageControl1->addTab(Splitter2, QStringLiteral("Пользователи"));
    ClientLayout()->addWidget(PageControl1, 1);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setMinimumWidth(100);
    StatusBar1->addWidget(Panel1);

    // Delete belongs to the lists: in a membership frame it is the frame's.
    removeAction(DeleteA);
    // With the widget shortcut context, the Delete key triggers the action only while one of the
    // two grids has focus.
    DeleteA->setShortcutContext(Qt::WidgetShortcut);
    GroupGrid->addAction(DeleteA);
    UserGrid->addAction(DeleteA);
    for (widgets::TDataSetGrid* grid : {GroupGrid, UserGrid})
        data::SetPopupMenu(grid, groups);

    ConnectGuarded(RefreshA, this, [this] { RefreshAExecute(); });
    ConnectGuarded(InsertA, this, [this] { InsertAExecute(); });
    ConnectGuarded(UpdateA, this, [this] { UpdateAExecute(); });
    ConnectGuarded(DeleteA, this, [this] { DeleteAExecute(); });
    ConnectGuarded(MakePermitionA, this, [this] { MakePermitionAExecute(); });
    ConnectGuarded(MakePermitionSA, this, [this] { MakePermitionSAExecute(); });
    connect(ExitA, &QAction::triggered, this, &QWidget::close);
    groupHelper_ = new TGridHelper(GroupGrid, Panel1, LocateA, this);
    userHelper_ = new TGridHelper(UserGrid, Panel1, LocateA, this);
    connect(LocateA, &QAction::triggered, this, [this] {
        try {
            (PageControl1->currentIndex() == UserPage ? userHelper_ : groupHelper_)->LocateTyped();
        } catch (...) {
            // A text the column cannot take finds nothing.
        }
    });
    connect(GroupGrid, &widgets::TDataSetGrid::currentRecordChanged, this, [this] { RunGuarded([this] { GroupChanged(); }); });
    connect(UserGrid, &widgets::TDataSetGrid::currentRecordChanged, this, [this] { RunGuarded([this] { UserChanged(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { PageChanged(); }); });

    data::RestoreFormPlacement(this);
    // DeleteA was removed from the window's actions above, so it is added back here to get its
    // hint.
    data::SetActionHints(actions() + QList<QAction*>{DeleteA});
    data::SetupToolBar(ToolBar1, false, true);
    // The copies get their fields before they are bound to the grids; the first refresh runs only
    // once both grids and both helpers exist.
    RebuildCopies();
    GroupGrid->SetDataSet(groups_.get());
    GroupGrid->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 200},
                           {QStringLiteral("DESCR"), QStringLiteral("Примечание"), 260}});
    UserGrid->SetDataSet(users_.get());
    UserGrid->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Имя пользователя"), 150},
                          {QStringLiteral("DESCR"), QStringLiteral("Примечание"), 220},
                          {QStringLiteral("DBNAME"), QStringLiteral("Имя пользователя БД"), 150}});
    data::LoadGridColumnWidths(this, GroupGrid);
    data::LoadGridColumnWidths(this, UserGrid);
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(this);
    RunGuarded([this] { RefreshAExecute(); });
    // The first tab added is already current, so setting GroupPage may emit no currentChanged;
    // PageChanged is therefore called explicitly.
    PageControl1->setCurrentIndex(GroupPage);
    RunGuarded([this] { PageChanged(); });
    // The stored value is the list height the destructor saved, with the current height as the
    // default. The second pane is kept at least 80 pixels high: stored 300 with a lower pane of 50
    // gives {300, 80}.
    for (QSplitter* splitter : {Splitter1, Splitter2}) {
        const int height = splitter->sizes().value(0);
        const int stored =
            data::TextToIntDef(data::ReadFormValue(this, splitter->objectName(), QString::number(height), true), height);
        splitter->setSizes({stored, std::max(80, splitter->sizes().value(1))});
    }

    // The window owns the timer. Every 200 ms it re-evaluates which actions are enabled for the
    // current page and rows.
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &TUserGroupFm::UpdateActions);
    timer->start();
    UpdateActions();
    // Down moves through the groups as soon as the window opens.
    GroupGrid->setFocus();
}

TUserGroupFm::~TUserGroupFm() {
    // The window may go after the logout has closed connection 0 (the window
    // list frees it later): unbinding the lists must not reload the
    // membership frames.
    for (QObject* sender : std::initializer_list<QObject*>{GroupGrid, UserGrid, PageControl1})
        disconnect(sender, nullptr, this, nullptr);
    // Placement and column widths are saved while the grids still exist.
    data::SaveFormPlacement(this);
    data::SaveGridColumnWidths(this, GroupGrid);
    data::SaveGridColumnWidths(this, UserGrid);
    // The list heights are written under the splitter names, which the constructor reads back as
    // each splitter's first size.
    data::WriteFormValue(this, QStringLiteral("Splitter1"), QString::number(GroupGrid->height()), true);
    data::WriteFormValue(this, QStringLiteral("Splitter2"), QString::number(UserGrid->height()), true);
    // The unique_ptr members free the copies after this body runs and before the child grids are
    // destroyed, so the grids are unbound from them first.
    GroupGrid->SetDataSet(nullptr);
    UserGrid->SetDataSet(nullptr);
    // The dialogs point at the copies, so they are deleted here, before the copies go.
    delete groupDialog_;
    delete userDialog_;
    delete scriptDialog_;
}

void TUserGroupFm::showEvent(QShowEvent* event) {
    TModalFm::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only a show started by the program moves the keys to the list.
    if (!event->spontaneous())
        CurrentGrid()->setFocus();
}

widgets::TDataSetGrid* TUserGroupFm::CurrentGrid() const {
    return PageControl1->currentIndex() == UserPage ? UserGrid : GroupGrid;
}

TDataSet& TUserGroupFm::CurrentCopy() const {
    return PageControl1->currentIndex() == UserPage ? *users_ : *groups_;
}

// The users' copy has no password field; NAME and DESCR allow 50 and 100 characters, DBNAME 20.
void TUserGroupFm::RebuildCopies() {
    using namespace dataset;
    groups_->fieldDefs().clear();
    groups_->fieldDefs().add(QStringLiteral("ID"), ftInteger);
    groups_->fieldDefs().add(QStringLiteral("NAME"), ftString, 50);
    groups_->fieldDefs().add(QStringLiteral("DESCR"), ftString, 100);
    groups_->createDataSet();
    users_->fieldDefs().clear();
    users_->fieldDefs().add(QStringLiteral("ID"), ftInteger);
    users_->fieldDefs().add(QStringLiteral("NAME"), ftString, 50);
    users_->fieldDefs().add(QStringLiteral("DESCR"), ftString, 100);
    users_->fieldDefs().add(QStringLiteral("DBNAME"), ftString, 20);
    users_->createDataSet();
}

TUserGroupGEdFm* TUserGroupFm::GroupDialog() {
    return PreparedDialog(this, groupDialog_, groups_.get(), QStringLiteral("MX_USGR"));
}

TUserGroupUEdFm* TUserGroupFm::UserDialog() {
    return PreparedDialog(this, userDialog_, users_.get(), QStringLiteral("MX_US"));
}

TGroupScriptEdFm* TUserGroupFm::ScriptDialog() {
    if (!scriptDialog_)
        scriptDialog_ = new TGroupScriptEdFm(this);
    return scriptDialog_;
}

void TUserGroupFm::RefreshAExecute() {
    // The users' passwords stay in the database.
    FillCopy(*users_, userHelper_, QStringLiteral("select ID, NAME, DESCR, DBNAME from MX_US order by NAME"));
    FillCopy(*groups_, groupHelper_, QStringLiteral("select ID, NAME, DESCR from MX_USGR order by NAME"));
    UserGrid->Reload();
    GroupGrid->Reload();
    PageChanged();
}

void TUserGroupFm::PageChanged() {
    if (PageControl1->currentIndex() == UserPage)
        UserChanged();
    else
        GroupChanged();
    UpdateActions();
}

void TUserGroupFm::GroupChanged() {
    SetStatusText(RecordCountText(GroupGrid));
    LoadMembers(obUser);
    UpdateActions();
}

void TUserGroupFm::UserChanged() {
    SetStatusText(RecordCountText(UserGrid));
    LoadMembers(obGroup);
    UpdateActions();
}

void TUserGroupFm::LoadMembers(TMxSelectMoreOrder* frame) {
    // obUser shows the users of the current group; any other frame shows the groups of the current
    // user, joined through MX_USGRU.
    const bool usersOfGroup = frame == obUser;
    const int id = CurrentIdOf(usersOfGroup ? *groups_ : *users_);
    QStringList ids, names;
    if (id >= 0) {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h,
                         usersOfGroup ? QStringLiteral("select u.ID, u.NAME from MX_US u, MX_USGRU gu where gu.IDUS=u.ID "
                                                       "and gu.IDUSGR=:ID order by u.NAME")
                                      : QStringLiteral("select g.ID, g.NAME from MX_USGR g, MX_USGRU gu where "
                                                       "gu.IDUSGR=g.ID and gu.IDUS=:ID order by g.NAME"),
                         false);
        data::SetParamAs(h, QStringLiteral("ID"), id, data::vAsInteger);
        data::SQLOpen(h);
        for (; !data::SQLEof(h); data::SQLNext(h)) {
            // The ids are handed to the frame as strings, in the same order as the names.
            ids << data::VToStr(data::GetFieldAs(h, QStringLiteral("ID"), data::vAsVariant));
            names << data::VToStr(data::GetFieldAs(h, QStringLiteral("NAME"), data::vAsVariant));
        }
    }
    // With no current row, or no members, the frame is cleared rather than given empty lists.
    if (ids.isEmpty())
        frame->ClearValues();
    else
        frame->SetValues(ids, names);
}

int TUserGroupFm::MembershipOwner(TMxSelectMoreOrder* frame, bool& allow) const {
    const int id = CurrentIdOf(frame == obUser ? *groups_ : *users_);
    // With no owner the transaction check is skipped and allow is left unchanged; the caller
    // simply returns.
    if (id >= 0 && RefuseWhileTransactionOpen(0)) {
        allow = false;
        return -1;
    }
    return id;
}

void TUserGroupFm::MemberRemoving(TMxSelectMoreOrder* frame, bool& allow) {
    const bool usersOfGroup = frame == obUser;
    // With no entry selected in the frame, the database is not touched and allow is left as it
    // was.
    const int id = frame->SelectedIndex() < 0 ? -1 : MembershipOwner(frame, allow);
    if (id < 0)
        return;
    const int member = data::VToInt(frame->SelectedId());
    // Asked as the window's other deletions are: nothing is removed unasked.
    const QString owner = (usersOfGroup ? *groups_ : *users_).fieldByName(QStringLiteral("NAME")).asString();
    const QString entry = frame->Names().value(frame->SelectedIndex());
    // On the users side the selected entry is a user and the owner is a group; on the groups side
    // it is the other way round.
    const QString& userName = usersOfGroup ? entry : owner;
    const QString& groupName = usersOfGroup ? owner : entry;
    if (data::AskYesNo(QStringLiteral("Исключить пользователя ") + userName + QStringLiteral(" из группы ") + groupName +
                       QStringLiteral(" ?")) != data::mrYes) {
        allow = false;
        return;
    }
    try {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h, QStringLiteral("delete from MX_USGRU where IDUS=:IDUS and IDUSGR=:IDUSGR"), false);
        // The parameters swap by side: with group 5 current and user 9 selected in obUser, IDUS=9
        // and IDUSGR=5.
        data::SetParamAs(h, QStringLiteral("IDUS"), usersOfGroup ? member : id, data::vAsInteger);
        data::SetParamAs(h, QStringLiteral("IDUSGR"), usersOfGroup ? id : member, data::vAsInteger);
        data::RunInTransaction(0, [&] { data::SQLExecute(h); });
    } catch (const std::exception& e) {
        // Clearing allow makes the frame keep the entry that could not be removed from the table.
        allow = false;
        data::ShowError(QStringLiteral("Невозможно исключить пользователя из группы: ") + ExceptionText(e));
    }
}

// Replaces all of the owner's memberships with the picker's ChosenIds in one transaction. With
// group 5 and chosen ids "3", "" and "8", the rows with IDUSGR=5 are deleted, the empty id is
// skipped, and (3,5) and (8,5) are inserted.
void TUserGroupFm::MembersChosen(TMxSelectMoreOrder* frame, bool& allow) {
    const bool usersOfGroup = frame == obUser;
    const int id = MembershipOwner(frame, allow);
    if (id < 0)
        return;
    try {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::RunInTransaction(0, [&] {
            data::SetSQLText(h,
                             usersOfGroup ? QStringLiteral("delete from MX_USGRU where IDUSGR=:ID")
                                          : QStringLiteral("delete from MX_USGRU where IDUS=:ID"),
                             false);
            data::SetParamAs(h, QStringLiteral("ID"), id, data::vAsInteger);
            data::SQLExecute(h);
            // The insert text is set once, and its parameters are bound again for each chosen id.
            data::SetSQLText(h, QStringLiteral("insert into MX_USGRU (IDUS, IDUSGR) values (:IDUS, :IDUSGR)"), false);
            for (const QString& chosen : frame->Form()->ChosenIds) {
                if (chosen.isEmpty())
                    continue;
                data::SetParamAs(h, QStringLiteral("IDUS"), usersOfGroup ? chosen.toInt() : id, data::vAsInteger);
                data::SetParamAs(h, QStringLiteral("IDUSGR"), usersOfGroup ? id : chosen.toInt(), data::vAsInteger);
                data::SQLExecute(h);
            }
        });
    } catch (const std::exception& e) {
        // If any statement fails, the whole replacement is rolled back and the frame keeps its
        // previous list.
        allow = false;
        data::ShowError(QStringLiteral("Невозможно сохранить результат выбора: ") + ExceptionText(e));
    }
}

void TUserGroupFm::UpdateActions() {
    // Change and delete need a current row on the shown page.
    const bool hasRow = CurrentIdOf(CurrentCopy()) >= 0;
    UpdateA->setEnabled(hasRow);
    DeleteA->setEnabled(hasRow);
    const int group = CurrentIdOf(*groups_);
    // The rights actions need the groups page and a current group other than 1; group 3 on the
    // groups page enables them, group 1 does not.
    const bool rights = PageControl1->currentIndex() == GroupPage && group >= 0 && group != AdministratorsGroupId;
    MakePermitionA->setEnabled(rights);
    MakePermitionSA->setEnabled(rights);
    // Locating needs only an open copy, even an empty one.
    LocateA->setEnabled(CurrentCopy().active());
}

void TUserGroupFm::InsertAExecute() {
    const bool users = PageControl1->currentIndex() == UserPage;
    // The cast gives both branches of the conditional the common base type.
    TUserGroupGEdFm* dialog = users ? static_cast<TUserGroupGEdFm*>(UserDialog()) : GroupDialog();
    // The dialog's result is ignored; the list is reloaded whether or not anything was saved.
    dialog->ShowForInsert();
    ReloadAfterDialog(users);
}

void TUserGroupFm::UpdateAExecute() {
    const bool users = PageControl1->currentIndex() == UserPage;
    if (CurrentIdOf(CurrentCopy()) < 0)
        return;
    TUserGroupGEdFm* dialog = users ? static_cast<TUserGroupGEdFm*>(UserDialog()) : GroupDialog();
    dialog->ShowForUpdate();
    ReloadAfterDialog(users);
}

// Reloads the grid the dialog came from; PageChanged then reloads the frames and action states of
// the shown page.
void TUserGroupFm::ReloadAfterDialog(bool users) {
    widgets::TDataSetGrid* grid = users ? UserGrid : GroupGrid;
    grid->Reload();
    PageChanged();
    // The list the dialog came from takes the keys again (the closed
    // dialog's controls kept them).
    grid->setFocus();
}

void TUserGroupFm::DeleteAExecute() {
    const bool users = PageControl1->currentIndex() == UserPage;
    TDataSet& copy = CurrentCopy();
    const int id = CurrentIdOf(copy);
    if (id < 0)
        return;
    // The name is read before the dialog deletes the row, for the question.
    const QString name = copy.fieldByName(QStringLiteral("NAME")).asString();
    if (users) {
        if (data::AskYesNo(QStringLiteral("Удалить пользователя ") + name + QStringLiteral(" ?")) != data::mrYes)
            return;
        UserDialog()->Delete();
    } else {
        // The administrators' group is refused before any question is asked.
        if (id == AdministratorsGroupId) {
            data::ShowError(QStringLiteral("Нельзя удалить группу АДМИНИСТРАТОРЫ (ID=1)"));
            return;
        }
        if (data::AskYesNo(QStringLiteral("Удалить группу ") + name + QStringLiteral(" ?")) != data::mrYes)
            return;
        GroupDialog()->Delete();
    }
    ReloadAfterDialog(users);
}

void TUserGroupFm::MakePermitionAExecute() {
    const int group = CurrentIdOf(*groups_);
    if (PageControl1->currentIndex() != GroupPage || group < 0 || group == AdministratorsGroupId ||
        RefuseWhileTransactionOpen(0))
        return;
    // The menu-rights window is a shared instance; its tree's checks are replaced with the MX_PERM
    // rows of this group (the IDUSER column holds the group id).
    TMenuCheckFm* window = TMenuCheckFm::Instance();
    window->setWindowTitle(QStringLiteral("Выберите доступные пункты меню для группы ") +
                           groups_->fieldByName(QStringLiteral("NAME")).asString());
    TMxDBTree* tree = window->Tree;
    {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h, QStringLiteral("select IDMENU from MX_PERM where IDUSER=:ID"), false);
        data::SetParamAs(h, QStringLiteral("ID"), group, data::vAsInteger);
        data::SQLOpen(h);
        tree->ClearChecks();
        for (; !data::SQLEof(h); data::SQLNext(h))
            tree->AddCheck(data::VToInt(data::GetFieldAs(h, QStringLiteral("IDMENU"), data::vAsVariant)));
    }
    // RefreshTree runs only when the tree reports that it is loaded.
    if (tree->Loaded)
        tree->RefreshTree();
    // The transaction check is repeated after the window closes, since time has passed while it
    // was shown.
    if (!window->Execute() || RefuseWhileTransactionOpen(0))
        return;
    try {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        // All of the group's MX_PERM rows are deleted, then one row is inserted for each checked
        // menu id, all in one transaction, so a failure leaves the old rights in place.
        data::RunInTransaction(0, [&] {
            data::SetSQLText(h, QStringLiteral("delete from MX_PERM where IDUSER=:ID"), false);
            data::SetParamAs(h, QStringLiteral("ID"), group, data::vAsInteger);
            data::SQLExecute(h);
            data::SetSQLText(h, QStringLiteral("insert into MX_PERM (IDUSER, IDMENU) values (:ID, :IDMENU)"), false);
            for (const int menu : tree->Checks) {
                data::SetParamAs(h, QStringLiteral("ID"), group, data::vAsInteger);
                data::SetParamAs(h, QStringLiteral("IDMENU"), menu, data::vAsInteger);
                data::SQLExecute(h);
            }
        });
    } catch (const std::exception& e) {
        data::ShowErrorWithException(QStringLiteral("Невозможно сохранить отметку "), e);
    }
}

void TUserGroupFm::MakePermitionSAExecute() {
    // Unlike the menu rights, only the page and a current group are checked here; UpdateActions
    // keeps the action disabled for group 1.
    const int group = CurrentIdOf(*groups_);
    if (PageControl1->currentIndex() != GroupPage || group < 0)
        return;
    TGroupScriptEdFm* dialog = ScriptDialog();
    dialog->GroupName = groups_->fieldByName(QStringLiteral("NAME")).asString();
    // The dialog gets the group's name and id before Open, and writes the script rights itself.
    dialog->GroupId = group;
    dialog->Open();
}

} // namespace tamsel::workbench
