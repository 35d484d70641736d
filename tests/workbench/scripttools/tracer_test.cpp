// The tracer and the watch window on a demo-style database: a stored script
// handed over by the editor and stepped with F8, its globals watched, a
// breakpoint set in the gutter and reached with F9, the main window's
// question before a menu item, the logout and the window list freeing the
// windows in the middle of a paused run.
#include "scripttoolsfixture.h"

#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/hoststate.h"
#include "support/deadline.h"
#include "support/shownnumbers.h"
#include "support/widgets/paintcounter.h"
#include "workbench/editorpositions.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/scripteditorfm.h"
#include "workbench/searchdialogs.h"
#include "workbench/tracerfm.h"
#include "workbench/tracerlink.h"
#include "workbench/runthrottle.h"
#include "workbench/viewtracevariablefm.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

using namespace tamsel;
using tamsel::test::PaintCounter;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using workbench::TTracerFm;
using workbench::TViewTraceVariableFm;

namespace {

// Lines 6 and 7 give every global its value; the third step stands at line 8.
const QString kVars = QStringLiteral(
    "uses LOG;\n"
    "type TColour = (cRed, cGreen, cBlue);\n"
    "var b: byte; i: integer; c: cardinal; ch: char; s: string; bo: boolean; col: TColour;\n"
    "  r: real; sg: single; e: extended; cp: comp; v: variant; dt: double;\n"
    "begin\n"
    "  b := 200; i := -123456; c := 4000000; c := c * 1000; ch := 'Я'; s := 'строка'; bo := True; col := cBlue;\n"
    "  r := 1.5; sg := 0.1; e := 3.75; cp := 123456789; v := 'вариант'; dt := EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 30, 0);\n"
    "  WriteLog('Значения присвоены');\n"
    "end.");

// Runs the actions one at a time, each at the next pause of a traced run,
// as a user's keys while the run waits. Once they are done, a run still
// paused after a while is stopped, so a failing test cannot hang.
class AtPauses {
public:
    explicit AtPauses(std::vector<std::function<void()>> actions) : actions_(std::move(actions)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (host::ScriptRunState != 3 || busy_)
                return;
            if (next_ >= actions_.size()) {
                if (++idle_ > 400)
                    host::ScriptRunState = 0;
                return;
            }
            busy_ = true;
            const auto action = actions_[next_++];
            action();
            busy_ = false;
        });
        timer_.start();
    }
    size_t Done() const { return next_; }

private:
    QTimer timer_;
    std::vector<std::function<void()>> actions_;
    size_t next_ = 0;
    int idle_ = 0;
    bool busy_ = false;
};

// Adds a watched name through the entry dialog, as typed by a user.
void AddWatch(TViewTraceVariableFm* watch, const QString& name, bool asDateTime = false) {
    workbench::SetTextToolDialogRunner([&](QDialog& dialog) {
        auto* entry = qobject_cast<workbench::TViewTraceVariableEdFm*>(&dialog);
        if (!entry)
            return int(QDialog::Rejected);
        entry->NameVarEd->setText(name);
        entry->CheckBox1->setChecked(asDateTime);
        entry->SaveA->trigger();
        return dialog.result();
    });
    watch->AddA->trigger();
    workbench::SetTextToolDialogRunner(nullptr);
}

struct WatchRow {
    QString Name, Type, Value;
};

QList<WatchRow> WatchRows(TViewTraceVariableFm* watch) {
    QList<WatchRow> rows;
    dataset::TDataSet& ds = watch->List();
    const int saved = ds.recNo();
    for (ds.first(); !ds.eof(); ds.next())
        rows << WatchRow{ds.fieldByName("NAMEVAR").asString(), ds.fieldByName("TYPEVAR").asString(),
                         ds.fieldByName("VALVAR").asString()};
    ds.setRecNo(saved);
    return rows;
}

QColor RowColour(TViewTraceVariableFm* watch, int row) {
    const QModelIndex index = watch->DBGrid1->Model()->index(row, 0);
    return watch->DBGrid1->Model()->data(index, Qt::ForegroundRole).value<QColor>();
}

// The stored script loaded into the tracer, its watch window open; both
// shown (the watch window null when the tracer could not open it).
struct TTracedWithWatch {
    TTracerFm* Tracer = nullptr;
    TViewTraceVariableFm* Watch = nullptr;
};
TTracedWithWatch TraceWithWatch(const QString& name) {
    workbench::TracerLink().LoadAndShow(name);
    TTracerFm* tracer = TTracerFm::Existing();
    if (!tracer || !QTest::qWaitForWindowExposed(tracer, tamsel::test::kDeadlineMs))
        return {};
    tracer->DebuggerShowA->trigger();
    TViewTraceVariableFm* watch = TViewTraceVariableFm::Existing();
    if (watch && !QTest::qWaitForWindowExposed(watch, tamsel::test::kDeadlineMs))
        return {tracer, nullptr};
    return {tracer, watch};
}

// Selects a window's entry in the window list and deletes it from there.
void DeleteThroughWindowList(ScriptToolsWorld& w, const QString& text) {
    data::TMxWindowsList* list = w.harness.windowList->List();
    const int index = list->IndexOfText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentRow(index);
    w.harness.windowList->DelWindowExecute();
}

} // namespace

TEST(Tracer, EditorHandsOverAScriptThatIsSteppedAndWatched) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"VARS", kVars}})) << w.harness.world.error.toStdString();
    ASSERT_EQ(TTracerFm::Existing(), nullptr);

    // The editor's F8 makes the tracer and loads the stored script into it.
    workbench::TScriptEditorFm* editor = w.OpenEditor("MX_SCR", "VARS", 0);
    ASSERT_NE(editor, nullptr);
    editor->UpdateActions();
    ASSERT_TRUE(editor->SaveAndRunStep->isEnabled());
    PressKey(editor->SynEditor, Qt::Key_F8);
    TTracerFm* tracer = TTracerFm::Existing();
    ASSERT_NE(tracer, nullptr);
    EXPECT_TRUE(tracer->isVisible());
    EXPECT_EQ(tracer->windowTitle(), "Трассировка - VARS");
    EXPECT_EQ(tracer->SynEditor->text(), kVars);
    EXPECT_TRUE(tracer->SynEditor->isReadOnly());
    EXPECT_EQ(w.harness.windowList->List()->IndexOfText("Трассировка"), 0);
    // The main window's tracer command shows the same window.
    workbench::TMainFm* main = w.harness.window.get();
    main->SetTreeActionsEnabled(true);
    ASSERT_TRUE(main->ShowTraccer->isEnabled());
    main->ShowTraccer->trigger();
    EXPECT_EQ(TTracerFm::Existing(), tracer);

    // The watch window with one name of every kind, a DOUBLE and a STRING
    // shown as date and time, and a name that is no global.
    tracer->DebuggerShowA->trigger();
    TViewTraceVariableFm* watch = TViewTraceVariableFm::Existing();
    ASSERT_NE(watch, nullptr);
    EXPECT_GE(w.harness.windowList->List()->IndexOfText("Просмотр значений переменных"), 0);
    watch->UpdateActions();
    EXPECT_FALSE(watch->RefreshA->isEnabled());
    EXPECT_FALSE(watch->UpdateA->isEnabled());
    EXPECT_FALSE(watch->DelA->isEnabled());
    for (const char* name : {"b", " i ", "c", "ch", "s", "bo", "col", "r", "sg", "e", "cp", "v"})
        AddWatch(watch, name);
    AddWatch(watch, "dt", true);
    AddWatch(watch, "S", true);
    AddWatch(watch, "nosuch");
    watch->UpdateActions();
    EXPECT_TRUE(watch->RefreshA->isEnabled());
    EXPECT_EQ(watch->List().recordCount(), 15);
    watch->CheckBox1->setChecked(true);
    EXPECT_TRUE(host::WatchRefreshHook);

    // Three steps; the third stands at line 8.
    QList<WatchRow> rows;
    TTracerFm::TLineMarks marks6, marks8;
    int caretLine = 0;
    QString runStatus, selected;
    {
        AtPauses pauses({[&] { PressKey(tracer->SynEditor, Qt::Key_F8); },
                         [&] { PressKey(tracer->SynEditor, Qt::Key_F8); },
                         [&] {
                             rows = WatchRows(watch);
                             marks6 = tracer->MarksOfLine(6);
                             marks8 = tracer->MarksOfLine(8);
                             caretLine = workbench::CaretPlace(tracer->SynEditor).Line;
                             // Cyrillic letters stand before it: the character
                             // offset became the right byte offset.
                             selected = tracer->SynEditor->selectedText();
                             tracer->UpdateActions();
                             runStatus = tracer->Panel1->text();
                             EXPECT_TRUE(tracer->StepOverA->isEnabled());
                             EXPECT_TRUE(tracer->StopA->isEnabled());
                             EXPECT_FALSE(tracer->PauseA->isEnabled());
                             EXPECT_EQ(RowColour(watch, 14), QColor(255, 0, 0));
                             EXPECT_EQ(RowColour(watch, 12), QColor(0, 0, 255));
                             EXPECT_FALSE(RowColour(watch, 0).isValid());
                             PressKey(tracer->SynEditor, Qt::Key_F8);
                         }});
        PressKey(tracer->SynEditor, Qt::Key_F8);
        EXPECT_EQ(pauses.Done(), 3u);
    }
    EXPECT_EQ(marks8.Glyph, 1);
    EXPECT_TRUE(marks8.Current);
    EXPECT_EQ(marks6.Glyph, 0);
    EXPECT_FALSE(marks6.Current);
    EXPECT_EQ(caretLine, 8);
    EXPECT_EQ(selected, "W");
    EXPECT_EQ(runStatus, "Скрипт выполняется пошагово...");

    const QString dateTime = engine::rtl::dateTimeToStr(engine::rtl::toDateTime(QDate(2024, 3, 15), QTime(13, 45, 30))).value;
    const QList<WatchRow> expected = {
        {"b", "BYTE", "200"},           {" i ", "LONGINT", "-123456"},  {"c", "CARDINAL", "4000000000"},
        {"ch", "CHAR", "Я"},            {"s", "STRING", "строка"},      {"bo", "BOOLEAN", "True"},
        {"col", "TCOLOUR", "2"},        {"r", "REAL", test::ShownNumber("1.5")},
        {"sg", "SINGLE", test::ShownNumber("0.1")},                      {"e", "EXTENDED", test::ShownNumber("3.75")},
        {"cp", "COMP", "123456789"},    {"v", "VARIANT", "вариант"},
        {"dt", "TDateTime", dateTime},  {"S", "STRING", "строка"},      {"nosuch", "none", "Variable not defined"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (int k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].Name, expected[k].Name);
        EXPECT_EQ(rows[k].Type, expected[k].Type) << rows[k].Name.toStdString();
        EXPECT_EQ(rows[k].Value, expected[k].Value) << rows[k].Name.toStdString();
    }

    // The run has ended: its lines are in the message window, the text and
    // the marks are back, and the globals of the reset engine show.
    const QString log = w.LogText();
    EXPECT_TRUE(log.contains("Скрипт запущен (VARS)")) << log.toStdString();
    EXPECT_TRUE(log.contains("Значения присвоены"));
    EXPECT_TRUE(log.contains("Скрипт закончил работу без ошибок (VARS)"));
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_EQ(tracer->MarksOfLine(8).Glyph, 0);
    EXPECT_FALSE(tracer->MarksOfLine(8).Current);
    EXPECT_EQ(workbench::CaretPlace(tracer->SynEditor).Line, 1);
    watch->RefreshA->trigger();
    EXPECT_EQ(WatchRows(watch)[0].Value, "0");
    EXPECT_TRUE(w.BoxTexts().isEmpty()) << w.BoxTexts().join('|').toStdString();

    // The window goes without leaving its refresh behind.
    delete watch;
    EXPECT_FALSE(host::WatchRefreshHook);
}

TEST(Tracer, BreakpointInTheGutterThenF9RunsToIt) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"VARS", kVars}})) << w.harness.world.error.toStdString();
    workbench::TracerLink().LoadAndShow("VARS");
    TTracerFm* tracer = TTracerFm::Existing();
    ASSERT_NE(tracer, nullptr);
    tracer->resize(700, 400);
    tracer->show();

    // A click in the gutter beside line 7.
    QsciScintilla* text = tracer->SynEditor;
    const long line7 = text->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 6);
    const int y = int(text->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, line7)) +
                  int(text->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 6)) / 2;
    const int x = text->marginWidth(0) + text->marginWidth(1) / 2;
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(tracer->Tracer().Breakpoints(), std::vector<int>{7});
    EXPECT_EQ(tracer->MarksOfLine(7).Glyph, 3);
    EXPECT_TRUE(tracer->MarksOfLine(7).Breakpoint);

    // F9: the breakpoint line runs, the run pauses at the line after it.
    TTracerFm::TLineMarks marks7, marks8;
    QString written;
    {
        AtPauses pauses({[&] {
            marks7 = tracer->MarksOfLine(7);
            marks8 = tracer->MarksOfLine(8);
            written = w.LogText();
            PressKey(text, Qt::Key_F9);
        }});
        PressKey(text, Qt::Key_F9);
        EXPECT_EQ(pauses.Done(), 1u);
    }
    EXPECT_TRUE(marks8.Current);
    EXPECT_EQ(marks8.Glyph, 1);
    EXPECT_TRUE(marks7.Breakpoint);
    EXPECT_FALSE(marks7.Current);
    EXPECT_TRUE(written.contains("Скрипт запущен (VARS)"));
    EXPECT_FALSE(written.contains("Значения присвоены"));
    EXPECT_TRUE(w.LogText().contains("Скрипт закончил работу без ошибок (VARS)"));

    // The command on the caret's line toggles it off; a second click on the
    // gutter of line 7 puts it back, "delete all" clears it.
    workbench::SetCaretChar(text, int(kVars.indexOf("  r := 1.5")));
    tracer->BreakPointA->trigger();
    EXPECT_TRUE(tracer->Tracer().Breakpoints().empty());
    EXPECT_EQ(tracer->MarksOfLine(7).Glyph, 0);
    EXPECT_FALSE(tracer->MarksOfLine(7).Breakpoint);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    tracer->DelBreakPointsA->trigger();
    EXPECT_TRUE(tracer->Tracer().Breakpoints().empty());
    EXPECT_EQ(tracer->MarksOfLine(7).Glyph, 0);
}

// A run to a breakpoint with the watch window refreshing itself: while the
// script runs, the tracer's text and the watch list are drawn at most once
// per interval, not before every statement; at the pause both show the
// state as it is.
TEST(Tracer, RunningDrawsAtMostOncePerIntervalAndFullyAtThePause) {
    const QString loop = QStringLiteral(
        "var i, n: integer;\n"
        "begin\n"
        "  n := 0;\n"
        "  for i := 1 to 3000 do begin\n"
        "    n := n + i;\n"
        "    n := n - 1;\n"
        "  end;\n"
        "  n := n + 1;\n"
        "  n := n + 1;\n"
        "end.");
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"LOOP", loop}})) << w.harness.world.error.toStdString();
    const auto [tracer, watch] = TraceWithWatch("LOOP");
    ASSERT_NE(watch, nullptr);
    tracer->Tracer().ToggleBreakpoint(8); // the pause comes before line 9
    AddWatch(watch, "n");
    watch->CheckBox1->setChecked(true);
    QApplication::processEvents();

    PaintCounter textPaints(tracer->SynEditor->viewport()), watchPaints(watch->DBGrid1->viewport());
    QElapsedTimer clock;
    qint64 elapsed = 0;
    int textAtPause = 0, watchAtPause = 0, caretLine = 0;
    QList<WatchRow> rows;
    TTracerFm::TLineMarks marks9;
    {
        AtPauses pauses({[&] {
            elapsed = clock.elapsed();
            textAtPause = textPaints.Count;
            watchAtPause = watchPaints.Count;
            rows = WatchRows(watch);
            marks9 = tracer->MarksOfLine(9);
            caretLine = workbench::CaretPlace(tracer->SynEditor).Line;
            tracer->StopA->trigger();
        }});
        clock.start();
        PressKey(tracer->SynEditor, Qt::Key_F9);
        EXPECT_EQ(pauses.Done(), 1u);
    }
    // 3000 rounds of four statements each; at most one drawing per interval
    // (with room for the start and the pause itself).
    const qint64 allowed = elapsed / workbench::TRunShowThrottle::IntervalMs + 10;
    EXPECT_LE(textAtPause, allowed) << elapsed << " ms";
    EXPECT_LE(watchAtPause, allowed) << elapsed << " ms";
    // The pause shows the values and the line as they are.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Value, QString::number(3000 * 3001 / 2 - 3000 + 1));
    EXPECT_TRUE(marks9.Current);
    EXPECT_EQ(caretLine, 9);
    delete watch;
}

// A run to the end (F9 without a breakpoint) has the engine call the
// tracer's hook only when the host's ticker says it is due, as a host run
// does, not before every statement; a breakpoint set while it runs makes the
// hook look at every statement again, and the run pauses after that line;
// stepping on from there looks at every statement too.
TEST(Tracer, ARunWithoutBreakpointsIsFollowedOnlyWhenDue) {
    const QString endless = QStringLiteral(
        "var i, n: integer;\n"
        "begin\n"
        "  n := 0;\n"
        "  while n >= 0 do begin\n"
        "    n := n + 1;\n"
        "    i := n mod 7;\n"
        "  end;\n"
        "end.");
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"ENDLESS", endless}})) << w.harness.world.error.toStdString();
    workbench::TracerLink().LoadAndShow(QStringLiteral("ENDLESS"));
    TTracerFm* tracer = TTracerFm::Existing();
    ASSERT_NE(tracer, nullptr);
    engine::TScriptEngine* e = w.host->Engine();
    const void* dueWhileRunning = e;
    // Due at once: it fires inside the run, at the first events the run
    // processes, however long the run takes to start.
    QTimer::singleShot(0, tracer, [&] {
        dueWhileRunning = e->LineHookDue;
        tracer->Tracer().ToggleBreakpoint(5);
    });
    int pausedLine = 0;
    const void* dueWhileStepping = e;
    // At the pause the breakpoint goes; a step still looks at every statement.
    AtPauses pauses({[&] {
        pausedLine = host::TracedLine;
        tracer->Tracer().ToggleBreakpoint(5);
        tracer->StepOverA->trigger();
    },
                     [&] {
                         dueWhileStepping = e->LineHookDue;
                         tracer->StopA->trigger();
                     }});
    PressKey(tracer->SynEditor, Qt::Key_F9);
    EXPECT_EQ(dueWhileRunning, &host::HostLineHookDue);
    EXPECT_EQ(pauses.Done(), 2u);
    EXPECT_EQ(pausedLine, 6);
    EXPECT_EQ(dueWhileStepping, nullptr);
    EXPECT_EQ(host::ScriptRunState, 0);
}

// While a script runs, the watch window draws its values now and then; the
// values it shows once the run has ended are those the run ended with, for
// a traced run (F9 to the end) and for a run from the editor (Alt+R).
TEST(Tracer, WatchWindowShowsTheValuesARunEndedWith) {
    const QString loop = QStringLiteral(
        "var s: integer; t: string;\n"
        "begin\n"
        "  s := 0;\n"
        "  while s < 30000 do\n"
        "    s := s + 1;\n"
        "  t := 'конец';\n"
        "end.");
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"LOOP", loop}})) << w.harness.world.error.toStdString();
    const auto [tracer, watch] = TraceWithWatch("LOOP");
    ASSERT_NE(watch, nullptr);
    AddWatch(watch, "s");
    AddWatch(watch, "t");
    watch->CheckBox1->setChecked(true);
    const auto values = [watch] {
        QStringList texts;
        for (const WatchRow& row : WatchRows(watch))
            texts << row.Value;
        return texts;
    };

    PressKey(tracer->SynEditor, Qt::Key_F9);
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_EQ(values(), (QStringList{"30000", "конец"}));

    // The same script run from its editor: the tracer gives the engine back.
    watch->RefreshA->trigger();
    EXPECT_EQ(values(), (QStringList{"0", ""})) << "the engine holds a fresh compile";
    auto* editor = w.OpenEditor("MX_SCR", "LOOP", 0);
    ASSERT_NE(editor, nullptr);
    w.harness.boxes.answers = {data::mrYes};
    PressKey(editor->SynEditor, QKeyCombination(Qt::AltModifier, Qt::Key_R));
    EXPECT_TRUE(w.LogText().contains("Скрипт закончил работу без ошибок")) << w.LogText().toStdString();
    EXPECT_EQ(values(), (QStringList{"30000", "конец"}));
    delete watch;
}

TEST(Tracer, MenuItemAsksForTheEngineAndTheLogoutTakesIt) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"VARS", kVars},
                         {"HELLO", "uses LOG; begin WriteLog('hello'); end."},
                         {"MX_BEFOREDISCONNECT", "uses LOG; begin WriteLog('before the logout'); end."}}))
        << w.harness.world.error.toStdString();
    workbench::TMainFm* main = w.harness.window.get();
    w.harness.scriptBehaviour = [&](const QString& name) {
        return w.host->RunScriptByName(name, true) == host::TScriptDm::TRunResult::Succeeded
                   ? workbench::TScriptRunOutcome::Succeeded
                   : workbench::TScriptRunOutcome::Failed;
    };
    workbench::TracerLink().LoadAndShow("VARS");
    TTracerFm* tracer = TTracerFm::Existing();
    ASSERT_NE(tracer, nullptr);
    main->MainPages->setCurrentIndex(0);
    QTreeWidgetItem* leaf = nullptr;
    for (QTreeWidgetItem* item : main->MenuTree->TreeView->findItems("Пункт", Qt::MatchExactly | Qt::MatchRecursive))
        leaf = item;
    ASSERT_NE(leaf, nullptr);
    main->MenuTree->TreeView->setCurrentItem(leaf);
    main->UpdateActions();
    ASSERT_TRUE(main->RunScriptMenuA->isEnabled());

    // No: nothing runs, the tracer keeps its script.
    w.harness.boxes.answers = {data::mrNo};
    main->RunMenuItem();
    EXPECT_EQ(w.BoxTexts(), QStringList{"Выгрузить скрипт VARS из окна трассировки?"});
    EXPECT_FALSE(w.LogText().contains("hello"));
    EXPECT_TRUE(tracer->Tracer().Loaded());
    EXPECT_EQ(w.host->Engine()->OnLine, &host::TraceLineHook);

    // Yes: the tracer gives the engine back and the item runs.
    w.harness.boxes.shown.clear();
    w.harness.boxes.answers = {data::mrYes};
    main->RunMenuItem();
    EXPECT_FALSE(tracer->Tracer().Loaded());
    EXPECT_EQ(tracer->windowTitle(), "Трассировка");
    EXPECT_TRUE(w.LogText().contains("hello"));

    // A menu item chosen while a run is paused: Yes stops the traced run
    // before its statement, and the item runs once that run has returned.
    w.harness.boxes.shown.clear();
    w.log->ClearText();
    tracer->Tracer().LoadScript("VARS");
    tracer->UpdateActions();
    w.harness.boxes.answers = {data::mrYes};
    {
        AtPauses pauses({[&] { main->RunMenuItem(); }});
        PressKey(tracer->SynEditor, Qt::Key_F8);
        EXPECT_EQ(pauses.Done(), 1u);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.LogText().contains("hello"); }, tamsel::test::kDeadlineMs))
        << w.LogText().toStdString();
    EXPECT_EQ(w.BoxTexts(), QStringList{"Выгрузить скрипт VARS из окна трассировки?"});
    EXPECT_FALSE(w.LogText().contains("Значения присвоены"));
    EXPECT_FALSE(tracer->Tracer().Loaded());
    EXPECT_EQ(w.host->Engine()->OnLine, &host::HostLineHook);

    // A logout while a run is paused: the run stops before its statement;
    // once it has returned, MX_BEFOREDISCONNECT runs, the windows go and
    // the tracer's script is unloaded.
    w.harness.boxes.shown.clear();
    w.log->ClearText();
    tracer->Tracer().LoadScript("VARS");
    tracer->UpdateActions();
    QPointer<TTracerFm> guard(tracer);
    bool loggedOutInPause = true;
    {
        AtPauses pauses({[&] { loggedOutInPause = main->Disconnect(); }});
        PressKey(tracer->SynEditor, Qt::Key_F8);
        EXPECT_EQ(pauses.Done(), 1u);
    }
    EXPECT_FALSE(loggedOutInPause) << "the logout waits for the run";
    EXPECT_TRUE(QTest::qWaitFor([] { return data::AccessLevel() == -1; }, tamsel::test::kDeadlineMs));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.LogText().contains("before the logout")) << w.LogText().toStdString();
    EXPECT_EQ(w.BoxTexts(), QStringList());
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(TTracerFm::Existing(), nullptr);
    EXPECT_EQ(w.host->Engine()->OnLine, &host::HostLineHook);
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_FALSE(w.LogText().contains("Значения присвоены"));
    EXPECT_FALSE(w.host->EngineInRun());
}

TEST(Tracer, WindowListFreesTheWindowsOfAPausedRunAndAMenuItemRunsAfterwards) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"VARS", kVars}, {"HELLO", "uses LOG; begin WriteLog('hello'); end."}}))
        << w.harness.world.error.toStdString();
    workbench::TracerLink().LoadAndShow("VARS");
    QPointer<TTracerFm> tracer(TTracerFm::Existing());
    ASSERT_FALSE(tracer.isNull());
    tracer->DebuggerShowA->trigger();
    QPointer<TViewTraceVariableFm> watch(TViewTraceVariableFm::Existing());
    ASSERT_FALSE(watch.isNull());
    AddWatch(watch, "b");
    watch->CheckBox1->setChecked(true);

    bool watchGoneInPause = false, tracerStillThere = false;
    {
        AtPauses pauses({[&] { DeleteThroughWindowList(w, "Просмотр значений переменных"); },
                         [&] {
                             // The watch window went inside the pause; its refresh with it.
                             watchGoneInPause = watch.isNull() && !host::WatchRefreshHook;
                             DeleteThroughWindowList(w, "Трассировка");
                             tracerStillThere = !tracer.isNull();
                         }});
        // The first action deletes the watch window, which goes at once;
        // the run stays paused until the tracer is deleted too.
        PressKey(tracer->SynEditor, Qt::Key_F8);
        EXPECT_EQ(pauses.Done(), 2u);
    }
    EXPECT_TRUE(watchGoneInPause);
    EXPECT_TRUE(tracerStillThere);
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_FALSE(w.LogText().contains("Значения присвоены"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tracer.isNull());
    EXPECT_EQ(w.harness.windowList->List()->Count(), 0);
    EXPECT_EQ(w.host->Engine()->OnLine, &host::HostLineHook);

    // A menu item then runs as usual.
    workbench::TMainFm* main = w.harness.window.get();
    w.harness.scriptBehaviour = [&](const QString& name) {
        return w.host->RunScriptByName(name, true) == host::TScriptDm::TRunResult::Succeeded
                   ? workbench::TScriptRunOutcome::Succeeded
                   : workbench::TScriptRunOutcome::Failed;
    };
    main->MainPages->setCurrentIndex(0);
    for (QTreeWidgetItem* item : main->MenuTree->TreeView->findItems("Пункт", Qt::MatchExactly | Qt::MatchRecursive))
        main->MenuTree->TreeView->setCurrentItem(item);
    main->UpdateActions();
    main->RunMenuItem();
    EXPECT_TRUE(w.LogText().contains("hello"));
    EXPECT_TRUE(w.BoxTexts().isEmpty()) << w.BoxTexts().join('|').toStdString();
    // The world's logout at the end runs without the host, which goes first.
    w.harness.scriptBehaviour = nullptr;
}
