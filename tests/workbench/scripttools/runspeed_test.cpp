// A script run from the script editor keeps the interpreter's speed (a loop,
// recursive calls): the host's line hook processes window messages by the
// clock, not at every statement, and a Stop still ends a long loop at once.
#include "scripttoolsfixture.h"

#include "data/toolbarutils.h"
#include "script/engine/engine.h"
#include "script/engine/system_libraries.h"
#include "script/host/hoststate.h"
#include "workbench/scripteditorfm.h"

#include <Qsci/qsciscintilla.h>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TopLevelNamed;
using workbench::TScriptEditorFm;

namespace {

// About a tenth of a second of statements on the bare interpreter.
const QString kLoop = QStringLiteral(
    "var i, n: integer;\n"
    "begin\n"
    "  n := 0;\n"
    "  for i := 1 to 6000000 do\n"
    "    n := (n + i) mod 1000;\n"
    "end.");

// Recursive calls: about a tenth of a second bare as well.
const QString kFib = QStringLiteral(
    "function Fib(n: integer): integer;\n"
    "begin\n"
    "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
    "end;\n"
    "var r: integer;\n"
    "begin\n"
    "  r := Fib(29);\n"
    "end.");

quint16 bareUnits(void*, engine::TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        engine::RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    return engine::erUnitNotFound;
}

// Milliseconds of one run of the text on a bare engine, as scriptrun runs it.
qint64 BareRun(const QString& text) {
    engine::TScriptEngine e;
    e.OnUnitRequest = bareUnits;
    e.MaxNesting = 1000;
    EXPECT_EQ(e.LoadSource(text), 0);
    QElapsedTimer t;
    t.start();
    e.ExecuteMain();
    const qint64 ms = t.elapsed();
    EXPECT_EQ(e.LastErrorCode(), 0);
    e.ResetRuntime();
    return ms;
}

TScriptEditorFm* OpenEditor(ScriptToolsWorld& w, const QString& name) {
    const int id = w.Query(QStringLiteral("select ID from MX_SCR where NAME='%1'").arg(name)).toInt();
    data::OpenTextEditor(name, id, QString(), 0);
    auto* editor = qobject_cast<TScriptEditorFm*>(TopLevelNamed(data::TextEditorWindowName(name, 0)));
    if (editor)
        editor->show();
    return editor;
}

// Milliseconds of a run started with Alt+R in the editor.
qint64 EditorRun(ScriptToolsWorld& w, TScriptEditorFm* editor) {
    QElapsedTimer t;
    t.start();
    PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
    const qint64 ms = t.elapsed();
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")))
        << w.LogText().toStdString();
    return ms;
}

} // namespace

TEST(ScriptRunSpeed, EditorRunsLoopsAndCallsNearTheBareInterpretersSpeed) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"EMPTY", QStringLiteral("begin\nend.")}, {"LOOP", kLoop}, {"FIB", kFib}}))
        << w.harness.world.error.toStdString();
    // What an editor run costs besides running the script (saving it,
    // compiling, the message window's lines), taken from each editor time.
    TScriptEditorFm* empty = OpenEditor(w, QStringLiteral("EMPTY"));
    ASSERT_NE(empty, nullptr);
    qint64 fixed = -1;
    for (int round = 0; round < 3; ++round) {
        const qint64 f = EditorRun(w, empty);
        fixed = fixed < 0 ? f : qMin(fixed, f);
    }
    empty->close();
    for (const auto& [name, text] : {std::pair{"LOOP", kLoop}, std::pair{"FIB", kFib}}) {
        TScriptEditorFm* editor = OpenEditor(w, QString::fromLatin1(name));
        ASSERT_NE(editor, nullptr) << name;
        // Best of three each, taken in turns, so that a busy moment of the
        // machine does not decide.
        qint64 bare = -1, hosted = -1;
        for (int round = 0; round < 3; ++round) {
            const qint64 b = BareRun(text);
            const qint64 h = EditorRun(w, editor) - fixed;
            bare = bare < 0 ? b : qMin(bare, b);
            hosted = hosted < 0 ? h : qMin(hosted, h);
        }
        ASSERT_GT(bare, 0) << name;
        std::printf("%s: editor %lld ms (%lld ms more for saving and compiling), bare interpreter %lld ms\n", name,
                    (long long)hosted, (long long)fixed, (long long)bare);
        // The line hook's own cost stays in the editor's time: about half the
        // bare time for a loop of the cheapest statements, less for anything
        // else; the factor leaves room for a busy machine.
        EXPECT_LE(double(hosted), 2.0 * double(bare)) << name << ": editor " << hosted << " ms, bare " << bare << " ms";
        EXPECT_EQ(host::ScriptRunState, 0);
        editor->close();
    }
}

TEST(ScriptRunSpeed, StopEndsALongLoopAtOnce) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"ENDLESS", QStringLiteral("var i: integer;\nbegin\n  while true do i := (i + 1) mod 7;\nend.")}}))
        << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, QStringLiteral("ENDLESS"));
    ASSERT_NE(editor, nullptr);
    QElapsedTimer sinceStop;
    bool runningWhenStopped = false;
    // The timer fires inside the run, when the line hook processes messages.
    QTimer::singleShot(300, editor, [&] {
        runningWhenStopped = host::ScriptRunState == 1 && editor->ScriptStopA->isEnabled();
        sinceStop.start();
        editor->ScriptStopA->trigger();
    });
    PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
    ASSERT_TRUE(sinceStop.isValid()) << "the run ended before the stop";
    EXPECT_TRUE(runningWhenStopped);
    EXPECT_LE(sinceStop.elapsed(), 200);
    // A stopped run is a run without errors.
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")))
        << w.LogText().toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
}
