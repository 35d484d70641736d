/*
 * Builds a window with one tab per object registry. Each tab owns a list view that pairs a grid, a
 * client dataset and a grid helper. A static layout table drives each tab's name, actions, dataset
 * fields and grid columns. FillRows turns one registry into dataset rows whose ID is the slot
 * number. RefreshList refills a list and goes back to the row with the same ID. FreeCurrent checks
 * that the slot still holds the row's name before freeing it through the registry's own routine. A
 * 200 ms timer keeps the enabled state of the delete and locate actions in step with the active
 * tab.
 */
#include "workbench/objviewerfm.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/localsettings.h"
#include "data/memstream.h"
#include "data/messagebox.h"
#include "data/placement.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "script/host/lib_filework.h"
#include "script/host/lib_inifiles.h"
#include "script/host/lib_sqlevent.h"
#include "script/host/lib_stringlist.h"
#include "workbench/editorcontrol.h"
#include "workbench/gridhelper.h"
#include "workbench/highlighters.h"
#include "workbench/mxdbtree.h"
#include "workbench/plugindm.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

namespace tamsel::workbench {

using dataset::TDataSet;

namespace {

// One dataset field; size is 0 for the integer and memo fields, which take no length here.
struct TListField {
    const char* name;
    dataset::TFieldDataType type;
    int size;
};

// Width -1 is passed to the grid column as is when the table gives no width.
struct TListColumn {
    const char* field;
    const char* title;
    int width = -1;
};

// What each list shows: its tab, grid, actions, fields and grid columns.
struct TListLayout {
    // The page name is used both as the tab page's object name and as the dataset's name.
    const char* page;
    const char* caption;
    // These two are the object names of the list's own refresh and delete actions.
    const char* refreshAction;
    const char* deleteAction;
    QList<TListField> fields;
    QList<TListColumn> columns;
};

using dataset::ftInteger;
using dataset::ftMemo;
using dataset::ftString;

const TListField kId{"ID", ftInteger, 0};
const TListField kName{"NAME", ftString, 50};
const TListColumn kIdColumn{"ID", "Код", 50};
const TListColumn kNameColumn{"NAME", "Наименование", 150};

const TListLayout& Layout(int list) {
    // Entries follow the TList order, and each fields list follows the order in which FillRows
    // passes that list's values. Rows are filled by position, so moving a field here without
    // changing FillRows puts values under the wrong column. For example, the SQLEvent row carries
    // the listener's started flag in FILENAME and its object names in FILETYPE.
    static const TListLayout layouts[TObjViewerFm::ListCount] = {
        {"ConnectionPg", "Соединения", "RefreshConA", "DelConA",
         {kId, kName, {"DRIVERTYPE", ftString, 20}, {"INTRANSACTION", ftString, 20}, {"ISACTIVE", ftString, 10}},
         {kIdColumn, kNameColumn, {"DRIVERTYPE", "Драйвер"}, {"ISACTIVE", "Активно"}}},
        {"SQLPg", "Запросы", "RefreshSQLA", "DelSQLA",
         {kId, kName, {"CONNECTIONNAME", ftString, 50}, {"DRIVERTYPE", ftString, 20}, {"ISACTIVE", ftString, 10},
          {"OBJTYPE", ftString, 20}, {"SQLTYPE", ftString, 20}, {"SQLTEXT", ftMemo, 0}},
         {kIdColumn, kNameColumn, {"OBJTYPE", "Тип объекта"}, {"CONNECTIONNAME", "Соединение"},
          {"DRIVERTYPE", "Драйвер"}, {"SQLTYPE", "Тип SQL"}, {"ISACTIVE", "Активен"}}},
        {"StreamPg", "Потоки", "RefreshStreamA", "DelStreamA", {kId, kName}, {kIdColumn, kNameColumn}},
        {"FilePg", "Файлы", "RefreshFileA", "DelFileA",
         {kId, kName, {"FILENAME", ftString, 200}, {"FILETYPE", ftString, 20}},
         {kIdColumn, kNameColumn, {"FILETYPE", "Тип файла"}, {"FILENAME", "Имя файла", 250}}},
        {"StrListTab", "Списки строк", "RefreshStrListA", "DelSListA", {kId, kName}, {kIdColumn, kNameColumn}},
        {"IniFileTab", "Ini-файлы", "RefreshIniFileA", "DelIniFileA",
         {kId, kName, {"FILENAME", ftString, 100}, {"FILETYPE", ftString, 20}},
         {kIdColumn, kNameColumn, {"FILENAME", "Имя файла", 250}, {"FILETYPE", "Тип файла"}}},
        {"TabSheet1", "Прослушиватели сообщений (SQLEvent)", "RefreshSQLEventA", "DelSQLEventA",
         {kId, kName, {"FILENAME", ftString, 10}, {"FILETYPE", ftString, 100}},
         {kIdColumn, kNameColumn, {"FILENAME", "Активно"}, {"FILETYPE", "Сообщения", 250}}},
        {"TabSheet2", "Плагины", "RefreshPlugA", "DelPlugA", {kId, kName}, {kIdColumn, kNameColumn}},
        {"TabSheet3", "Объекты плагинов", "RefreshObjPlugA", "DelObjPlugA",
         {kId, kName, {"CLASSNAME", ftString, 50}},
         {kIdColumn, kNameColumn, {"CLASSNAME", "Имя класса"}}},
    };
    return layouts[list];
}

// The registry kind of the lists kept in object registries; -1 for others.
int ObjectRegistryKind(int list) {
    // SlotName uses this only for the lists it does not handle itself. PlugList gets -1, so
    // SlotName returns an empty name for it.
    switch (list) {
    case TObjViewerFm::FileList: return data::rkFileAreas;
    case TObjViewerFm::StrList: return data::rkStringLists;
    case TObjViewerFm::IniFileList: return data::rkIniObjects;
    case TObjViewerFm::SQLEventList: return data::rkEventListeners;
    case TObjViewerFm::ObjPlugList: return data::rkPluginObjects;
    default: return -1;
    }
}

// A value read from an object that may be half gone (an SQL object whose
// connection was freed): empty when the reading fails.
QString Safely(const std::function<QString()>& read) {
    // Any exception gives an empty cell, so one broken object does not stop the rest of the list
    // from being read.
    try {
        return read();
    } catch (...) {
        return QString();
    }
}

// Shown when a row no longer matches its slot or when the free routine reports failure.
const QString kNotFreed = QStringLiteral("Не удалось удалить объект.");

} // namespace

// There is one per tab, owned by lists_. Page and Grid are Qt children of the tab widget, and
// Helper is a child of the window.
struct TObjViewerFm::TListView {
    QWidget* Page = nullptr;
    widgets::TDataSetGrid* Grid = nullptr;
    TDataSet DataSet;
    TGridHelper* Helper = nullptr;
};

TObjViewerFm::TObjViewerFm(QWidget* parent) : TModalFm(parent) {
    setObjectName(QStringLiteral("ObjViewerFm"));
    setWindowTitle(QStringLiteral("Просмотр объектов"));
    resize(760, 480);

    using data::NewAction;
    // The three shortcuts are F11 for refresh, Delete for delete and Escape for close.
    RefreshA = NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    DelA = NewAction(this, "DelA", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    CloseA = NewAction(this, "CloseA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    // LocateA has no text; it is handed to every grid helper, and its handler searches the active
    // list.
    LocateA = NewAction(this, "LocateA", QString());
    RefreshA->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    DelA->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    CloseA->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    data::AddActionGroups(ToolBar1, {{RefreshA}, {DelA}, {CloseA}});
    ClientLayout()->addWidget(ToolBar1);

    // One status label is shared by all nine grid helpers.
    Panel1 = new QLabel(StatusBar1);
    Panel1->setMinimumWidth(100);
    StatusBar1->addWidget(Panel1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ClientLayout()->addWidget(PageControl1, 1);
    // Tabs are added in TList order, so a tab's index equals its list number; ActiveList depends
    // on this.
    for (int i = 0; i < ListCount; ++i) {
        const TListLayout& shown = Layout(i);
        auto view = std::make_unique<TListView>();
        view->DataSet.name = QLatin1String(shown.page);
        view->Page = new QWidget(PageControl1);
        view->Page->setObjectName(QLatin1String(shown.page));
        auto* layout = new QVBoxLayout(view->Page);
        layout->setContentsMargins(0, 0, 0, 0);
        view->Grid = new widgets::TDataSetGrid(view->Page);
        view->Grid->setObjectName(QStringLiteral("DBGrid%1").arg(i + 1));
        // Only the SQL tab gets the splitter and the editor. The splitter code later in the
        // constructor and in the destructor uses them without a check.
        if (i == SQLList) {
            // The grid above the selected object's SQL text.
            Splitter1 = new QSplitter(Qt::Vertical, view->Page);
            Splitter1->setObjectName(QStringLiteral("Splitter1"));
            auto* textPanel = new QWidget(Splitter1);
            auto* textLayout = new QVBoxLayout(textPanel);
            textLayout->setContentsMargins(0, 0, 0, 0);
            textLayout->addWidget(new QLabel(QStringLiteral("Текст SQL"), textPanel));
            SynEditor = NewEditorControl(textPanel, "SynEditor");
            SynEditor->setLexer(NewHighlighter(1, SynEditor));
            SynEditor->setReadOnly(true);
            textLayout->addWidget(SynEditor, 1);
            Splitter1->addWidget(view->Grid);
            Splitter1->addWidget(textPanel);
            // These first sizes are replaced below by the saved grid height.
            Splitter1->setSizes({240, 160});
            layout->addWidget(Splitter1);
        } else {
            layout->addWidget(view->Grid);
        }
        PageControl1->addTab(view->Page, QString::fromUtf8(shown.caption));
        view->Helper = new TGridHelper(view->Grid, Panel1, LocateA, this);
        // The grids are read-only; objects change only through the actions.
        view->Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Capturing i lets one slot serve every grid: a new current row updates the status text
        // and, on the SQL tab, the shown text.
        connect(view->Grid, &widgets::TDataSetGrid::currentRecordChanged, this, [this, i] { ListChanged(i); });
        // DelA reaches a list's free routine only by triggering that list's DelListA.
        RefreshListA[size_t(i)] = NewAction(this, shown.refreshAction, QString());
        DelListA[size_t(i)] = NewAction(this, shown.deleteAction, QString());
        ConnectGuarded(RefreshListA[size_t(i)], this, [this, i] { RefreshList(i); });
        ConnectGuarded(DelListA[size_t(i)], this, [this, i] { FreeCurrent(i); });
        lists_[size_t(i)] = std::move(view);
    }
    // Only the string-list actions get visible text.
    RefreshListA[StrList]->setText(QStringLiteral("Обновить строковые списки"));
    DelListA[StrList]->setText(QStringLiteral("Удаление списка строк"));

    ConnectGuarded(RefreshA, this, [this] { RefreshAExecute(); });
    ConnectGuarded(DelA, this, [this] { DelAExecute(); });
    connect(CloseA, &QAction::triggered, this, &QWidget::close);
    // Exceptions are swallowed so that a search never leaves the window with an error.
    connect(LocateA, &QAction::triggered, this, [this] {
        try {
            Helper(ActiveList())->LocateTyped();
        } catch (...) {
            // A text the column cannot take finds nothing.
        }
    });
    // Switching tabs refreshes the status text and the actions for the newly shown list.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    // The tool bar's actions are also the pop-up menu of every grid.
    for (int i = 0; i < ListCount; ++i)
        data::SetPopupMenu(Grid(i), {{RefreshA}, {DelA}, {CloseA}});

    data::RestoreFormPlacement(this);
    data::SetActionHints({RefreshA, DelA, CloseA});
    data::SetupToolBar(ToolBar1, false, true);
    for (int i = 0; i < ListCount; ++i) {
        // FillRows must define the dataset's fields before SetColumns can bind the columns.
        FillRows(i); // the columns need the fields
        Grid(i)->SetColumns([&] {
            QList<widgets::TGridColumn> columns;
            for (const TListColumn& c : Layout(i).columns)
                columns.append({QLatin1String(c.field), QString::fromUtf8(c.title), c.width});
            return columns;
        }());
        Grid(i)->SetDataSet(&DataSet(i));
        data::LoadGridColumnWidths(this, Grid(i));
    }
    // The saved value is the SQL grid's height, written by the destructor under the same key. A
    // missing or non-numeric value falls back to the splitter's current first size, and the text
    // pane keeps at least 60 pixels.
    const int gridHeight = data::TextToIntDef(
        data::ReadFormValue(this, QStringLiteral("Splitter1"), QString::number(Splitter1->sizes().value(0)), true),
        Splitter1->sizes().value(0));
    Splitter1->setSizes({gridHeight, std::max(60, Splitter1->sizes().value(1))});
    // Every list is read again, now through the helpers, so that a saved sort is applied.
    RunGuarded([this] { RefreshAExecute(); });
    // QTabWidget emits currentChanged only when the index changes, and index 0 may already be
    // current, so the change handler is also called directly.
    PageControl1->setCurrentIndex(ConnectionList);
    PageControl1Change();
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(this);

    // Besides the calls made after each change, the actions are re-checked every 200 ms.
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &TObjViewerFm::UpdateActions);
    timer->start();
    UpdateActions();
    // The keys move through the list shown.
    Grid(ConnectionList)->setFocus();
}

// The window's placement, the column widths and the SQL grid height are stored here and read back
// in the constructor.
TObjViewerFm::~TObjViewerFm() {
    data::SaveFormPlacement(this);
    for (int i = 0; i < ListCount; ++i)
        data::SaveGridColumnWidths(this, Grid(i));
    data::WriteFormValue(this, QStringLiteral("Splitter1"), QString::number(Grid(SQLList)->height()), true);
    // lists_ and the datasets it owns are destroyed before the base class deletes the child grids.
    // Detaching the grids first keeps them from holding a pointer to a destroyed dataset.
    for (int i = 0; i < ListCount; ++i)
        Grid(i)->SetDataSet(nullptr);
}

// These accessors take a TList value in 0..ListCount-1 and do no range check.
widgets::TDataSetGrid* TObjViewerFm::Grid(int list) const { return lists_[size_t(list)]->Grid; }

TDataSet& TObjViewerFm::DataSet(int list) const { return lists_[size_t(list)]->DataSet; }

TGridHelper* TObjViewerFm::Helper(int list) const { return lists_[size_t(list)]->Helper; }

int TObjViewerFm::ActiveList() const { return PageControl1->currentIndex(); }

// Rebuilds the dataset from nothing: it drops the sort index, closes the dataset, redefines the
// fields from the layout, creates an empty dataset, then appends one row per used slot. Without a
// TDataMd instance the list stays empty. The add helper assigns values to fields by position.
void TObjViewerFm::FillRows(int list) {
    TDataSet& ds = DataSet(list);
    // The sort index is dropped because the fields are recreated; RefreshList applies the sort
    // again afterwards.
    ds.deleteIndex(QLatin1String(data::GridSortIndexName));
    ds.close();
    ds.fieldDefs().clear();
    for (const TListField& f : Layout(list).fields)
        ds.fieldDefs().add(QLatin1String(f.name), f.type, f.size);
    ds.createDataSet();
    data::TDataMd* md = data::TDataMd::Instance();
    if (!md)
        return;
    const auto add = [&ds](const QVariantList& values) {
        ds.append();
        for (int i = 0; i < values.size(); ++i)
            ds.field(i).setValue(values[i]);
        ds.post();
    };
    switch (list) {
    case ConnectionList:
        // An empty name marks a free slot. The row's ID is the slot number; for example, a
        // connection in slot 3 becomes the row with ID 3.
        for (int h = 0; h < data::RegistrySize; ++h) {
            const data::TConnectionEntry& e = md->Connections[h];
            if (!e.Name.isEmpty())
                add({h, e.Name, data::DriverTypeName(e.DriverType), data::BoolToText(e.InTransaction != 0),
                     Safely([h] { return data::BoolToText(data::IsDatabaseConnected(h)); })});
        }
        break;
    case SQLList:
        for (int h = 0; h < data::RegistrySize; ++h) {
            const data::TSQLObjectEntry& e = md->SQLObjects[h];
            if (e.Name.isEmpty())
                continue;
            add({h, e.Name, data::GetSQLConnectionName(h), data::DriverTypeName(e.DriverType),
                 Safely([h] { return data::BoolToText(data::SQLActive(h)); }), data::GetSQLTypeName(e.SQLType),
                 Safely([h] { return data::GetSQLTextTypeName(data::GetSQLTextType(h)); }),
                 Safely([h] { return data::GetSQLText(h); })});
        }
        break;
    case StreamList:
        for (int h = 0; h < data::RegistrySize; ++h)
            if (!md->Streams[h].Name.isEmpty())
                add({h, md->Streams[h].Name});
        break;
    case FileList:
        for (int h = 0; h < data::RegistrySize; ++h)
            if (!md->FileAreas[h].Name.isEmpty()) {
                const host::TFileArea& area = host::FileAreaOf(h);
                add({h, md->FileAreas[h].Name, area.FileName,
                     area.IsText ? QStringLiteral("Text") : QStringLiteral("Untyped")});
            }
        break;
    case StrList:
        for (int h = 0; h < data::RegistrySize; ++h)
            if (!md->StringLists[h].Name.isEmpty())
                add({h, md->StringLists[h].Name});
        break;
    case IniFileList:
        for (int h = 0; h < data::RegistrySize; ++h)
            if (!md->IniObjects[h].Name.isEmpty()) {
                const host::TIniObject& ini = host::IniOf(h);
                add({h, md->IniObjects[h].Name, ini.FileName,
                     ini.IsDBIni ? QStringLiteral("Database file") : QStringLiteral("File")});
            }
        break;
    case SQLEventList:
        for (int h = 0; h < data::RegistrySize; ++h)
            if (!md->EventListeners[h].Name.isEmpty()) {
                const host::TMxEvent& listener = host::SQLEventOf(h);
                add({h, md->EventListeners[h].Name,
                     listener.GetPropValue(QStringLiteral("STARTED")).toBool() ? QStringLiteral("Да")
                                                                                : QStringLiteral("Нет"),
                     listener.GetPropValue(QStringLiteral("OBJECTNAMES")).toString()});
            }
        break;
    case PlugList:
        // Rows here carry the package's list index as ID, not a registry slot, so FreeCurrent
        // finds packages by name.
        if (const TPluginDm* plugins = TPluginDm::Instance())
            for (int i = 0; i < plugins->PackageCount(); ++i)
                add({i, plugins->Package(i).FileName});
        break;
    case ObjPlugList:
        for (int h = 0; h < data::RegistrySize; ++h)
            if (!md->PluginObjects[h].Name.isEmpty())
                add({h, md->PluginObjects[h].Name,
                     TPluginDm::Instance() ? TPluginDm::Instance()->PluginClassName(h) : QString()});
        break;
    default:
        break;
    }
    ds.first();
}

void TObjViewerFm::RefreshList(int list) {
    TDataSet& ds = DataSet(list);
    QVariant current;
    // recNo() > 0 means the dataset has a current record.
    if (ds.active() && ds.recNo() > 0 && ds.findField(QStringLiteral("ID")))
        current = ds.fieldByName(QStringLiteral("ID")).value();
    // The current row's ID is kept before the refill. If that object is gone, the cursor stays on
    // the first row. For example, if row 5 was current and a script freed slot 5, the first row is
    // current afterwards.
    FillRows(list);
    Helper(list)->ReapplySort();
    ds.first();
    if (current.isValid() && !current.isNull())
        ds.locate(QStringLiteral("ID"), current, {});
    // The grid is redrawn before ListChanged so that the status count matches the new rows.
    Grid(list)->Reload();
    ListChanged(list);
}

void TObjViewerFm::RefreshAExecute() {
    for (int i = 0; i < ListCount; ++i)
        RefreshList(i);
    // After all lists are read, the status and the actions follow the tab that is shown.
    PageControl1Change();
}

void TObjViewerFm::DelAExecute() {
    const int list = ActiveList();
    const TDataSet& ds = DataSet(list);
    // On an empty list there is nothing to ask about.
    if (!ds.active() || ds.recNo() <= 0)
        return;
    if (data::AskYesNo(QStringLiteral("Удалить объект?")) == data::mrYes)
        DelListA[size_t(list)]->trigger();
}

QString TObjViewerFm::SlotName(int list, int slot) {
    data::TDataMd* md = data::TDataMd::Instance();
    // An invalid handle or a missing metadata instance gives an empty name, which never equals a
    // row's name read from a used slot.
    if (!md || !data::IsRegistryHandle(slot))
        return QString();
    switch (list) {
    case ConnectionList: return md->Connections[slot].Name;
    case SQLList: return md->SQLObjects[slot].Name;
    case StreamList: return md->Streams[slot].Name;
    default: break;
    }
    const int kind = ObjectRegistryKind(list);
    return kind >= 0 ? (*md->ObjectRegistry(kind))[slot].Name : QString();
}

// Returns true when the object counts as freed. SQLEventFree reports no result and always counts
// as freed. Plugin objects fail without a plugin module, and PlugList falls to false.
bool TObjViewerFm::FreeSlot(int list, int slot) {
    switch (list) {
    case ConnectionList: return data::FreeConnection(slot);
    case SQLList: return data::FreeSQL(slot);
    case StreamList: return data::StreamFree(slot);
    case FileList:
        // The area is freed even when its file could not take what was
        // written to it; the user is told why.
        try {
            return host::FileFreeArea(slot);
        } catch (const std::exception& e) {
            data::ShowError(ExceptionText(e));
            return true;
        }
    case StrList: return host::SListFree(slot);
    case IniFileList: return host::IniFree(slot);
    case SQLEventList: host::SQLEventFree(slot); return true;
    case ObjPlugList: return TPluginDm::Instance() && TPluginDm::Instance()->FreePluginObject(slot);
    default: return false;
    }
}

void TObjViewerFm::FreeCurrent(int list) {
    TDataSet& ds = DataSet(list);
    // A row with a null ID frees nothing.
    if (!ds.active() || ds.recNo() <= 0 || !ds.findField(QStringLiteral("ID")) ||
        ds.fieldByName(QStringLiteral("ID")).isNull())
        return;
    const int id = int(ds.fieldByName(QStringLiteral("ID")).asInteger());
    const QString name = ds.fieldByName(QStringLiteral("NAME")).asString();
    if (list == PlugList) {
        // Packages are found by name: unloading one moves the others' indexes.
        TPluginDm* plugins = TPluginDm::Instance();
        // If the package is not found, the list is read again so that the stale row disappears.
        if (!plugins || plugins->FindPluginPackage(name) < 0) {
            data::ShowError(kNotFreed);
            RefreshList(list);
            return;
        }
        try {
            plugins->UnloadPluginPackageByName(name);
        } catch (const std::exception& e) {
            data::ShowError(QStringLiteral("Не удалось удалить объект: ") + ExceptionText(e));
            return;
        }
        RefreshList(list);
        return;
    }
    // The slot must still hold the object the row was read from.
    if (SlotName(list, id) != name || !FreeSlot(list, id)) {
        data::ShowError(kNotFreed);
        RefreshList(list);
        return;
    }
    // On success only this row is removed; the other rows are not read again.
    ds.deleteRecord();
    Grid(list)->Reload();
    ListChanged(list);
}

void TObjViewerFm::ListChanged(int list) {
    // The SQL text follows the current row of the SQL list, and it is empty when there is no
    // current row.
    SetStatusText(RecordCountText(Grid(list)));
    if (list == SQLList) {
        const TDataSet& ds = DataSet(SQLList);
        SynEditor->setText(ds.active() && ds.recNo() > 0 ? ds.fieldByName(QStringLiteral("SQLTEXT")).asString()
                                                         : QString());
    }
    // The actions follow the active tab, which may be a different list from the one that changed.
    UpdateActions();
}

void TObjViewerFm::PageControl1Change() {
    ListChanged(ActiveList());
    UpdateActions();
}

// Delete needs a current row; locate needs only an open dataset.
void TObjViewerFm::UpdateActions() {
    const TDataSet& ds = DataSet(ActiveList());
    DelA->setEnabled(ds.active() && ds.recNo() > 0);
    LocateA->setEnabled(ds.active());
}

} // namespace tamsel::workbench
