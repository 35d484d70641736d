// Ctrl+Break, as an X server delivers it (data/breakkey.h), pressed in the
// script editor stops the long query of a run started there (Alt+R): the
// run ends as by its stop command, without an error box.
#include "scripttoolsfixture.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "platform/sqldb/sqliteapi.h"
#include "script/host/hoststate.h"
#include "support/deadline.h"
#include "support/duringstatement.h"
#include "workbench/scripteditorfm.h"

#include <Qsci/qsciscintilla.h>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tamsel;
using tamsel::test::ScriptToolsWorld;

TEST(EditorRunStop, CtrlBreakFromXStopsTheRunsLongQuery) {
    // The script writes one log line, then opens a recursive count to a billion rows, long enough
    // to still be running when the key arrives; the second log line is written only if Open
    // returns normally.
    const QString script = QStringLiteral(
        "uses LOG, SQLDATASET;\nvar q: integer;\nbegin\n  WriteLog('считаю');\n  q := CreateSQL(0, 0, 'LONG');\n"
        "  SetSQLText(q, 'with recursive c(i) as (select 1 union all select i + 1 from c where i < 1000000000) "
        "select count(*) from c');\n  Open(q);\n  WriteLog('посчитано');\nend.");
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"LONGQUERY", script}})) << w.harness.world.error.toStdString();
    workbench::TScriptEditorFm* editor = w.OpenEditor(QStringLiteral("MX_SCR"), QStringLiteral("LONGQUERY"), 0);
    ASSERT_NE(editor, nullptr);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, tamsel::test::kDeadlineMs));
    // The SQLite handle under the first connection, which the second callback below interrupts
    // directly.
    sqlite3* lite = sqldb::SqliteHandle(data::DataMd().Connections[0].Connection->database());
    ASSERT_NE(lite, nullptr);

    qint64 sinceStop = -1;
    {
        // The first lambda sends Ctrl+Break to the script editor while the statement runs; the
        // second calls sqlite3_interrupt on the same handle.
        test::DuringStatement during([&] { test::PressCtrlBreakAsX(editor->SynEditor); },
                                     [lite] { sqlite3_interrupt(lite); });
        // Alt+R starts the run; SinceAct is read once the key press returns, and sinceStop stays
        // -1 if it is never read.
        test::PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
        sinceStop = during.SinceAct();
        EXPECT_TRUE(during.Acted()) << "the query held the program to its end";
    }
    EXPECT_GE(sinceStop, 0);
    EXPECT_LT(sinceStop, 5000);
    // A stopped run must leave the run state back at 0.
    EXPECT_EQ(host::ScriptRunState, 0);
    const QString log = w.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("считаю")));
    EXPECT_FALSE(log.contains(QStringLiteral("посчитано")));
    // Exactly one stop message in the log and no box text below: the run ended as by its stop
    // command, not by an error.
    EXPECT_EQ(log.count(QStringLiteral("Выполнение скрипта прервано пользователем")), 1) << log.toStdString();
    EXPECT_EQ(w.BoxTexts(), QStringList());
    EXPECT_EQ(editor->SynEditor->text(), script);
}
