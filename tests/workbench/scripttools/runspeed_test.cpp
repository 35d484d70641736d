// A Stop ends a long loop run from the script editor at once: the engine
// calls the host's line hook only when it is due (a few times in 20 ms), and
// at once after a stop request. (What the host adds to a run's time is
// measured by bench/tracer against the bare interpreter.)
#include "scripttoolsfixture.h"

#include "script/host/hoststate.h"
#include "support/deadline.h"
#include "workbench/scripteditorfm.h"

#include <Qsci/qsciscintilla.h>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using workbench::TScriptEditorFm;

namespace {

TScriptEditorFm* OpenEditor(ScriptToolsWorld& w, const QString& name) {
    TScriptEditorFm* editor = w.OpenEditor(QStringLiteral("MX_SCR"), name, 0);
    if (editor)
        editor->show();
    return editor;
}

} // namespace

TEST(ScriptRunSpeed, StopEndsALongLoopAtOnce) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"ENDLESS", QStringLiteral("var i: integer;\nbegin\n  while true do i := (i + 1) mod 7;\nend.")}}))
        << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, QStringLiteral("ENDLESS"));
    ASSERT_NE(editor, nullptr);
    QElapsedTimer sinceStop;
    bool runningWhenStopped = false;
    // Due at once: the timer fires inside the run, when the line hook first
    // processes messages, however long the run takes to start.
    QTimer::singleShot(0, editor, [&] {
        runningWhenStopped = host::ScriptRunState == 1 && editor->ScriptStopA->isEnabled();
        sinceStop.start();
        editor->ScriptStopA->trigger();
    });
    PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
    ASSERT_TRUE(sinceStop.isValid()) << "the run ended before the stop";
    EXPECT_TRUE(runningWhenStopped);
    // An endless loop that ignored the stop would never end; the bound only
    // leaves room for a busy machine.
    EXPECT_LE(sinceStop.elapsed(), tamsel::test::kDeadlineMs);
    // A stopped run is a run without errors.
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")))
        << w.LogText().toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
}
