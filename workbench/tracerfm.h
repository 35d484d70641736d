// TTracerFm: the tracer window, "Трассировка".
//
// It shows one stored script read-only and drives a host::TTracer (the
// state machine, script/host/tracer.h) with its commands: step (F8), run
// to the next breakpoint (F9), pause, stop (Ctrl+F2), breakpoints by gutter
// click or command, the watch window and the message window, find and go to
// position. The current line is white on blue, breakpoint lines white on
// red, and the gutter shows the picture of each line's marks.
//
// One window, named "TracerFm", made on first use and hidden, not freed,
// when closed. A traced run executes inside the command that started it,
// so the window must not go under it: freeing it through the window list
// during a run stops the run and frees the window once the run has
// returned; freeing it gives the host engine back first.
#pragma once

#include "script/host/tracer.h"
#include "workbench/runthrottle.h"

#include <QMainWindow>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QsciLexer;
class QsciScintilla;

namespace tamsel::workbench {

class TTracerFm : public QMainWindow, public host::TTraceView {
    Q_OBJECT
public:
    explicit TTracerFm(QWidget* parent = nullptr);
    ~TTracerFm() override;

    // The window named "TracerFm", or nullptr.
    static TTracerFm* Existing();
    // That window, made (and listed in the window list) when there is none.
    static TTracerFm* Ensure();

    host::TTracer& Tracer() const { return *tracer_; }
    // Stops the run, unloads the script and resets the host engine's
    // run-time state (what a run of the script editor does first).
    void StopAndUnload();

    // The enabled states of the commands, by run state.
    void UpdateActions();
    // The gutter picture and colour marks of a line as shown (for tests):
    // the picture index (-1 none), and whether it is white on blue (current)
    // or white on red (breakpoint).
    struct TLineMarks {
        int Glyph = -1;
        bool Current = false;
        bool Breakpoint = false;
    };
    TLineMarks MarksOfLine(int line) const;

    // host::TTraceView
    void ShowText(const QString& text) override;
    void SetCaption(const QString& caption) override;
    void ShowRunStatus(const QString& text) override;
    void ClearStatus() override;
    void SelectCharacter(int position) override;
    void MoveCaret(int position) override;
    void RepaintLines(int line) override;
    void Repaint() override;
    void Paused(int line) override;
    void RunEnded() override;

    QLabel* Panel0; // caret "line:column Поз:position"
    QLabel* Panel1; // run status
    QsciScintilla* SynEditor;
    QToolBar* ToolBar1;
    QMenu *TraceMenu, *ViewMenu, *BreakpointMenu, *PopupMenu1;
    QAction *StepOverA, *RunA, *PauseA, *StopA, *BreakPointA, *DelBreakPointsA, *DebuggerShowA, *ShowLog;
    QAction *FindA, *FindNextA, *GoToPosA, *CloseForm;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenusAndBars();
    void SetUpGutter();
    void RefreshLine(int line);
    // Shows the current statement: its character selected, its line marked.
    void ShowCurrent();
    void ShowCaret();
    void ShowWatchWindow();
    void GoToPosAExecute();
    // Runs a command; the window may have gone when it returns.
    void Command(void (host::TTracer::*command)());

    host::TTracer* tracer_;
    QsciLexer* lexer_ = nullptr;
    QTimer* actionTimer_;
    bool searchFromCaret_ = false;
    bool freeAfterRun_ = false;
    int shownCurrentLine_ = 0;
    // While a script runs the current statement is shown at most once per
    // interval: the character to select waits here (-1 none).
    TRunShowThrottle showThrottle_;
    int pendingSelection_ = -1;
    // UTF-8 byte offset of each line start of the shown text: the control
    // counts bytes, the tracer characters.
    std::vector<long> lineBytes_;
    QString shownText_;
};

} // namespace tamsel::workbench
