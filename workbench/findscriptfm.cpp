/*
 * Builds the script-search window and runs its search. The constructor lays out three filter
 * edits, a result grid and the actions, then binds the grid to an in-memory result dataset.
 * FindAExecute queries mx_scr by name and description prefixes, and appends each row whose stored
 * text passes the contained-text filter to that dataset. The loop processes events before every
 * row, so StopFindA, CloseA or destroying the window act between rows through stop_ and a QPointer
 * guard. A 200 ms timer and focus changes keep the actions' enabled state in step with searching_
 * and the grid focus.
 */
#include "workbench/findscriptfm.h"

#include "data/placement.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/gridhelper.h"
#include "workbench/mxdbtree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

using dataset::TDataSet;

// result_ exists from the initializer on, because RebuildResult and SetDataSet further down work
// on it.
TFindScriptFm::TFindScriptFm(QWidget* parent) : TModalFm(parent), result_(std::make_unique<TDataSet>()) {
    setObjectName(QStringLiteral("FindScriptFm"));
    setWindowTitle(QStringLiteral("Поиск скриптов"));
    resize(560, 480);
    result_->name = QStringLiteral("FindScriptResult");

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ClientLayout()->addWidget(ToolBar1);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* fields = new QFormLayout;
    Edit1 = new QLineEdit(body);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(body);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(body);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    cbSearchCaseSensitive = new QCheckBox(QStringLiteral("Учитывать регистр"), body);
    cbSearchCaseSensitive->setObjectName(QStringLiteral("cbSearchCaseSensitive"));
    fields->addRow(QStringLiteral("Имя скрипта"), Edit1);
    fields->addRow(QStringLiteral("Примечание"), Edit2);
    fields->addRow(QStringLiteral("Содержит текст"), Edit3);
    fields->addRow(QString(), cbSearchCaseSensitive);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(QStringLiteral("Результат поиска"), body));
    DBGrid1 = new widgets::TDataSetGrid(body);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    ClientLayout()->addWidget(body, 1);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setMinimumWidth(100);
    Panel2 = new QLabel(StatusBar1);
    Panel2->setMinimumWidth(100);
    StatusBar1->addWidget(Panel1);
    StatusBar1->addWidget(Panel2);

    using data::NewAction;
    FindA = NewAction(this, "FindA", QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F));
    // StopFindA shares Ctrl+F with FindA. UpdateActions enables exactly one of them, FindA when
    // not searching and StopFindA while searching, so the key starts or stops depending on the
    // state.
    StopFindA = NewAction(this, "StopFindA", QStringLiteral("Остановить поиск"), QKeySequence(Qt::CTRL | Qt::Key_F));
    ShowScriptA = NewAction(this, "ShowScriptA", QStringLiteral("Показать скрипт"), QKeySequence(Qt::Key_Return));
    CloseA = NewAction(this, "CloseA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    LocateA = NewAction(this, "LocateA", QString());
    // Enter opens the hit only in the grid; elsewhere it starts nothing.
    removeAction(ShowScriptA);
    DBGrid1->addAction(ShowScriptA);
    ShowScriptA->setShortcutContext(Qt::WidgetShortcut);
    FindA->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    StopFindA->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    ShowScriptA->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    CloseA->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ToolBar1->addActions({FindA, StopFindA});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ShowScriptA);
    ToolBar1->addSeparator();
    ToolBar1->addAction(CloseA);

    // GridHelper must exist before RebuildResult below, which calls its ReapplySort.
    GridHelper = new TGridHelper(DBGrid1, Panel1, LocateA, this);
    ConnectGuarded(FindA, this, [this] { FindAExecute(); });
    connect(StopFindA, &QAction::triggered, this, [this] { StopFindAExecute(); });
    ConnectGuarded(ShowScriptA, this, [this] { ShowScriptAExecute(); });
    // Setting stop_ first lets a running search leave its loop at the next row after the window
    // closes.
    connect(CloseA, &QAction::triggered, this, [this] {
        StopFindAExecute();
        close();
    });
    connect(LocateA, &QAction::triggered, this, [this] {
        try {
            GridHelper->LocateTyped();
        } catch (...) {
            // A text the column cannot take finds nothing.
        }
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, ShowScriptA, &QAction::trigger);
    connect(DBGrid1, &widgets::TDataSetGrid::currentRecordChanged, this, &TFindScriptFm::ShowRecordStatus);

    // The fields are defined and the dataset created before the grid is bound and given its
    // columns.
    RebuildResult();
    DBGrid1->SetDataSet(result_.get());
    DBGrid1->SetColumns({{QStringLiteral("ID"), QStringLiteral("Код"), -1},
                         {QStringLiteral("NAME"), QStringLiteral("Имя"), -1},
                         {QStringLiteral("DESCR"), QStringLiteral("Примечание"), 130}});
    data::RestoreFormPlacement(this);
    data::LoadGridColumnWidths(this, DBGrid1);
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(this);
    data::SetActionHints(actions() + DBGrid1->actions());
    data::SetupToolBar(ToolBar1, false, true);

    // searching_ and the current row change without a signal of their own, so the actions are
    // rechecked every 200 ms.
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &TFindScriptFm::UpdateActions);
    timer->start();
    // Enter opens a hit as soon as the grid has the focus.
    connect(qApp, &QApplication::focusChanged, this, &TFindScriptFm::UpdateActions);
    UpdateActions();
    ShowRecordStatus();
    // A search starts with the name typed.
    Edit1->setFocus();
}

TFindScriptFm::~TFindScriptFm() {
    // Hiding the dialog part later moves the focus: nothing may call back then.
    disconnect(qApp, nullptr, this, nullptr);
    // A running search reads stop_ after its processEvents call and leaves its loop.
    stop_ = true;
    data::SaveFormPlacement(this);
    data::SaveGridColumnWidths(this, DBGrid1);
    // The grid is a child widget and is destroyed after result_, so it is detached first and never
    // refers to a freed dataset.
    DBGrid1->SetDataSet(nullptr);
}

// Each of "!", "%" and "_" gets a "!" in front, and a "%" goes on the end. For example "50%_a"
// becomes "50!%!_a%", and "a!b" becomes "a!!b%".
QString TFindScriptFm::LikePrefix(const QString& typed) {
    QString pattern;
    for (const QChar c : typed) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

// For example "abc" in "xABCy" is found only when caseSensitive is false, because both sides are
// upper-cased then.
bool TFindScriptFm::TextOccurs(const QString& text, const QString& script, bool caseSensitive) {
    if (caseSensitive)
        return script.contains(text);
    return script.toUpper().contains(text.toUpper());
}

namespace {

// The stored text of the script of that id, read on the SQL object (empty
// when the row is gone).
QString StoredText(int sql, const QVariant& id) {
    data::SetSQLText(sql, QStringLiteral("select SCRDATA from mx_scr where ID=:ID"), false);
    data::SetParamAs(sql, QStringLiteral("ID"), id, data::vAsVariant);
    data::SQLOpen(sql);
    const QString text =
        data::SQLEof(sql) ? QString() : data::VToStr(data::GetFieldAs(sql, QStringLiteral("SCRDATA"), data::vAsVariant));
    data::SQLClose(sql);
    return text;
}

} // namespace

// The sort index is dropped and the field list rebuilt, so createDataSet leaves an empty, active
// dataset. ReapplySort then restores the sort chosen by earlier title clicks.
void TFindScriptFm::RebuildResult() {
    using namespace dataset;
    TDataSet& ds = *result_;
    ds.deleteIndex(QLatin1String(data::GridSortIndexName));
    ds.close();
    ds.fieldDefs().clear();
    ds.fieldDefs().add(QStringLiteral("ID"), ftInteger);
    ds.fieldDefs().add(QStringLiteral("NAME"), ftString, 50);
    ds.fieldDefs().add(QStringLiteral("DESCR"), ftString, 100);
    ds.createDataSet();
    DBGrid1->Reload();
    GridHelper->ReapplySort();
}

void TFindScriptFm::UpdateActions() {
    FindA->setEnabled(!searching_);
    StopFindA->setEnabled(searching_);
    bool nameKnown = false;
    try {
        // If reading the current row throws, nameKnown stays false and ShowScriptA stays disabled.
        nameKnown = result_->active() && !result_->isEmpty() && !result_->fieldByName(QStringLiteral("NAME")).isNull();
    } catch (...) {
    }
    ShowScriptA->setEnabled(DBGrid1->hasFocus() && nameKnown);
    LocateA->setEnabled(result_->active());
}

void TFindScriptFm::ShowRecordStatus() { SetStatusText(RecordCountText(DBGrid1)); }

void TFindScriptFm::FindAExecute() {
    // processEvents inside the loop could start FindA again, so a second call returns at once.
    if (searching_)
        return;
    // Clearing stop_ keeps a stop from an earlier search from ending this one.
    stop_ = false;
    RebuildResult();
    // self is taken before any events run, so the loop can tell whether the window was destroyed
    // meanwhile.
    QPointer<TFindScriptFm> self(this);
    searching_ = true;
    Panel2->setText(QStringLiteral("Идет поиск..."));
    UpdateActions();
    // Whatever ends the search, the window (when it still exists) leaves
    // the searching state and shows the hits so far.
    struct TEnd {
        QPointer<TFindScriptFm> window;
        // This runs on every exit from FindAExecute, including a normal end, a stop, a destroyed
        // window or an exception from an SQL call. It skips all work when the window is gone.
        ~TEnd() {
            if (!window)
                return;
            window->searching_ = false;
            window->Panel2->clear();
            window->result_->first();
            window->DBGrid1->Reload();
            window->UpdateActions();
        }
    } end{self};

    // The hits' rows without their texts; a text is read, one at a time,
    // only when the search looks into it.
    data::TScopedSQL sql;
    const int h = sql.Handle();
    data::TScopedSQL textSql;
    QString text = QStringLiteral("select ID, NAME, DESCR from mx_scr where (ISFOLDER<>1) ");
    // An edit that is blank after trimming adds no condition. With all three blank, every
    // non-folder script is listed.
    const bool byName = !Edit1->text().trimmed().isEmpty();
    const bool byDescr = !Edit2->text().trimmed().isEmpty();
    if (byName)
        text += QStringLiteral(" and (nameup like :MXNAMEUP escape '!') ");
    if (byDescr)
        text += QStringLiteral(" and (descr like :MXDESCR escape '!') ");
    text += QStringLiteral(" order by nameup ");
    data::SetSQLText(h, text, false);
    if (byName)
        data::SetParamAs(h, QStringLiteral("MXNAMEUP"), LikePrefix(Edit1->text().toUpper()), data::vAsString);
    if (byDescr)
        data::SetParamAs(h, QStringLiteral("MXDESCR"), LikePrefix(Edit2->text()), data::vAsString);
    data::SQLOpen(h);
    const bool filter = !Edit3->text().trimmed().isEmpty();
    const QString contained = Edit3->text();
    const bool caseSensitive = cbSearchCaseSensitive->isChecked();
    while (!data::SQLEof(h) && !stop_) {
        QApplication::processEvents();
        // If the window was destroyed during processEvents, its members must not be read, so this
        // check comes before the stop_ test.
        if (!self)
            return;
        if (stop_)
            break;
        // Without a contained text, no script text is read at all.
        const bool hit =
            !filter || TextOccurs(contained, StoredText(textSql.Handle(), data::GetFieldAs(h, QStringLiteral("ID"), data::vAsVariant)),
                                  caseSensitive);
        if (hit) {
            TDataSet& ds = *result_;
            ds.append();
            ds.fieldByName(QStringLiteral("ID")).setValue(data::GetFieldAs(h, QStringLiteral("ID"), data::vAsVariant));
            ds.fieldByName(QStringLiteral("NAME")).setValue(data::GetFieldAs(h, QStringLiteral("NAME"), data::vAsVariant));
            ds.fieldByName(QStringLiteral("DESCR"))
                .setValue(data::GetFieldAs(h, QStringLiteral("DESCR"), data::vAsVariant));
            ds.post();
            // Reloading after each hit lets the list grow while the search runs.
            DBGrid1->Reload();
        }
        data::SQLNext(h);
    }
}

void TFindScriptFm::ShowScriptAExecute() {
    TDataSet& ds = *result_;
    // These are the same conditions UpdateActions uses, so a call without a named current row does
    // nothing.
    if (!ds.active() || ds.isEmpty() || ds.fieldByName(QStringLiteral("NAME")).isNull())
        return;
    data::OpenTextEditor(ds.fieldByName(QStringLiteral("NAME")).value(),
                         int(ds.fieldByName(QStringLiteral("ID")).asInteger()),
                         ds.fieldByName(QStringLiteral("DESCR")).asString(), 0);
}

TFindScriptFm* ShowFindScriptWindow() {
    // It finds the existing window by the object name set in the constructor, so at most one is
    // created.
    auto* window = qobject_cast<TFindScriptFm*>(data::FindWindowByName(QStringLiteral("FindScriptFm")));
    if (!window)
        window = new TFindScriptFm;
    data::BringWindowToFront(window);
    return window;
}

} // namespace tamsel::workbench
