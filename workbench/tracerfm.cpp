/*
 * The tracer window: it shows one script read-only in a QsciScintilla, turns menu, toolbar and
 * gutter commands into calls on its own host::TTracer, and implements the TTraceView calls through
 * which the tracer reports back. The tracer speaks in characters and 1-based lines, while the
 * control counts UTF-8 bytes and 0-based rows, so ShowText records each line's byte start in
 * lineBytes_ and ShowCurrent converts with it. Line marks are rebuilt wholly by RepaintLines(-1)
 * or line by line by RefreshLine. A timer re-evaluates the commands' enabled states, and tracer_
 * turns null in the destructor so later callbacks do nothing.
 */
#include "workbench/tracerfm.h"

#include "data/messagewindow.h"
#include "data/placement.h"
#include "data/statementkeepalive.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "workbench/editorcontrol.h"
#include "workbench/editorpositions.h"
#include "workbench/highlighters.h"
#include "workbench/imagemd.h"
#include "workbench/mxdbtree.h"
#include "workbench/searchdialogs.h"
#include "workbench/textsearch.h"
#include "workbench/viewtracevariablefm.h"

#include <Qsci/qsciscintilla.h>
#include <QCloseEvent>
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

// Existing looks the window up by this object name, so Ensure makes a new window only while no
// window carries it.
const QString kWindowName = QStringLiteral("TracerFm");

// Markers 0 to 3 are the gutter pictures of the same index; one of them
// marks every line. The two background markers colour whole lines.
constexpr int kGlyphMarkers = 4;
// These indices lie above the gutter's marker mask ((1 << 4) - 1 = 15 covers markers 0 to 3), so
// they colour line backgrounds and never appear as pictures; MarksOfLine reads them back by bit.
constexpr int kCurrentBack = 4;
constexpr int kBreakpointBack = 5;
// The indicator that paints the text of a coloured line white.
constexpr int kWhiteText = 8;
// Margin 0 holds the line numbers; markers and clicks go to this one.
constexpr int kGutterMargin = 1;

// Counts the UTF-8 bytes of UTF-16 text, the unit the control uses for positions: "aя€" gives 1 +
// 2 + 3 = 6. A surrogate pair counts 4 at its high half, and its low half adds nothing.
long Utf8Length(QStringView text) {
    long bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u))
            bytes += 4; // the pair together
        else if (!QChar::isLowSurrogate(u))
            bytes += 3;
    }
    return bytes;
}

// Takes the image module's picture when that module exists and holds the index, and otherwise the
// built-in picture of the same index.
QPixmap GutterPicture(int index) {
    if (TImageDm* images = ImageDm(); images && index < images->imglGutterGlyphs->Count())
        return images->imglGutterGlyphs->Pixmap(index);
    return GutterGlyphPicture(index);
}

} // namespace

TTracerFm::TTracerFm(QWidget* parent) : QMainWindow(parent), tracer_(new host::TTracer) {
    setObjectName(kWindowName);
    resize(720, 540);
    setWindowTitle(QStringLiteral("Трассировка"));

    SynEditor = NewEditorControl(this, "SynEditor");
    SynEditor->setReadOnly(true);
    lexer_ = NewHighlighter(0, this);
    SynEditor->setLexer(lexer_);
    setCentralWidget(SynEditor);
    setFocusProxy(SynEditor);
    SetUpGutter();

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    Panel0 = new QLabel(bar);
    Panel0->setMinimumWidth(100);
    Panel1 = new QLabel(bar);
    Panel1->setMinimumWidth(50);
    bar->addWidget(Panel0);
    bar->addWidget(Panel1, 1);

    CreateActions();
    CreateMenusAndBars();
    ReleaseEditorKeys(SynEditor, actions());
    connect(SynEditor, &QsciScintilla::cursorPositionChanged, this, [this] { ShowCaret(); });
    connect(SynEditor, &QsciScintilla::selectionChanged, this, [this] { ShowCaret(); });
    // The control reports 0-based rows, while the tracer numbers lines from 1.
    connect(SynEditor, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { tracer_->ToggleBreakpoint(line + 1); });

    // From here on the tracer reports through this window's TTraceView calls.
    tracer_->SetView(this);
    data::RestoreFormPlacement(this);
    data::SetActionHints(actions());
    data::SetupToolBar(ToolBar1, false, true);
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(this);
    ShowCaret();

    // The enabled states are polled every 200 ms, and UpdateActions also runs directly after each
    // command, pause and run end.
    actionTimer_ = new QTimer(this);
    actionTimer_->setInterval(200);
    connect(actionTimer_, &QTimer::timeout, this, &TTracerFm::UpdateActions);
    actionTimer_->start();
    UpdateActions();
}

TTracerFm::~TTracerFm() {
    data::SaveFormPlacement(this);
    // The engine goes back to the host before the window goes; a run still
    // under way (the window deleted from inside it) ends at its next
    // statement and the tracer frees itself after it.
    host::TTracer* tracer = tracer_;
    // tracer_ is cleared before Abandon, so any view call made during or after it (ShowCurrent,
    // RefreshLine, UpdateActions) finds null and returns.
    tracer_ = nullptr;
    tracer->Abandon();
    // The lexer is detached before it is deleted, so the control never keeps a pointer to a freed
    // lexer.
    SynEditor->setLexer(nullptr);
    delete lexer_;
}

// qobject_cast gives nullptr when no window has the name or the one found is not a tracer.
TTracerFm* TTracerFm::Existing() { return qobject_cast<TTracerFm*>(data::FindWindowByName(kWindowName)); }

TTracerFm* TTracerFm::Ensure() {
    if (TTracerFm* existing = Existing())
        return existing;
    // The constructor registers the new window with the window list itself.
    return new TTracerFm;
}

void TTracerFm::CreateActions() {
    using data::NewAction;
    StepOverA = NewAction(this, "StepOverA", QStringLiteral("Шаг"), QKeySequence(Qt::Key_F8));
    RunA = NewAction(this, "RunA", QStringLiteral("Запустить без остановки"), QKeySequence(Qt::Key_F9));
    PauseA = NewAction(this, "PauseA", QStringLiteral("Пауза"));
    StopA = NewAction(this, "StopA", QStringLiteral("Остановить выполнение"), QKeySequence(Qt::CTRL | Qt::Key_F2));
    data::MarkStopAction(StopA);
    BreakPointA = NewAction(this, "BreakPointA", QStringLiteral("Добавить/Удалить точку остановки"));
    DelBreakPointsA = NewAction(this, "DelBreakPointsA", QStringLiteral("Удалить все точки остановки"));
    DebuggerShowA = NewAction(this, "DebuggerShowA", QStringLiteral("Просмотр значений переменных"));
    ShowLog = NewAction(this, "ShowLog", QStringLiteral("Окно сообщений"), QKeySequence(Qt::ALT | Qt::Key_M));
    FindA = NewAction(this, "FindA", QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNextA = NewAction(this, "FindNextA", QStringLiteral("Найти следущий"), QKeySequence(Qt::Key_F3));
    GoToPosA = NewAction(this, "GoToPosA", QStringLiteral("Перейти на позицию"), QKeySequence(Qt::CTRL | Qt::Key_P));
    CloseForm = NewAction(this, "CloseForm", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));

    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {StepOverA, QStyle::SP_MediaSeekForward},   {RunA, QStyle::SP_MediaPlay},
        {PauseA, QStyle::SP_MediaPause},            {StopA, QStyle::SP_MediaStop},
        {BreakPointA, QStyle::SP_DialogNoButton},   {DelBreakPointsA, QStyle::SP_DialogDiscardButton},
        {DebuggerShowA, QStyle::SP_FileDialogDetailedView}, {ShowLog, QStyle::SP_FileDialogContentsView},
        {FindA, QStyle::SP_FileDialogContentsView}, {FindNextA, QStyle::SP_ArrowDown},
        {CloseForm, QStyle::SP_DialogCloseButton}};
    for (const auto& [action, pixmap] : pictures)
        action->setIcon(style()->standardIcon(pixmap));

    // Every run command goes through Command, which copes with the window being freed while the
    // command runs.
    connect(StepOverA, &QAction::triggered, this, [this] { Command(&host::TTracer::StepOver); });
    connect(RunA, &QAction::triggered, this, [this] { Command(&host::TTracer::Run); });
    connect(PauseA, &QAction::triggered, this, [this] { Command(&host::TTracer::Pause); });
    connect(StopA, &QAction::triggered, this, [this] { Command(&host::TTracer::Stop); });
    // Toggles the breakpoint on the line CaretPlace reports for the caret, the same numbering the
    // status panel shows.
    connect(BreakPointA, &QAction::triggered, this,
            [this] { tracer_->ToggleBreakpoint(CaretPlace(SynEditor).Line); });
    connect(DelBreakPointsA, &QAction::triggered, this, [this] { tracer_->ClearBreakpoints(); });
    ConnectGuarded(DebuggerShowA, this, [this] { ShowWatchWindow(); });
    connect(ShowLog, &QAction::triggered, this, [] {
        if (data::TViewWindowFm* log = data::ViewWindowFm())
            data::BringWindowToFront(log);
    });
    ConnectGuarded(FindA, this, [this] { OpenSearchDialog(this, SynEditor, searchFromCaret_, false); });
    ConnectGuarded(FindNextA, this, [this] {
        // searchFromCaret_ stays false until this window's first dialog search, so a first F3
        // covers the whole text in the stored direction.
        ExecuteSearch(this, SynEditor, searchFromCaret_, false, data::TextSearchOptions().Backward);
    });
    ConnectGuarded(GoToPosA, this, [this] { GoToPosAExecute(); });
    // Stop is issued even when nothing runs, before the window closes.
    connect(CloseForm, &QAction::triggered, this, [this] {
        Command(&host::TTracer::Stop);
        close();
    });
}

void TTracerFm::CreateMenusAndBars() {
    TraceMenu = menuBar()->addMenu(QStringLiteral("Трассировка"));
    TraceMenu->addActions({StepOverA, RunA, PauseA, StopA});
    TraceMenu->addSeparator();
    TraceMenu->addAction(CloseForm);
    ViewMenu = menuBar()->addMenu(QStringLiteral("Вид"));
    ViewMenu->addActions({DebuggerShowA, ShowLog});
    ViewMenu->addSeparator();
    ViewMenu->addActions({FindA, FindNextA, GoToPosA});
    BreakpointMenu = menuBar()->addMenu(QStringLiteral("Точки остановки"));
    BreakpointMenu->addActions({BreakPointA, DelBreakPointsA});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({StepOverA, RunA, PauseA, StopA});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({BreakPointA, DelBreakPointsA});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({DebuggerShowA, ShowLog, FindA, FindNextA, GoToPosA});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(CloseForm);
    // The editor's own context menu is replaced by the tracer's pop-up menu, opened at the click
    // point.
    SynEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(SynEditor->mapToGlobal(at)); });

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->addActions({StepOverA, RunA, PauseA, StopA});
    ToolBar1->addSeparator();
    ToolBar1->addActions({BreakPointA, DelBreakPointsA});
    ToolBar1->addSeparator();
    ToolBar1->addActions({DebuggerShowA, ShowLog});
    ToolBar1->addSeparator();
    ToolBar1->addActions({FindA, FindNextA});
    ToolBar1->addSeparator();
    ToolBar1->addAction(CloseForm);
}

void TTracerFm::SetUpGutter() {
    SynEditor->setMarginType(0, QsciScintilla::NumberMargin);
    // Margin 0 is wide enough for four digits and takes no markers (mask 0).
    SynEditor->setMarginWidth(0, QStringLiteral("0000"));
    SynEditor->setMarginMarkerMask(0, 0);
    SynEditor->setMarginType(kGutterMargin, QsciScintilla::SymbolMargin);
    SynEditor->setMarginWidth(kGutterMargin, 16);
    // Only the four picture markers are drawn in the gutter.
    SynEditor->setMarginMarkerMask(kGutterMargin, (1 << kGlyphMarkers) - 1);
    // Without sensitivity the control would not emit marginClicked, and gutter clicks would set no
    // breakpoints.
    SynEditor->setMarginSensitivity(kGutterMargin, true);
    for (int i = 0; i < kGlyphMarkers; ++i)
        SynEditor->markerDefine(GutterPicture(i), i);
    SynEditor->markerDefine(QsciScintilla::Background, kCurrentBack);
    SynEditor->setMarkerBackgroundColor(QColor(0, 0, 255), kCurrentBack);
    SynEditor->markerDefine(QsciScintilla::Background, kBreakpointBack);
    SynEditor->setMarkerBackgroundColor(QColor(255, 0, 0), kBreakpointBack);
    // RefreshLine fills this text-colour indicator over coloured lines, giving white on blue or
    // red.
    SynEditor->indicatorDefine(QsciScintilla::TextColorIndicator, kWhiteText);
    SynEditor->setIndicatorForegroundColor(QColor(255, 255, 255), kWhiteText);
    // The selected character of the current statement stays readable.
    SynEditor->setSelectionBackgroundColor(QColor(255, 255, 0));
    SynEditor->setSelectionForegroundColor(QColor(0, 0, 0));
}

// ------------------------------------------------------------------ view

void TTracerFm::ShowText(const QString& text) {
    // A position waiting from the old text could fall outside the new one, so it is dropped.
    pendingSelection_ = -1;
    // Reloading is skipped when the text is unchanged, which leaves the caret and scroll position
    // where they were.
    if (text != shownText_) {
        // Read-only is lifted only for the load.
        SynEditor->setReadOnly(false);
        SynEditor->setText(text);
        SynEditor->setReadOnly(true);
        // Empties the undo history, so the load itself cannot be undone.
        SynEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        shownText_ = text;
        // Each newline adds the byte start of the next line: "ab\nя\n" gives {0, 3, 6}. There is
        // one entry per newline plus one, so the size equals the line count.
        lineBytes_.assign(1, 0);
        long bytes = 0;
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i) == QLatin1Char('\n')) {
                bytes += Utf8Length(QStringView(text).mid(from, i + 1 - from));
                from = i + 1;
                lineBytes_.push_back(bytes);
            }
    }
    // The marks are rebuilt even when the text is the same, because breakpoints or the current
    // line may have changed.
    RepaintLines(-1);
}

void TTracerFm::SetCaption(const QString& caption) { setWindowTitle(caption); }

void TTracerFm::ShowRunStatus(const QString& text) { Panel1->setText(text); }

void TTracerFm::ClearStatus() {
    Panel0->clear();
    Panel1->clear();
}

void TTracerFm::SelectCharacter(int position) {
    // A running script shows its statement with the next due repaint.
    pendingSelection_ = position;
    // Outside a run the statement is shown at once; during a run Repaint shows it once the
    // throttle is due.
    if (!TRunShowThrottle::Running())
        ShowCurrent();
}

void TTracerFm::ShowCurrent() {
    // tracer_ is null from the destructor onwards.
    if (!tracer_)
        return;
    if (pendingSelection_ >= 0) {
        const int position = pendingSelection_;
        pendingSelection_ = -1;
        const int line = tracer_->LineOf(position);
        // A line beyond the shown text selects nothing.
        if (line <= int(lineBytes_.size())) {
            const int lineStart = tracer_->LineStart(line);
            const QStringView text(shownText_);
            const long start = lineBytes_[size_t(line - 1)] + Utf8Length(text.mid(lineStart, position - lineStart));
            // For a surrogate pair both halves are taken, so the selection spans all 4 bytes of
            // the character.
            const int width = position < text.size() && text.at(position).isHighSurrogate() ? 2 : 1;
            const long end = start + Utf8Length(text.mid(position, width));
            SynEditor->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
        }
    }
    const int current = tracer_->CurrentLine();
    // Only the previous and the new current line are repainted; RefreshLine ignores 0, the value
    // before any current line exists.
    if (current != shownCurrentLine_) {
        const int old = shownCurrentLine_;
        shownCurrentLine_ = current;
        RefreshLine(old);
        RefreshLine(current);
    }
    // Asks the control to repaint the visible text, so the new selection and marks appear even
    // during a run.
    SynEditor->viewport()->update();
}

void TTracerFm::MoveCaret(int position) {
    // A later ShowCurrent would otherwise move the selection back over the caret just placed.
    pendingSelection_ = -1;
    SetCaretChar(SynEditor, position);
}

void TTracerFm::RepaintLines(int line) {
    if (line >= 1) {
        RefreshLine(line);
        return;
    }
    // Every line: the plain picture everywhere, then the marked lines.
    SynEditor->markerDeleteAll();
    const long length = SynEditor->length();
    SynEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kWhiteText);
    SynEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
    if (!shownText_.isEmpty())
        for (int i = 0; i < int(lineBytes_.size()); ++i)
            SynEditor->markerAdd(i, 0);
    // This keeps shownCurrentLine_ in step with the marks just drawn, so ShowCurrent repaints only
    // on a real change.
    shownCurrentLine_ = tracer_ ? tracer_->CurrentLine() : 0;
    if (shownCurrentLine_ > 0)
        RefreshLine(shownCurrentLine_);
    if (tracer_)
        for (int breakpoint : tracer_->Breakpoints())
            RefreshLine(breakpoint);
}

void TTracerFm::RefreshLine(int line) {
    // Lines outside 1 to the line count, an empty text and a missing tracer are ignored.
    if (!tracer_ || shownText_.isEmpty() || line < 1 || line > int(lineBytes_.size()))
        return;
    const int row = line - 1;
    const int info = tracer_->GetLineInfo(line);
    // Removes markers 0 to 5, so the line ends up with only the marks its info asks for.
    for (int marker = 0; marker <= kBreakpointBack; ++marker)
        SynEditor->markerDelete(row, marker);
    const int glyph = host::TTracer::GutterGlyph(info);
    // GutterGlyph may give a negative index, and then the line shows no picture.
    if (glyph >= 0)
        SynEditor->markerAdd(row, glyph);
    const bool current = info & host::TTracer::liCurrent;
    const bool breakpoint = info & host::TTracer::liBreakpoint;
    // A current line that also has a breakpoint shows blue, not red.
    if (current)
        SynEditor->markerAdd(row, kCurrentBack);
    else if (breakpoint)
        SynEditor->markerAdd(row, kBreakpointBack);
    // The byte range of the line without its end-of-line characters, which the white text
    // indicator covers.
    const long start = SynEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, row);
    const long end = SynEditor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, row);
    SynEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kWhiteText);
    SynEditor->SendScintilla(current || breakpoint ? QsciScintillaBase::SCI_INDICATORFILLRANGE
                                                   : QsciScintillaBase::SCI_INDICATORCLEARRANGE,
                             start, end - start);
}

void TTracerFm::Repaint() {
    // Called before every statement: while the script runs, the text is
    // brought up to date only once per interval.
    if (showThrottle_.Due())
        ShowCurrent();
}

// A pause shows the statement at once, whatever the throttle says.
void TTracerFm::Paused(int) {
    ShowCurrent();
    UpdateActions();
}

void TTracerFm::RunEnded() {
    // freeAfterRun_ is set by event() when deletion came during a run; now that the run has
    // returned, deletion is requested again and nothing is repainted.
    if (freeAfterRun_) {
        deleteLater();
        return;
    }
    ShowCurrent();
    UpdateActions();
}

TTracerFm::TLineMarks TTracerFm::MarksOfLine(int line) const {
    TLineMarks marks;
    if (line < 1)
        return marks;
    // Example: a mask with bits 1 and 4 set gives Glyph 1 and Current true; the lowest set picture
    // bit wins. Lines below 1 keep the defaults.
    const unsigned mask = SynEditor->markersAtLine(line - 1);
    for (int glyph = 0; glyph < kGlyphMarkers; ++glyph)
        if (mask & (1u << glyph)) {
            marks.Glyph = glyph;
            break;
        }
    marks.Current = mask & (1u << kCurrentBack);
    marks.Breakpoint = mask & (1u << kBreakpointBack);
    return marks;
}

// -------------------------------------------------------------- commands

void TTracerFm::Command(void (host::TTracer::*command)()) {
    // The command may free the window (see event and RunEnded), so the tracer pointer is copied
    // beforehand and UpdateActions runs only if self is still set.
    QPointer<TTracerFm> self(this);
    host::TTracer* tracer = tracer_;
    RunGuarded([tracer, command] { (tracer->*command)(); });
    if (self)
        UpdateActions();
}

void TTracerFm::UpdateActions() {
    if (!tracer_)
        return;
    // Step and run need a loaded script and a state other than 1, pause needs state 1 together
    // with this tracer's own run, and stop needs any state but 0.
    const quint8 state = host::ScriptRunState;
    const bool loaded = tracer_->Loaded();
    StepOverA->setEnabled(state != 1 && loaded);
    RunA->setEnabled(state != 1 && loaded);
    PauseA->setEnabled(state == 1 && tracer_->Running());
    StopA->setEnabled(state != 0);
    if (state == 0)
        Panel1->clear();
    // The text tools and Close follow the same rule as step and run: they are off in state 1.
    for (QAction* a : {FindA, FindNextA, GoToPosA, CloseForm})
        a->setEnabled(state != 1);
}

void TTracerFm::StopAndUnload() {
    tracer_->Stop();
    tracer_->UnloadScript();
    host::TScriptDm* host = host::TScriptDm::Instance();
    // The engine's run-time state is reset only when an engine exists and it is not inside a run.
    if (host && host->Engine() && !host->EngineInRun())
        host->Engine()->ResetRuntime();
    UpdateActions();
}

void TTracerFm::ShowCaret() {
    const TCaretPlace place = CaretPlace(SynEditor);
    // Shows the caret's line and column, followed by the character offset of the selection start.
    Panel0->setText(QStringLiteral("%1:%2 Поз:%3").arg(place.Line).arg(place.Column).arg(SelectionStartChar(SynEditor)));
}

void TTracerFm::ShowWatchWindow() {
    TViewTraceVariableFm* watch = TViewTraceVariableFm::Existing();
    if (!watch) {
        // A newly made watch window is listed in the window list; an existing one is only brought
        // to the front.
        watch = new TViewTraceVariableFm;
        if (data::TWindowsListFm* list = data::WindowsListFm())
            list->RegisterWindow(watch);
    }
    data::BringWindowToFront(watch);
}

void TTracerFm::GoToPosAExecute() {
    TGoToPositionFm* dialog = GoToPositionFm();
    if (RunTextToolDialog(*dialog) == QDialog::Accepted)
        SetCaretChar(SynEditor, dialog->Position);
}

// ---------------------------------------------------------------- events

bool TTracerFm::event(QEvent* event) {
    // Freed (through the window list) while its run is on the stack: the
    // run stops, and the window goes once the run has returned.
    if (event->type() == QEvent::DeferredDelete && tracer_ && tracer_->Running()) {
        // Returning true swallows the deferred delete, so the window lives on until RunEnded
        // requests deletion again.
        freeAfterRun_ = true;
        // Unloading the script ends the run at its next statement.
        tracer_->UnloadScript();
        return true;
    }
    return QMainWindow::event(event);
}

void TTracerFm::closeEvent(QCloseEvent* event) {
    // A hidden window could not resume a paused run: closing stops it.
    if (tracer_ && tracer_->Running())
        Command(&host::TTracer::Stop);
    // The close is accepted in every case, after any running run has been stopped.
    event->accept();
}

} // namespace tamsel::workbench
