/*
 * Runs the editor window for one stored text. The constructor builds the Scintilla control, the
 * three status panels, the actions, the menus and the toolbar, then starts a 200 ms timer that
 * keeps the run actions current. The opener calls SetUp, SetScriptName, SetRecordId and SetDescr,
 * then LoadFromDB, which reads the text and the highlighter index from the row named by table_,
 * keyColumn_, textColumn_ and highlighterColumn_. SaveText writes both back in a transaction on
 * connection 0. Refresh, close and both run actions go through SaveText and stop when it fails.
 * Running and stepping reach the script host and the tracer through TracerLink's optional
 * callbacks.
 */
#include "workbench/scripteditorfm.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/statementkeepalive.h"
#include "data/toolbarutils.h"
#include "data/transaction.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "workbench/admintransaction.h"
#include "workbench/editorcontrol.h"
#include "workbench/editorpositions.h"
#include "workbench/highlighters.h"
#include "workbench/imagemd.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/rtfexporter.h"
#include "workbench/searchdialogs.h"
#include "workbench/textfiles.h"
#include "workbench/textsearch.h"
#include "workbench/tracerlink.h"

#include <Qsci/qsciscintilla.h>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace tamsel::workbench {

namespace {

// Gives an empty string for a null id, so a record that was never set shows nothing after "Id=" or
// "= ". Otherwise it gives the integer form: QVariant(42) becomes "42".
QString RecordIdText(const QVariant& id) { return id.isNull() ? QString() : QString::number(id.toInt()); }

} // namespace

TScriptEditorFm::TScriptEditorFm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ScriptEditorFm"));
    resize(760, 560);

    SynEditor = NewEditorControl(this, "SynEditor");
    setCentralWidget(SynEditor);
    // Bringing the window to the front puts the caret into the text.
    setFocusProxy(SynEditor);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Panel0 shows the caret place, Panel1 the modified mark and Panel2 the id and description.
    // Only Panel2 gets stretch factor 1, so the other two keep their minimum widths.
    Panel0 = new QLabel(bar);
    Panel0->setMinimumWidth(100);
    Panel1 = new QLabel(bar);
    Panel1->setMinimumWidth(80);
    Panel2 = new QLabel(bar);
    Panel2->setMinimumWidth(50);
    bar->addWidget(Panel0);
    bar->addWidget(Panel1);
    bar->addWidget(Panel2, 1);

    // The actions must exist before the menus and toolbar add them. Both must exist before
    // ReleaseEditorKeys and the ComboBox1 connection below, which use their pointers.
    CreateActions();
    CreateMenusAndBars();
    // The edit actions keep the control's own keys; the others are the window's.
    ReleaseEditorKeys(SynEditor, {SaveA, RefreshA, CloseForm, FindA, FindNextA, FindPrevA, ReplaceA, GoToPosA,
                                  SaveAndRunA, SaveAndRunStep, HelpA});

    // Any text change sets the modified mark, including setText from the loaders. LoadFromDB
    // therefore clears the mark after it sets the text.
    connect(SynEditor, &QsciScintilla::textChanged, this, [this] { SetModified(true); });
    connect(SynEditor, &QsciScintilla::cursorPositionChanged, this, [this] { ShowCaret(); });
    connect(SynEditor, &QsciScintilla::selectionChanged, this, [this] { ShowCaret(); });
    // settingCombo_ blocks the echo when ApplyLoadedHighlighter moves the combo itself. Only a
    // choice made in the combo reaches SetHighlighterIndex and can mark the text modified.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!settingCombo_)
            SetHighlighterIndex(index);
    });

    // highlighterIndex_ starts at -1, so this first highlighter choice does not count as an edit.
    // SetModified(false) then starts the window clean.
    SetTextKind(0);
    SetRunActions(true);
    SetModified(false);
    setWindowTitle(QStringLiteral("Редактор") + kindText_);
    data::RestoreFormPlacement(this);
    data::SetActionHints(actions());
    data::SetupToolBar(ToolBar1, false, true);
    ShowCaret();

    // host::ScriptRunState and the tracer's state are polled rather than signalled here, so
    // UpdateActions runs every 200 ms for the window's whole life.
    actionTimer_ = new QTimer(this);
    actionTimer_->setInterval(200);
    connect(actionTimer_, &QTimer::timeout, this, &TScriptEditorFm::UpdateActions);
    actionTimer_->start();
}

TScriptEditorFm::~TScriptEditorFm() {
    data::SaveFormPlacement(this);
    // The control goes with the window; its highlighter must not outlive it.
    SynEditor->setLexer(nullptr);
    delete lexer_;
}

void TScriptEditorFm::CreateActions() {
    using data::NewAction;
    SaveA = NewAction(this, "Save", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveToFile = NewAction(this, "SaveToFile", QStringLiteral("Сохранить в файл..."));
    LoadFromFile = NewAction(this, "LoadFromFile", QStringLiteral("Загрузить из файла..."));
    LoadFromDBA = NewAction(this, "LoadFromDB", QStringLiteral("LoadFromDB"));
    RefreshA = NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    CloseForm = NewAction(this, "CloseForm", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    FindA = NewAction(this, "FindA", QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNextA = NewAction(this, "FindNextA", QStringLiteral("Найти следущий"), QKeySequence(Qt::Key_F3));
    FindPrevA = NewAction(this, "FindPrevA", QStringLiteral("Найти предыдущий"), QKeySequence(Qt::CTRL | Qt::Key_F3));
    ReplaceA = NewAction(this, "ReplaceA", QStringLiteral("Заменить..."), QKeySequence(Qt::CTRL | Qt::Key_R));
    GoToPosA = NewAction(this, "GoToPosA", QStringLiteral("Перейти на позицию"), QKeySequence(Qt::CTRL | Qt::Key_P));
    SaveAndRunA =
        NewAction(this, "SaveAndRunA", QStringLiteral("Сохранить и выполнить"), QKeySequence(Qt::ALT | Qt::Key_R));
    SaveAndRunStep = NewAction(this, "SaveAndRunStep", QStringLiteral("Выполнить пошагово"), QKeySequence(Qt::Key_F8));
    ScriptStopA = NewAction(this, "ScriptStopA", QStringLiteral("Прервать выполнение скрипта"));
    data::MarkStopAction(ScriptStopA);
    CopyAsRTF = NewAction(this, "CopyAsRTF", QStringLiteral("Скопировать весь текст в буфер обмена как RTF"));
    HelpA = NewAction(this, "HelpA", QStringLiteral("Руководство разработчика"), QKeySequence(Qt::Key_F1));
    EditCut1 = NewAction(this, "EditCut1", QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy1 = NewAction(this, "EditCopy1", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = NewAction(this, "EditPaste1", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V));
    EditSelectAll1 =
        NewAction(this, "EditSelectAll1", QStringLiteral("Выделить все"), QKeySequence(Qt::CTRL | Qt::Key_A));
    EditUndo1 = NewAction(this, "EditUndo1", QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EditDelete1 = NewAction(this, "EditDelete1", QStringLiteral("Удалить"));

    // Only these eleven actions get standard style icons; every other action shows text only.
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {SaveA, QStyle::SP_DialogSaveButton},     {RefreshA, QStyle::SP_BrowserReload},
        {CloseForm, QStyle::SP_DialogCloseButton}, {FindA, QStyle::SP_FileDialogContentsView},
        {FindNextA, QStyle::SP_ArrowDown},         {SaveAndRunA, QStyle::SP_MediaPlay},
        {SaveAndRunStep, QStyle::SP_MediaSeekForward}, {ScriptStopA, QStyle::SP_MediaStop},
        {HelpA, QStyle::SP_DialogHelpButton},      {SaveToFile, QStyle::SP_DriveFDIcon},
        {LoadFromFile, QStyle::SP_DialogOpenButton}};
    for (const auto& [action, pixmap] : pictures)
        action->setIcon(style()->standardIcon(pixmap));

    // All handlers except close, help and the edit commands go through ConnectGuarded, with this
    // window as the context.
    const auto guarded = [this](QAction* a, std::function<void()> body) { ConnectGuarded(a, this, std::move(body)); };
    guarded(SaveA, [this] { SaveText(); });
    guarded(SaveToFile, [this] { SaveToFileExecute(); });
    guarded(LoadFromFile, [this] { LoadFromFileExecute(); });
    guarded(LoadFromDBA, [this] { LoadFromDB(); });
    guarded(RefreshA, [this] { RefreshAExecute(); });
    connect(CloseForm, &QAction::triggered, this, &QWidget::close);
    guarded(FindA, [this] { OpenSearchDialog(this, SynEditor, searchFromCaret_, false); });
    guarded(ReplaceA, [this] { OpenSearchDialog(this, SynEditor, searchFromCaret_, true); });
    // F3 repeats the search in the direction stored in the shared TextSearchOptions.
    guarded(FindNextA, [this] {
        ExecuteSearch(this, SynEditor, searchFromCaret_, false, data::TextSearchOptions().Backward);
    });
    // Against the stored direction: Ctrl+F3 goes the other way from F3.
    guarded(FindPrevA, [this] {
        ExecuteSearch(this, SynEditor, searchFromCaret_, false, !data::TextSearchOptions().Backward);
    });
    guarded(GoToPosA, [this] { GoToPosAExecute(); });
    guarded(SaveAndRunA, [this] { SaveAndRunAExecute(); });
    guarded(SaveAndRunStep, [this] { SaveAndRunStepExecute(); });
    guarded(ScriptStopA, [this] { ScriptStopAExecute(); });
    guarded(CopyAsRTF, [this] { CopyAsRTFExecute(); });
    // Help goes to the main window's PascalHelpA action. With no main window it does nothing.
    connect(HelpA, &QAction::triggered, this, [] {
        if (TMainFm* main = MainFm())
            main->PascalHelpA->trigger();
    });
    // The edit commands use SynEditor as the connection context, so the connections end when the
    // control is deleted.
    connect(EditCut1, &QAction::triggered, SynEditor, &QsciScintilla::cut);
    connect(EditCopy1, &QAction::triggered, SynEditor, &QsciScintilla::copy);
    connect(EditPaste1, &QAction::triggered, SynEditor, &QsciScintilla::paste);
    connect(EditSelectAll1, &QAction::triggered, SynEditor, [this] { SynEditor->selectAll(true); });
    connect(EditUndo1, &QAction::triggered, SynEditor, &QsciScintilla::undo);
    connect(EditDelete1, &QAction::triggered, SynEditor, &QsciScintilla::removeSelectedText);
    // The editor control keeps its own keys for these.
    for (QAction* a : {EditCut1, EditCopy1, EditPaste1, EditSelectAll1, EditUndo1})
        a->setShortcutContext(Qt::WidgetShortcut);
}

void TScriptEditorFm::CreateMenusAndBars() {
    FileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    FileMenu->addActions({RefreshA, SaveA, LoadFromFile, SaveToFile});
    FileMenu->addSeparator();
    FileMenu->addAction(CloseForm);
    EditMenu = menuBar()->addMenu(QStringLiteral("Правка"));
    EditMenu->addActions({EditCopy1, CopyAsRTF, EditCut1, EditPaste1, EditSelectAll1, EditDelete1, EditUndo1});
    EditMenu->addSeparator();
    EditMenu->addActions({FindA, FindNextA, ReplaceA, GoToPosA});
    HelpMenu = menuBar()->addMenu(QStringLiteral("Помощь"));
    HelpMenu->addAction(HelpA);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({SaveAndRunA, ScriptStopA, SaveAndRunStep});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({EditCopy1, EditCut1, EditPaste1, EditSelectAll1, EditDelete1, EditUndo1});
    // The window draws its own context menu so that the run actions sit next to the edit commands.
    SynEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(SynEditor->mapToGlobal(at)); });

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->addAction(SaveA);
    ToolBar1->addSeparator();
    ToolBar1->addActions({SaveAndRunA, ScriptStopA, SaveAndRunStep});
    ToolBar1->addSeparator();
    ToolBar1->addAction(RefreshA);
    ToolBar1->addSeparator();
    ToolBar1->addActions({FindA, FindNextA});
    ToolBar1->addSeparator();
    auto* label = new QLabel(QStringLiteral(" Подсветка синтаксиса "), ToolBar1);
    ComboBox1 = new QComboBox(ToolBar1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Combo positions serve directly as highlighter indexes. ApplyLoadedHighlighter selects item
    // highlighterIndex_, and SaveText stores currentIndex() as HL.
    ComboBox1->addItems(HighlighterNames());
    // With ClickFocus, Tab never moves focus onto the combo.
    ComboBox1->setFocusPolicy(Qt::ClickFocus);
    ToolBar1->addWidget(label);
    ToolBar1->addWidget(ComboBox1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(CloseForm);
}

// ---------------------------------------------------------------- set-up

void TScriptEditorFm::SetUp(const QString& textColumn, int textKind, const QString& keyColumn, const QString& table,
                            const QString& kindText) {
    // SetRunActions runs last because IsScript reads both textKind_ and table_, and table_ is only
    // set a few steps earlier.
    textColumn_ = textColumn;
    SetTextKind(textKind);
    keyColumn_ = keyColumn;
    table_ = table;
    kindText_ = kindText;
    SetRunActions(true);
}

void TScriptEditorFm::SetScriptName(const QString& name) {
    scriptName_ = name;
    // Example: kindText_ " SQL" and name "Report  " give the title "Редактор SQL - Report".
    setWindowTitle(QStringLiteral("Редактор") + kindText_ + QStringLiteral(" - ") + name.trimmed());
    data::RestoreFormPlacement(this);
}

void TScriptEditorFm::SetRecordId(int id) { recordId_ = id; }

void TScriptEditorFm::SetDescr(const QString& descr) {
    descr_ = descr;
    // With no record id, the panel shows only the description. With id 7 and "Main" it shows "Id=7
    // Main". SetRecordId must run first for the id to appear.
    Panel2->setText(recordId_.isNull() ? descr : QStringLiteral("Id=") + RecordIdText(recordId_) + QLatin1Char(' ') + descr);
}

// The text kind also picks the starting highlighter: the index equal to the kind, or 0 when the
// kind is outside the table.
void TScriptEditorFm::SetTextKind(int kind) {
    textKind_ = kind;
    ApplyLoadedHighlighter(kind);
}

// The order matters. SetHighlighterIndex may set the modified mark, so the mark is cleared after
// it. The combo is then moved with settingCombo_ raised, and it receives the clamped
// highlighterIndex_ rather than the raw index.
void TScriptEditorFm::ApplyLoadedHighlighter(int index) {
    SetHighlighterIndex(index);
    SetModified(false);
    settingCombo_ = true;
    ComboBox1->setCurrentIndex(highlighterIndex_);
    settingCombo_ = false;
}

void TScriptEditorFm::SetHighlighterIndex(int index) {
    // Indexes outside the table mean Pascal.
    if (index < 0 || index >= HighlighterCount)
        index = 0;
    // The same index keeps both the lexer and the modified state untouched.
    if (index == highlighterIndex_)
        return;
    // The index is -1 only before the first highlighter is set, and that first choice is not an
    // edit.
    if (highlighterIndex_ >= 0)
        SetModified(true);
    highlighterIndex_ = index;
    // The new lexer is installed before the old one is deleted, so the control never holds a freed
    // lexer.
    QsciLexer* old = lexer_;
    lexer_ = NewHighlighter(index, this);
    SynEditor->setLexer(lexer_);
    delete old;
}

void TScriptEditorFm::SetModified(bool modified) {
    modified_ = modified;
    Panel1->setText(modified ? QStringLiteral("Изменен") : QString());
}

bool TScriptEditorFm::IsScript() const {
    // The table name is compared ignoring case, so "mx_scr" qualifies. An SQL text (kind 1) in
    // MX_SCR does not.
    return textKind_ == 0 && table_.compare(QStringLiteral("MX_SCR"), Qt::CaseInsensitive) == 0;
}

// For non-scripts, all three run actions are hidden and disabled, and stepAllowed_ is not touched.
// For scripts, true means idle: run is on, step is on only with a tracer loader and no running
// script, and stop is off. False means a run is under way. stepAllowed_ keeps the value for
// UpdateActions.
void TScriptEditorFm::SetRunActions(bool enabled) {
    const bool script = IsScript();
    for (QAction* a : {SaveAndRunA, SaveAndRunStep, ScriptStopA})
        a->setVisible(script);
    if (!script) {
        for (QAction* a : {SaveAndRunA, SaveAndRunStep, ScriptStopA})
            a->setEnabled(false);
        return;
    }
    stepAllowed_ = enabled;
    SaveAndRunA->setEnabled(enabled);
    SaveAndRunStep->setEnabled(enabled && TracerLink().LoadAndShow && host::ScriptRunState == 0);
    ScriptStopA->setEnabled(!enabled);
}

void TScriptEditorFm::UpdateActions() {
    if (!IsScript()) {
        SetRunActions(false);
        return;
    }
    const bool idle = host::ScriptRunState == 0;
    SaveAndRunA->setEnabled(idle);
    // Each tracer callback is optional. A missing Tracing callback counts as not tracing.
    const bool tracing = TracerExists() && TracerLink().Tracing && TracerLink().Tracing();
    // Stop is offered only while a script runs and the tracer is not tracing.
    ScriptStopA->setEnabled(!idle && !tracing);
    // Stepping recompiles the host engine: never under a running script,
    // and only when a tracer can be had to step in.
    SaveAndRunStep->setEnabled(stepAllowed_ && idle && TracerLink().LoadAndShow);
}

void TScriptEditorFm::ShowCaret() {
    const TCaretPlace place = CaretPlace(SynEditor);
    Panel0->setText(QStringLiteral("%1:%2 Поз:%3").arg(place.Line).arg(place.Column).arg(SelectionStartChar(SynEditor)));
}

// --------------------------------------------------------- database row

bool TScriptEditorFm::LoadFromDB() {
    // The Finally guard restores the idle run actions on every exit, including the not-found
    // return and any exception thrown by the query.
    struct Finally {
        TScriptEditorFm* w;
        ~Finally() { w->SetRunActions(true); }
    } finally{this};
    data::TScopedSQL sql;
    const int h = sql.Handle();
    // Table and column names are spliced into the text. Only the key value goes as a parameter.
    data::SetSQLText(h,
                     QStringLiteral("select ") + keyColumn_ + QStringLiteral(" , ") + textColumn_ + QStringLiteral(",") +
                         highlighterColumn_ + QStringLiteral(" from ") + table_ + QStringLiteral(" where ") +
                         keyColumn_ + QStringLiteral("=:MXKEY"),
                     false);
    // A null recordId_ converts to 0 here.
    data::SetParamAs(h, QStringLiteral("MXKEY"), recordId_.toInt(), data::vAsInteger);
    data::SQLOpen(h);
    // A null key column is how a missing row is detected. The editor is then hidden and loaded_ is
    // cleared.
    if (data::FieldIsNull(h, keyColumn_)) {
        data::ShowInfo(QStringLiteral("Скрипт не найден: ") + scriptName_.trimmed() + QLatin1Char(' ') + keyColumn_ +
                       QStringLiteral("= ") + RecordIdText(recordId_));
        SynEditor->hide();
        loaded_ = false;
        return false;
    }
    // A null text loads as an empty editor.
    const QVariant text = data::GetFieldAs(h, textColumn_, data::vAsString);
    SynEditor->setText(text.isNull() ? QString() : text.toString());
    // A null HL keeps the current highlighter. Either way, ApplyLoadedHighlighter clears the
    // modified mark.
    const bool noHighlighter = data::FieldIsNull(h, highlighterColumn_);
    ApplyLoadedHighlighter(noHighlighter ? highlighterIndex_
                                         : data::GetFieldAs(h, highlighterColumn_, data::vAsInteger).toInt());
    SynEditor->show();
    loaded_ = true;
    // This comes last because setText above fired textChanged and set the mark.
    SetModified(false);
    return true;
}

bool TScriptEditorFm::SaveText() {
    // Its commit would also commit what a script or the SQL runner has
    // left open on the login connection.
    if (RefuseWhileTransactionOpen(0))
        return false;
    // Both statements run inside one RunInTransaction on connection 0. An exception from either
    // one, including the row check's EDataError, leaves RunInTransaction and lands in the catch
    // blocks. They show the message and return false with the modified mark kept.
    try {
        data::RunInTransaction(0, [&] {
            {
                data::TScopedSQL sql;
                const int h = sql.Handle();
                data::SetSQLText(h,
                                 QStringLiteral(" update ") + table_ + QStringLiteral(" set ") + textColumn_ +
                                     QStringLiteral("=:") + textColumn_ + QStringLiteral(" , ") + highlighterColumn_ +
                                     QStringLiteral("=:") + highlighterColumn_ + QStringLiteral(" where ") + keyColumn_ +
                                     QStringLiteral("=:MXKEY"),
                                 false);
                // The text goes as text: a byte parameter would leave non-Latin
                // letters to the driver's guess.
                data::SetParamAs(h, textColumn_, SynEditor->text(), data::vAsMemo);
                // The combo's current position is stored as HL.
                data::SetParamAs(h, highlighterColumn_, ComboBox1->currentIndex(), data::vAsInteger);
                data::SetParamAs(h, QStringLiteral("MXKEY"), recordId_.toInt(), data::vAsInteger);
                data::SQLExecute(h);
            }
            {
                // An update of a row deleted meanwhile changes nothing: that is a failure.
                data::TScopedSQL check;
                const int h = check.Handle();
                data::SetSQLText(h,
                                 QStringLiteral("select count(*) as MXROWS from ") + table_ + QStringLiteral(" where ") +
                                     keyColumn_ + QStringLiteral("=:MXKEY"),
                                 false);
                data::SetParamAs(h, QStringLiteral("MXKEY"), recordId_.toInt(), data::vAsInteger);
                data::SQLOpen(h);
                // A count below 1 means the row is gone. The throw makes the whole transaction
                // fail, so the text's update does not stand as a success.
                if (data::GetFieldAs(h, QStringLiteral("MXROWS"), data::vAsInteger).toInt() < 1)
                    throw data::EDataError(QStringLiteral("Скрипт не найден: ") + scriptName_.trimmed() + QLatin1Char(' ') +
                                           keyColumn_ + QStringLiteral("= ") + RecordIdText(recordId_));
            }
        });
        // The mark is cleared only after RunInTransaction has returned normally.
        SetModified(false);
        return true;
    } catch (const std::exception& e) {
        data::ShowError(QStringLiteral("Ошибка сохранения скрипта в базу данных: ") + ExceptionText(e));
    } catch (...) {
        data::ShowError(QStringLiteral("Ошибка сохранения скрипта в базу данных: Unknown error"));
    }
    return false;
}

void TScriptEditorFm::RefreshAExecute() {
    // Unmodified text reloads at once. Otherwise No reloads and drops the edits, and Cancel keeps
    // them.
    if (modified_) {
        const int answer =
            data::AskYesNoCancel(QStringLiteral("При обновлении изменения будут утерены. Сохранить изменения?"));
        if (answer == data::mrCancel)
            return;
        // A failed save keeps the text: reloading would lose it.
        if (answer == data::mrYes && !SaveText())
            return;
    }
    LoadFromDB();
}

void TScriptEditorFm::closeEvent(QCloseEvent* event) {
    if (modified_) {
        const int answer = data::AskYesNoCancel(scriptName_ + QLatin1Char(' ') + QStringLiteral("Сохранить изменения?"));
        // Cancel, or Yes followed by a failed save, ignores the event: the window stays open with
        // its text. No closes without saving.
        if (answer == data::mrCancel || (answer == data::mrYes && !SaveText())) {
            event->ignore();
            return;
        }
    }
    // Hidden, not freed: the opener shows it again.
    event->accept();
}

// ------------------------------------------------------------------ runs

void TScriptEditorFm::SaveAndRunAExecute() {
    if (!IsScript())
        return;
    // The QPointer lets the last step touch the window only if it still exists after the script
    // has run.
    QPointer<TScriptEditorFm> self(this);
    // The run actions switch to the running state (run off, stop on) for the whole sequence, and
    // every early return switches them back.
    SetRunActions(false);
    TTracerLink& tracer = TracerLink();
    // A script already loaded in the tracer must go first. Any answer but Yes clears the tracer's
    // loaded mark and abandons the run.
    if (TracerExists() && tracer.HasLoadedScript && tracer.HasLoadedScript()) {
        const QString traced = tracer.ScriptName ? tracer.ScriptName() : QString();
        if (data::AskYesNo(QStringLiteral("Выгрузить скрипт ") + traced + QStringLiteral(" из окна трассировки?")) !=
            data::mrYes) {
            if (tracer.ClearLoaded)
                tracer.ClearLoaded();
            SetRunActions(true);
            return;
        }
    }
    // The tracer is stopped and unloaded whenever it exists and has the callback, loaded script or
    // not.
    if (TracerExists() && tracer.StopAndUnload)
        tracer.StopAndUnload();
    // Nothing runs after a failed save: the stored text is not this one.
    if (!SaveText()) {
        SetRunActions(true);
        return;
    }
    if (host::TScriptDm* host = host::TScriptDm::Instance()) {
        // The line hook goes onto the engine before the run starts. The script is looked up by its
        // upper-cased name.
        if (host->Engine())
            host->Engine()->OnLine = &host::HostLineHook;
        host->RunScriptByName(scriptName_.toUpper(), true);
    }
    if (self)
        SetRunActions(true);
}

void TScriptEditorFm::SaveAndRunStepExecute() {
    TTracerLink& tracer = TracerLink();
    // This is the same gate as UpdateActions' step rule, minus stepAllowed_.
    if (!IsScript() || !tracer.LoadAndShow || host::ScriptRunState != 0)
        return;
    if (TracerExists() && tracer.HasLoadedScript && tracer.HasLoadedScript()) {
        const QString traced = tracer.ScriptName ? tracer.ScriptName() : QString();
        if (data::AskYesNo(QStringLiteral("Выгрузить скрипт ") + traced +
                           QStringLiteral(" из окна трассировки и загрузить скрипт ") + scriptName_ +
                           QStringLiteral("?")) != data::mrYes) {
            UpdateActions();
            return;
        }
    }
    if (TracerExists() && tracer.StopAndUnload)
        tracer.StopAndUnload();
    // The tracer receives only the name, so the stored text must be the edited one. After a failed
    // save nothing is loaded.
    if (SaveText())
        tracer.LoadAndShow(scriptName_);
    UpdateActions();
}

void TScriptEditorFm::ScriptStopAExecute() {
    // Stopping only resets the host's shared run state to 0, which UpdateActions treats as idle.
    if (host::ScriptRunState != 0)
        host::ScriptRunState = 0;
    SetRunActions(true);
}

// ------------------------------------------------------- files, clipboard

void TScriptEditorFm::CopyAsRTFExecute() {
    // The image module's shared exporter is used when the module exists, and a local one
    // otherwise. Highlighter is cleared after copying so that the shared exporter keeps no pointer
    // to this window's lexer, which is deleted on a highlighter change or in the destructor.
    TImageDm* images = ImageDm();
    TRtfExporter own;
    TRtfExporter* exporter = images ? images->SynExporterRTF1 : &own;
    exporter->Title = QStringLiteral("Source file exported to clipboard (native format)");
    exporter->ExportAsText = false;
    exporter->Highlighter = SynEditor->lexer();
    exporter->ExportAll(SynEditor);
    exporter->CopyToClipboard();
    exporter->Highlighter = nullptr;
}

// Without the image module there is no dialog, so nothing happens. The suggested name is the
// script name plus ".pas", for every text kind.
void TScriptEditorFm::SaveToFileExecute() {
    TImageDm* images = ImageDm();
    if (!images)
        return;
    QString path = scriptName_ + QStringLiteral(".pas");
    if (!images->ExecuteSaveDialog(path, textKind_))
        return;
    QString error;
    if (!WriteUtf8TextFile(path, SynEditor->text(), &error))
        data::ShowError(QStringLiteral("Не удалось сохранить файл ") + path + QStringLiteral(": ") + error);
}

// A path that is empty or missing ends quietly. A read error shows a box and leaves the editor as
// it was. A loaded file marks the text modified because it is not yet stored.
void TScriptEditorFm::LoadFromFileExecute() {
    SetRunActions(true);
    TImageDm* images = ImageDm();
    if (!images)
        return;
    images->SetFileFilter(textKind_);
    QString path;
    if (!images->ExecuteOpenDialog(path) || path.isEmpty() || !QFileInfo::exists(path))
        return;
    QString text, error;
    if (!ReadUtf8TextFile(path, text, &error)) {
        data::ShowError(QStringLiteral("Не удалось загрузить файл ") + path + QStringLiteral(": ") + error);
        return;
    }
    SynEditor->setText(text);
    SetModified(true);
}

void TScriptEditorFm::GoToPosAExecute() {
    // The shared go-to dialog runs through RunTextToolDialog, so an installed runner can stand in
    // for exec. Position is read only when the dialog was accepted, after its own integer check.
    TGoToPositionFm* dialog = GoToPositionFm();
    if (RunTextToolDialog(*dialog) == QDialog::Accepted)
        SetCaretChar(SynEditor, dialog->Position);
}

} // namespace tamsel::workbench
