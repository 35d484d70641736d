/*
 * Holds the process-wide message log and implements the message window. currentLog and viewWindow
 * are file-level pointers: a new window always sets viewWindow, but takes currentLog only when it
 * is empty, and the destructor clears each pointer only if it still points at that window.
 * TMessageLog itself keeps the warning list, while each implementation writes lines and puts the
 * warnings back in ClearText. ClearAll empties the list before calling ClearText, so nothing is
 * put back. Window sizes taken from the screen go through ScaledScreenSize, and all centring uses
 * half-even rounding.
 */
#include "data/messagewindow.h"

#include "data/placement.h"
#include "data/toolbarutils.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>
#include <QToolBar>

#include <cmath>
#include <stdexcept>

namespace tamsel::data {

namespace {
TMessageLog* currentLog = nullptr;
TViewWindowFm* viewWindow = nullptr;

// Delphi-style Round: halves go to the even neighbour.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }
} // namespace

TMessageLog* MessageLog() { return currentLog; }

// Returning the previous log lets a caller install a log for a while and then put the old one
// back.
TMessageLog* SetMessageLog(TMessageLog* log) {
    TMessageLog* previous = currentLog;
    currentLog = log;
    return previous;
}

TViewWindowFm* ViewWindowFm() { return viewWindow; }

// Repeats are matched by exact text, yet every call still writes the line.
void TMessageLog::AddWarning(const QString& line) {
    // A warning said again stands once among those kept.
    if (!warnings_.contains(line))
        warnings_ << line;
    AddLine(line);
}

// The list is emptied first, so ClearText has no warnings to restore.
void TMessageLog::ClearAll() {
    warnings_.clear();
    ClearText();
}

void CheckScreenScale(int scale) {
    if (scale < 1)
        throw std::invalid_argument(
            QStringLiteral("Масштаб окна сообщений должен быть не меньше 1 (задан %1)")
                .arg(scale)
                .toStdString());
}

// With a 1920 x 1080 screen: scale 2 gives 960 x 540, and scale 7 gives 274 x 154 (274.29 and
// 154.29 rounded).
QSize ScaledScreenSize(int scale) {
    CheckScreenScale(scale);
    const QSize screen = PlacementScreenSize();
    return {roundHalfEven(double(screen.width()) / scale),
            roundHalfEven(double(screen.height()) / scale)};
}

void TRecordingMessageLog::SizeToScreen(int scale) {
    const QSize size = ScaledScreenSize(scale);
    SetSizeCentered(size.width(), size.height());
}

TViewWindowFm::TViewWindowFm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ViewWindowFm"));
    setWindowTitle(QStringLiteral("Сообщения"));

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    // A monospaced font with no wrapping and both scroll bars always shown, so columns in the
    // output stay aligned.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    Memo->setFont(font);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCentralWidget(Memo);
    // The first call creates the status bar.
    statusBar();

    EditCut1 = NewAction(this, "EditCut1", QStringLiteral("Вырезать"), QKeySequence(QStringLiteral("Ctrl+X")));
    EditCopy1 = NewAction(this, "EditCopy1", QStringLiteral("Копировать"), QKeySequence(QStringLiteral("Ctrl+C")));
    EditPaste1 = NewAction(this, "EditPaste1", QStringLiteral("Вставить"), QKeySequence(QStringLiteral("Ctrl+V")));
    EditSelectAll1 = NewAction(this, "EditSelectAll1", QStringLiteral("Выделить Все"), QKeySequence(QStringLiteral("Ctrl+A")));
    EditUndo1 = NewAction(this, "EditUndo1", QStringLiteral("Отменить"), QKeySequence(QStringLiteral("Ctrl+Z")));
    EditDelete1 = NewAction(this, "EditDelete1", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    Clear = NewAction(this, "Clear", QStringLiteral("Очистить текст"));
    ShowOnTop = NewAction(this, "ShowOnTop", QStringLiteral("Поверх всех окон"));
    ShowMainWindow = NewAction(this, "ShowMainWindow", QStringLiteral("Перейти в главное окно"));
    ExitA = NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    // The edit keys belong to the memo while it has the focus.
    for (QAction* a : {EditCut1, EditCopy1, EditPaste1, EditSelectAll1, EditUndo1, EditDelete1})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    connect(EditCut1, &QAction::triggered, Memo, &QPlainTextEdit::cut);
    connect(EditCopy1, &QAction::triggered, Memo, &QPlainTextEdit::copy);
    connect(EditPaste1, &QAction::triggered, Memo, &QPlainTextEdit::paste);
    connect(EditSelectAll1, &QAction::triggered, Memo, &QPlainTextEdit::selectAll);
    connect(EditUndo1, &QAction::triggered, Memo, &QPlainTextEdit::undo);
    // Deletion is refused while the memo is read-only, that is, while SetControlsEnabled has
    // locked it.
    connect(EditDelete1, &QAction::triggered, this, [this] {
        if (!Memo->isReadOnly()) Memo->textCursor().removeSelectedText();
    });
    // The window's own clearing calls ClearAll, so warnings are dropped too.
    connect(Clear, &QAction::triggered, this, [this] { ClearAll(); });
    BindCommonWindowActions(this, ShowOnTop, ShowMainWindow, ExitA);

    QToolBar* toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    AddActionGroups(toolBar, {{ShowOnTop}, {ShowMainWindow}, {Clear}, {ExitA}});
    SetPopupMenu(Memo, {{EditCopy1, EditCut1, EditPaste1}, {EditSelectAll1},
                        {EditDelete1, EditUndo1}, {Clear}, {ShowOnTop}});

    SetFirstPlacement(this, TFirstPlacement::BelowMainWindow);
    RestoreFormPlacement(this);
    SetActionHints(actions());
    SetupToolBar(toolBar, false, true);

    // The window always registers as the view window, but takes over the log only when none is
    // installed.
    viewWindow = this;
    if (!currentLog) currentLog = this;
}

// The pointers are cleared only when they still refer to this window, so another installed log
// survives.
TViewWindowFm::~TViewWindowFm() {
    SaveFormPlacement(this);
    if (currentLog == this) currentLog = nullptr;
    if (viewWindow == this) viewWindow = nullptr;
}

// The line is appended before the echo sees it.
void TViewWindowFm::AddLine(const QString& line) {
    Memo->appendPlainText(line);
    if (LineEcho) LineEcho(line);
}

// Empties the memo but for the warnings, leaving the caret at its start
// (with no warnings, one empty line).
void TViewWindowFm::ClearText() {
    Memo->clear();
    for (const QString& warning : Warnings())
        Memo->appendPlainText(warning);
    // Puts the caret at the top, where the restored warnings are.
    Memo->moveCursor(QTextCursor::Start);
}

QString TViewWindowFm::Text() const { return Memo->toPlainText(); }

// The controls are locked before the window appears.
void TViewWindowFm::ShowLocked() {
    SetControlsEnabled(false);
    show();
}

void TViewWindowFm::HideLog() { hide(); }

void TViewWindowFm::SizeToScreen(int scale) {
    const QSize size = ScaledScreenSize(scale);
    SetSizeCentered(size.width(), size.height());
}

// The normal state is set first, so a maximised window takes the new size. With 1920 x 1080 and
// 960 x 540, the window goes to (480, 270); a width of 101 halves to 50.5 and rounds to 50.
void TViewWindowFm::SetSizeCentered(int width, int height) {
    const QSize screen = PlacementScreenSize();
    setWindowState(Qt::WindowNoState);
    resize(width, height);
    move(roundHalfEven(screen.width() / 2.0) - roundHalfEven(width / 2.0),
         roundHalfEven(screen.height() / 2.0) - roundHalfEven(height / 2.0));
}

// Administrators are never locked; for users the editing actions, the memo
// and the main window's run and navigation actions follow enabled.
void TViewWindowFm::SetControlsEnabled(bool enabled) {
    // Both hooks are optional. Access level 1 leaves everything as it is.
    if (WindowHooks().AccessLevel && WindowHooks().AccessLevel() == 1) return;
    // Copy, paste, select all, ShowOnTop and ExitA are not in this list and stay as they are.
    for (QAction* a : {Clear, ShowMainWindow, EditCut1, EditDelete1, EditUndo1})
        a->setEnabled(enabled);
    Memo->setReadOnly(!enabled);
    if (WindowHooks().SetMainControlsEnabled) WindowHooks().SetMainControlsEnabled(enabled);
}

void TViewWindowFm::showEvent(QShowEvent* event) {
    // Only sets the check mark when the window is already on top when it shows; it never clears
    // it.
    if (StaysOnTop(this)) ShowOnTop->setChecked(true);
    QMainWindow::showEvent(event);
}

} // namespace tamsel::data
