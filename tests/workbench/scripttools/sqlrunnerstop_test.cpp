// A long query of the SQL runner (F10) is stopped by the user: Esc, Ctrl+F2
// and Ctrl+Break on the runner's text (Ctrl+Break also as an X server
// delivers it), a click on "Закрыть запрос". The
// runner repaints meanwhile, says that the query was stopped (status bar,
// message window; no box), stays open and runs the next query.
#include "scripttoolsfixture.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "platform/sqldb/sqliteapi.h"
#include "platform/widgets/datasetgrid.h"
#include "support/deadline.h"
#include "support/duringstatement.h"
#include "support/widgets/paintcounter.h"
#include "workbench/sqlviewfm.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tamsel;
using tamsel::test::PaintCounter;
using tamsel::test::ScriptToolsWorld;
using workbench::TSQLViewFm;

namespace {

// A recursive count up to a billion runs long enough that only an interruption ends it while the
// test waits.
const QString kLongCount = QStringLiteral(
    "with recursive c(i) as (select 1 union all select i + 1 from c where i < 1000000000) select count(*) from c");

} // namespace

TEST(SQLRunnerStop, KeysAndTheCloseCommandStopALongQuery) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({})) << w.harness.world.error.toStdString();
    TSQLViewFm* runner = workbench::OpenSQLRunner();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(runner, tamsel::test::kDeadlineMs));
    QApplication::setActiveWindow(runner);
    runner->SynEditor->setFocus();
    // The raw SQLite handle of connection 0, which DuringStatement's last argument interrupts.
    sqlite3* lite = sqldb::SqliteHandle(data::DataMd().Connections[0].Connection->database());
    ASSERT_NE(lite, nullptr);

    QWidget* text = runner->SynEditor;
    const struct {
        const char* name;
        std::function<void()> stop;
    } stops[] = {
        {"Esc", [&] { QTest::keyClick(text, Qt::Key_Escape); }},
        {"Ctrl+F2", [&] { QTest::keyClick(text, Qt::Key_F2, Qt::ControlModifier); }},
        {"Ctrl+Break", [&] { QTest::keyClick(text, Qt::Key_Pause, Qt::ControlModifier); }},
        {"Ctrl+Break from X", [&] { test::PressCtrlBreakAsX(text); }},
        {"Закрыть запрос",
         [&] { QTest::mouseClick(runner->ToolBar1->widgetForAction(runner->CloseSQLA), Qt::LeftButton); }},
    };
    // Each way of stopping runs against a fresh long query. The log is cleared first, so the
    // message checked comes from this round.
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        w.log->ClearText();
        runner->SynEditor->setText(kLongCount);
        PaintCounter paints(runner->SynEditor->viewport());
        int paintsBefore = -1, paintsAfter = -1;
        qint64 sinceStop = -1;
        {
            // While F10's statement runs, the first step records the paint count and asks for a
            // repaint; the second records it again and sends the stop. A higher second count shows
            // that the runner still processed paints during the query.
            test::DuringStatement during(
                {[&] {
                     paintsBefore = paints.Count;
                     runner->SynEditor->viewport()->update();
                 },
                 [&] {
                     paintsAfter = paints.Count;
                     stop.stop();
                 }},
                [lite] { sqlite3_interrupt(lite); });
            QTest::keyClick(text, Qt::Key_F10);
            // Time from the stop step to the return of F10, which must stay under 5000 ms.
            sinceStop = during.SinceAct();
            EXPECT_TRUE(during.Acted()) << "the query held the windows to its end";
        }
        EXPECT_GT(paintsAfter, paintsBefore) << "the runner was not repainted while the query ran";
        EXPECT_GE(sinceStop, 0);
        EXPECT_LT(sinceStop, 5000);
        EXPECT_TRUE(runner->isVisible());
        EXPECT_EQ(w.BoxTexts(), QStringList());
        // A stopped query leaves an empty grid, puts the message in the status line and in the
        // log, and shows no box.
        EXPECT_EQ(runner->DBGrid1->Model()->rowCount(), 0);
        EXPECT_EQ(runner->StatusText(), QStringLiteral("Выполнение запроса прервано пользователем"));
        EXPECT_TRUE(w.LogText().contains(QStringLiteral("Выполнение запроса прервано пользователем")))
            << w.LogText().toStdString();
    }

    // The next query runs as always.
    runner->SynEditor->setText(QStringLiteral("select 42 as N"));
    // After five stops, the runner still opens a query normally: one row and no box.
    QTest::keyClick(text, Qt::Key_F10);
    EXPECT_EQ(runner->DBGrid1->Model()->rowCount(), 1);
    EXPECT_EQ(w.BoxTexts(), QStringList());
}
