/*
 * The SQL runner window: the constructor builds a connection list, a row limit, an editor with its
 * toolbar and a result grid, and wires every action, most of them through ConnectGuarded.
 * Statements run on the connection picked by name, in a TScopedSQL handle. A query's rows are
 * copied into a separate handle, resultHandle_, which the grid shows until the next open, a close
 * or the window's end. A 200 ms timer calls UpdateActions, which refreshes the history buttons and
 * drops a result whose handle was freed or reused elsewhere, noticed through resultDataSet_. The
 * editor keeps a capped history of statements and converts text to and from script string
 * literals.
 */
#include "workbench/sqlviewfm.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/messagebox.h"
#include "data/messagewindow.h"
#include "data/placement.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/statementkeepalive.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "data/transaction.h"
#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "platform/sqldb/statementwait.h"
#include "platform/widgets/datasetgrid.h"
#include "platform/widgets/numedit.h"
#include "workbench/editorcontrol.h"
#include "workbench/gridhelper.h"
#include "workbench/highlighters.h"
#include "workbench/mxdbtree.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

namespace {

// A drop-down list that rebuilds its items whenever it opens.
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called before the list opens, so the list shows connections registered since it was last
    // opened.
    std::function<void()> OnDropDown;
    void showPopup() override {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

// The part before the first '=' of an item, so "MAIN=xyz" gives "MAIN"; an item without '=' is
// returned whole.
QString NamePart(const QString& item) { return item.section(QLatin1Char('='), 0, 0); }

// Connection names by layer, in the order dbExpress, Borland Database
// Engine, Oracle, Advantage, ADO.
QStringList ConnectionItems() {
    QStringList items;
    // Without the metadata singleton there is nothing to list, and the combo stays empty.
    if (!data::TDataMd::Instance())
        return items;
    // The names of each driver are appended after those of the previous one; the same name under
    // two drivers appears twice.
    for (quint8 driver : {2, 1, 4, 3, 5}) {
        QStringList names;
        data::ListConnectionNames(names, driver, true);
        items << names;
    }
    return items;
}

} // namespace

TSQLViewFm::TSQLViewFm(QWidget* parent) : TModalFm(parent) {
    setObjectName(QStringLiteral("SQLViewFm"));
    setWindowTitle(QStringLiteral("SQL Runner"));
    resize(760, 600);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ClientLayout()->addWidget(ToolBar1);
    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 4, 6, 4);
    auto* combo = new TDropDownCombo(top);
    // Refreshing on each drop-down keeps the chosen name selected, as
    // RefreshConnectionListAExecute carries the selection over by name.
    combo->OnDropDown = [this] { RefreshConnectionListAExecute(); };
    ConnectCb = combo;
    ConnectCb->setObjectName(QStringLiteral("ConnectCb"));
    ConnectCb->setMinimumWidth(200);
    PBNumEdit1 = new widgets::TPBNumEdit(top);
    PBNumEdit1->setObjectName(QStringLiteral("PBNumEdit1"));
    // No decimals: OpenSQLAExecute reads the limit through AsInteger as a whole row count.
    PBNumEdit1->SetDecimals(0);
    PBNumEdit1->setMaximumWidth(90);
    topLayout->addWidget(new QLabel(QStringLiteral("Соединение с базой данных"), top));
    topLayout->addWidget(ConnectCb);
    topLayout->addSpacing(16);
    topLayout->addWidget(new QLabel(QStringLiteral("Макс. записей в выборке"), top));
    topLayout->addWidget(PBNumEdit1);
    topLayout->addWidget(new QLabel(QStringLiteral("шт."), top));
    topLayout->addStretch();
    ClientLayout()->addWidget(top);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Panel3 = new QWidget(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* panelLayout = new QHBoxLayout(Panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    ToolBar2 = new QToolBar(Panel3);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setIconSize(QSize(16, 16));
    SynEditor = NewEditorControl(Panel3, "SynEditor");
    SynEditor->setLexer(NewHighlighter(1, SynEditor));
    panelLayout->addWidget(ToolBar2);
    panelLayout->addWidget(SynEditor, 1);
    DBGrid1 = new widgets::TDataSetGrid(Splitter1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(DBGrid1);
    // These are starting heights only; the first show replaces them with the editor height that
    // the destructor saved.
    Splitter1->setSizes({220, 300});
    ClientLayout()->addWidget(Splitter1, 1);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setMinimumWidth(100);
    StatusBar1->addWidget(Panel1);

    using data::NewAction;
    OpenSQLA = NewAction(this, "OpenSQLA", QStringLiteral("Открыть запрос"), QKeySequence(Qt::Key_F10));
    CloseSQLA = NewAction(this, "CloseSQLA", QStringLiteral("Закрыть запрос"));
    ExecuteSQLA = NewAction(this, "ExecuteSQLA", QStringLiteral("Выполнить SQL"), QKeySequence(Qt::CTRL | Qt::Key_E));
    StartTransactionDBA = NewAction(this, "StartTransactionDBA", QStringLiteral("Запустить трансакцию"));
    CommitDBA = NewAction(this, "CommitDBA", QStringLiteral("Commit"));
    RollbackDBA = NewAction(this, "RollbackDBA", QStringLiteral("Rollback"));
    RefreshConnectionListA =
        NewAction(this, "RefreshConnectionListA", QStringLiteral("Обновить список соединений"));
    SaveToListA = NewAction(this, "SaveToListA", QStringLiteral("Запомнить SQL в списке"), QKeySequence(Qt::Key_F2));
    PrevSQLA = NewAction(this, "PrevSQLA", QStringLiteral("Предыдущий SQL"), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    NextSQLA = NewAction(this, "NextSQLA", QStringLiteral("Следущий SQL"), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    ConvertToScriptA = NewAction(this, "ConvertToScriptA", QStringLiteral("Преобразовать в строку скрипта"));
    ConvertFromScriptA = NewAction(this, "ConvertFromScriptA", QStringLiteral("Преобразовать из строки скрипта"));
    LocateA = NewAction(this, "LocateA", QStringLiteral("Поиск"));
    ExitA = NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    // The icons come from the current style; LocateA is not in this table and gets no icon.
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {OpenSQLA, QStyle::SP_MediaPlay},          {CloseSQLA, QStyle::SP_MediaStop},
        {ExecuteSQLA, QStyle::SP_CommandLink},     {StartTransactionDBA, QStyle::SP_DialogYesButton},
        {CommitDBA, QStyle::SP_DialogApplyButton}, {RollbackDBA, QStyle::SP_DialogDiscardButton},
        {RefreshConnectionListA, QStyle::SP_BrowserReload}, {SaveToListA, QStyle::SP_DialogSaveButton},
        {PrevSQLA, QStyle::SP_ArrowUp},            {NextSQLA, QStyle::SP_ArrowDown},
        {ConvertToScriptA, QStyle::SP_ArrowRight}, {ConvertFromScriptA, QStyle::SP_ArrowLeft},
        {ExitA, QStyle::SP_DialogCloseButton}};
    for (const auto& [action, pixmap] : pictures)
        action->setIcon(style()->standardIcon(pixmap));
    ReleaseEditorKeys(SynEditor, actions());

    ToolBar1->addActions({OpenSQLA, CloseSQLA, ExecuteSQLA});
    ToolBar1->addSeparator();
    ToolBar1->addActions({StartTransactionDBA, CommitDBA, RollbackDBA});
    ToolBar1->addSeparator();
    ToolBar1->addAction(RefreshConnectionListA);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ExitA);
    ToolBar2->addActions({SaveToListA, PrevSQLA, NextSQLA});
    ToolBar2->addSeparator();
    ToolBar2->addActions({ConvertToScriptA, ConvertFromScriptA});
    // The context menu reuses the same action objects, so their enabled state and shortcuts match
    // the toolbars.
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addActions({OpenSQLA, CloseSQLA, ExecuteSQLA});
    popup->addSeparator();
    popup->addActions({SaveToListA, PrevSQLA, NextSQLA});
    popup->addSeparator();
    popup->addActions({ConvertToScriptA, ConvertFromScriptA});
    SynEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynEditor, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->exec(SynEditor->mapToGlobal(at)); });

    // Sorting (ClearSort) and type-ahead location (LocateTyped) of the grid go through this
    // helper, which is given Panel1 and LocateA.
    GridHelper = new TGridHelper(DBGrid1, Panel1, LocateA, this);
    GridHelper->TitlesAsFieldNames = true;
    // Adapts a member function pointer to ConnectGuarded, so each of the following actions calls
    // its Execute method through the same wrapper.
    const auto guarded = [this](QAction* a, void (TSQLViewFm::*method)()) {
        ConnectGuarded(a, this, [this, method] { (this->*method)(); });
    };
    guarded(OpenSQLA, &TSQLViewFm::OpenSQLAExecute);
    // While a statement runs, "Закрыть запрос" and Esc stop it.
    ConnectGuarded(CloseSQLA, this, [this] {
        // StopStatement returns false when nothing runs, and only in that case is the shown result
        // closed.
        if (!StopStatement())
            CloseSQLAExecute();
    });
    data::MarkStopAction(CloseSQLA);
    data::MarkStopAction(ExitA);
    guarded(ExecuteSQLA, &TSQLViewFm::ExecuteSQLAExecute);
    guarded(RefreshConnectionListA, &TSQLViewFm::RefreshConnectionListAExecute);
    guarded(SaveToListA, &TSQLViewFm::SaveToListAExecute);
    guarded(PrevSQLA, &TSQLViewFm::PrevSQLAExecute);
    guarded(NextSQLA, &TSQLViewFm::NextSQLAExecute);
    guarded(ConvertToScriptA, &TSQLViewFm::ConvertToScriptAExecute);
    guarded(ConvertFromScriptA, &TSQLViewFm::ConvertFromScriptAExecute);
    // The transaction actions work on the selected connection and do nothing, without a message,
    // when no connection is found.
    ConnectGuarded(StartTransactionDBA, this, [this] { TransactionAction(&data::StartTransaction); });
    ConnectGuarded(CommitDBA, this, [this] { TransactionAction(&data::CommitTransaction); });
    ConnectGuarded(RollbackDBA, this, [this] { TransactionAction(&data::RollbackTransaction); });
    ConnectGuarded(LocateA, this, [this] { GridHelper->LocateTyped(); });
    // The same order as for CloseSQLA: a first Esc during a statement stops it, and a later one
    // closes the window.
    connect(ExitA, &QAction::triggered, this, [this] {
        if (!StopStatement())
            close();
    });
    // The status bar follows the grid's current record.
    connect(DBGrid1, &widgets::TDataSetGrid::currentRecordChanged, this, &TSQLViewFm::ShowRecordStatus);

    // The default row limit is 100, set before any query can be opened.
    PBNumEdit1->SetValue(100);
    RefreshConnectionListAExecute();
    if (data::TDataMd* md = data::TDataMd::Instance()) {
        // Preselects the item of connection 0. The '=' after the name keeps "MAIN" from matching
        // an item "MAIN2=...". findText gives -1 when nothing matches, and an empty name selects
        // nothing.
        const int first = ConnectCb->findText(md->Connections[0].Name + QLatin1Char('='), Qt::MatchStartsWith);
        ConnectCb->setCurrentIndex(md->Connections[0].Name.isEmpty() ? -1 : first);
    }
    data::SetActionHints(actions());
    data::SetupToolBar(ToolBar1, false, true);
    data::SetupToolBar(ToolBar2, false, true);

    // Polling every 200 ms keeps the history buttons current and notices a result freed elsewhere
    // without waiting for a user action.
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &TSQLViewFm::UpdateActions);
    timer->start();
    // Called once directly, so the actions start in the right state before the first tick.
    UpdateActions();
    ShowRecordStatus();
    // The connection is chosen already (the login's): the SQL is typed first.
    SynEditor->setFocus();
}

TSQLViewFm::~TSQLViewFm() {
    // Placement and the editor panel's height are stored under the window's object name, so each
    // numbered runner keeps separate values; the result copy is freed last.
    data::SaveFormPlacement(this);
    data::WriteFormValue(this, QStringLiteral("SynEditor"), QString::number(Panel3->height()), true);
    FreeResult();
}

void TSQLViewFm::showEvent(QShowEvent* event) {
    TModalFm::showEvent(event);
    // Placement is restored on the first show only, and later shows keep what the user arranged.
    if (!placementRestored_) {
        placementRestored_ = true;
        data::RestoreFormPlacement(this);
        bool ok = false;
        const int height = data::ReadFormValue(this, QStringLiteral("SynEditor"), QString::number(Panel3->height()), true)
                               .trimmed()
                               .toInt(&ok);
        // A damaged value keeps the editor's height.
        if (ok && height >= 0) {
            // The saved height is taken out of the splitter's current total: with sizes 220 and
            // 300, a saved 400 makes the panes 400 and 120, and a saved 700 makes them 700 and 0.
            const int total = Splitter1->sizes().value(0) + Splitter1->sizes().value(1);
            Splitter1->setSizes({height, std::max(0, total - height)});
        }
    }
    // Every show, not just the first, refreshes the connection list, through RunGuarded.
    RunGuarded([this] { RefreshConnectionListAExecute(); });
}

// ------------------------------------------------------------ connections

void TSQLViewFm::RefreshConnectionListAExecute() {
    // The selection is carried over by name. The name part is kept before the list is cleared, and
    // after refilling, the last item with the same name is chosen. An empty name or a name that
    // has gone leaves no selection (-1).
    const QString selected = NamePart(ConnectCb->currentText());
    ConnectCb->clear();
    ConnectCb->addItems(ConnectionItems());
    int at = -1;
    for (int i = 0; i < ConnectCb->count() && !selected.isEmpty(); ++i)
        if (NamePart(ConnectCb->itemText(i)) == selected)
            at = i;
    ConnectCb->setCurrentIndex(at);
}

int TSQLViewFm::SelectedConnection() const {
    // Surrounding spaces are trimmed before the lookup, and FindConnectionByName's result is
    // returned as it is.
    const QString name = NamePart(ConnectCb->currentText()).trimmed();
    if (name.isEmpty() || !data::TDataMd::Instance())
        return -1;
    return data::FindConnectionByName(name);
}

// Unlike SelectedConnection, it tells the user why nothing runs: an empty name and an unknown name
// give different messages through ShowError.
int TSQLViewFm::ConnectionForRun() const {
    const int connection = SelectedConnection();
    if (connection >= 0)
        return connection;
    const QString name = NamePart(ConnectCb->currentText()).trimmed();
    data::ShowError(name.isEmpty() ? QStringLiteral("Соединение с базой данных не выбрано.")
                                   : QStringLiteral("Соединение с базой данных не найдено: ") + name);
    return -1;
}

void TSQLViewFm::TransactionAction(void (*action)(int)) {
    const int connection = SelectedConnection();
    if (connection >= 0)
        action(connection);
}

// ---------------------------------------------------------------- results

bool TSQLViewFm::ResultIsOurs() const {
    // A handle number alone is not enough, because after the registry frees the copy the slot may
    // hold another object. The dataset's address must also match the one recorded in
    // OpenSQLAExecute.
    if (resultHandle_ < 0 || !data::TDataMd::Instance())
        return false;
    const data::TSQLObject* copy = data::SQLObjectOrNull(resultHandle_);
    return copy && &copy->DataSet == resultDataSet_;
}

void TSQLViewFm::FreeResult() {
    // The grid is detached first, so it never holds a freed dataset; a handle that is no longer
    // ours is only forgotten, not freed.
    DBGrid1->SetDataSet(nullptr);
    if (ResultIsOurs())
        data::FreeSQL(resultHandle_);
    resultHandle_ = -1;
    resultDataSet_ = nullptr;
    ShowRecordStatus();
}

bool TSQLViewFm::StopStatement() {
    // Commands run while a statement does only from its keep-alive, which
    // lets through nothing but what stops it.
    if (!sqldb::StatementRunning())
        return false;
    sqldb::StopRunningStatements();
    return true;
}

bool TSQLViewFm::RunStatement(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const sqldb::SqlError& e) {
        // Errors other than a requested stop reach the caller's guard unchanged.
        if (!e.stopped())
            throw;
        // Stopped as asked: said in the message window and the status bar,
        // without a box.
        if (data::TMessageLog* log = data::MessageLog())
            log->AddLine(e.message());
        SetStatusText(e.message());
        // A false result tells the caller to skip its follow-up work, so a stopped open shows no
        // result.
        return false;
    }
    return true;
}

void TSQLViewFm::ExecuteSQLAExecute() {
    const int connection = ConnectionForRun();
    if (connection < 0)
        return;
    const bool done = RunStatement([&] {
        // The statement lives in a scoped handle that is released when the lambda ends, whether it
        // returns or throws.
        data::TScopedSQL sql(connection);
        data::SetSQLText(sql.Handle(), SynEditor->text(), false);
        data::SQLExecute(sql.Handle());
    });
    if (!done)
        return;
    // After a successful execution, the shown copy is closed and the grid is reloaded.
    if (ResultIsOurs())
        data::SQLClose(resultHandle_);
    DBGrid1->Reload();
}

void TSQLViewFm::OpenSQLAExecute() {
    // The old result is freed before the connection is checked, so a failed or refused open leaves
    // an empty grid.
    GridHelper->ClearSort();
    FreeResult();
    const int connection = ConnectionForRun();
    if (connection < 0)
        return;
    const bool done = RunStatement([&] {
        data::TScopedSQL sql(connection);
        data::SetSQLText(sql.Handle(), SynEditor->text(), false);
        data::SQLOpen(sql.Handle());
        // Copies at most PBNumEdit1's value in rows into a new handle, then closes the source
        // statement. resultHandle_ is set inside the lambda, so it stays -1 when the stop comes
        // before the copy.
        resultHandle_ = data::CopyToTempCreate(sql.Handle(), QString(), int(PBNumEdit1->AsInteger()));
        data::SQLClose(sql.Handle());
    });
    if (!done)
        return;
    if (resultHandle_ >= 0) {
        // The dataset address is remembered, so ResultIsOurs can later tell this copy from a
        // reused handle.
        dataset::TDataSet* copy = &data::SQLObjectOf(resultHandle_).DataSet;
        resultDataSet_ = copy;
        DBGrid1->SetDataSet(copy);
    }
    ShowRecordStatus();
}

void TSQLViewFm::CloseSQLAExecute() {
    // Only a copy that is still ours is closed; the sort and the grid are reset in either case.
    if (ResultIsOurs())
        data::SQLClose(resultHandle_);
    GridHelper->ClearSort();
    DBGrid1->Reload();
}

void TSQLViewFm::ShowRecordStatus() { SetStatusText(RecordCountText(DBGrid1)); }

// ---------------------------------------------------------------- history

void TSQLViewFm::SaveToListAExecute() {
    // At MaxHistory (20) entries the oldest is dropped before appending, so the 21st save removes
    // the first. Identical texts are kept as separate entries, and the position moves to the
    // newest.
    if (history_.size() >= MaxHistory)
        history_.removeFirst();
    history_ << SynEditor->text();
    historyPos_ = int(history_.size()) - 1;
    UpdateActions();
}

void TSQLViewFm::PrevSQLAExecute() {
    // With three entries at position 2, Prev moves to 1 and loads that entry. At position 0 it
    // reloads the oldest entry without moving, and at -1 (empty history) nothing happens.
    if (historyPos_ - 1 >= 0 && historyPos_ - 1 < history_.size()) {
        --historyPos_;
        SynEditor->setText(history_.at(historyPos_));
    } else if (historyPos_ == 0 && !history_.isEmpty()) {
        SynEditor->setText(history_.at(0));
    }
    UpdateActions();
}

void TSQLViewFm::NextSQLAExecute() {
    // Moves only while a later entry exists: with three entries, position 2 stays where it is.
    if (historyPos_ + 1 >= 0 && historyPos_ + 1 < history_.size()) {
        ++historyPos_;
        SynEditor->setText(history_.at(historyPos_));
    }
    UpdateActions();
}

void TSQLViewFm::UpdateActions() {
    // Prev stays enabled at position 0, because it then reloads the oldest entry.
    PrevSQLA->setEnabled(historyPos_ >= 0);
    NextSQLA->setEnabled(historyPos_ + 1 < history_.size());
    // A result freed elsewhere (the registry emptied at a disconnect) is
    // shown no more.
    if (resultHandle_ >= 0 && !ResultIsOurs()) {
        DBGrid1->SetDataSet(nullptr);
        resultHandle_ = -1;
        resultDataSet_ = nullptr;
        ShowRecordStatus();
    }
}

// --------------------------------------------------- script string literal

QStringList TSQLViewFm::TextLines(const QString& text) {
    // Line breaks are normalised first. "a\r\nb\n" becomes "a\nb\n", which splits into a, b and an
    // empty piece; the trailing empty piece is removed, leaving a and b. An empty text gives no
    // lines, and a lone \r stays inside its line.
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString TSQLViewFm::ToScriptString(const QStringList& lines) {
    QStringList out;
    // Each line becomes a quoted piece with its quotes doubled and a space inside each quote, and
    // all pieces but the last end with +. The lines select 'x' and from t give ' select ''x'' '+
    // and ' from t '. No lines give an empty string.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString doubled = data::StrTranNoCase(lines.at(i), QStringLiteral("'"), QStringLiteral("''"));
        out << QStringLiteral("' ") + doubled + (i + 1 < lines.size() ? QStringLiteral(" '+") : QStringLiteral(" '"));
    }
    return out.join(QLatin1Char('\n'));
}

bool TSQLViewFm::LooksLikeScriptString(const QStringList& lines) {
    // Blank lines are ignored and the rest are trimmed; an empty input counts as a script string.
    // Every kept line must start and end with a quote, and all but the last must also end with a
    // final +, with spaces allowed before it.
    QStringList filled;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            filled << line.trimmed();
    for (qsizetype i = 0; i < filled.size(); ++i) {
        QString line = filled.at(i);
        if (!line.startsWith(QLatin1Char('\'')))
            return false;
        if (i + 1 < filled.size()) {
            if (!line.endsWith(QLatin1Char('+')))
                return false;
            line.chop(1);
            line = line.trimmed();
        }
        if (!line.endsWith(QLatin1Char('\'')))
            return false;
    }
    return true;
}

QStringList TSQLViewFm::FromScriptString(const QStringList& lines) {
    QStringList out;
    // Each line is trimmed, and a line that is not the last loses its last character, the +. Then
    // the first and last characters, the quotes, are cut and doubled quotes are halved: 'select
    // ''x'''+ gives select 'x'. Blank lines are not skipped here and are cut like any other.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (i + 1 < lines.size())
            line.chop(1);
        line = line.mid(1);
        line.chop(1);
        out << data::StrTranNoCase(line, QStringLiteral("''"), QStringLiteral("'"));
    }
    return out;
}

void TSQLViewFm::ConvertToScriptAExecute() { SynEditor->setText(ToScriptString(TextLines(SynEditor->text()))); }

void TSQLViewFm::ConvertFromScriptAExecute() {
    const QStringList lines = TextLines(SynEditor->text());
    // Text that fails the check is converted only after the user answers yes; text that passes is
    // converted without asking.
    if (!LooksLikeScriptString(lines) &&
        data::AskYesNo(QStringLiteral("Строка SQL не похожа на строку скрипта.") + QStringLiteral("\n\r") +
                       QStringLiteral("Вы уверены, что хотите ее преобразовать?")) != data::mrYes)
        return;
    SynEditor->setText(FromScriptString(lines).join(QLatin1Char('\n')));
}

TSQLViewFm* NewSQLRunner() {
    // The shared counter is incremented first, so the first runner is number 1. The new title and
    // object name replace the constructor's, and the object name is the key for the saved
    // placement.
    const int number = ++data::SQLRunnerCounter();
    auto* runner = new TSQLViewFm;
    runner->setWindowTitle(QStringLiteral("SQL Runner") + QLatin1Char(' ') + QString::number(number));
    runner->setObjectName(QStringLiteral("SQLViewFm_") + QString::number(number));
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(runner);
    return runner;
}

TSQLViewFm* OpenSQLRunner() {
    TSQLViewFm* runner = NewSQLRunner();
    // Unlike NewSQLRunner, this also brings the window to the front.
    data::BringWindowToFront(runner);
    return runner;
}

} // namespace tamsel::workbench
