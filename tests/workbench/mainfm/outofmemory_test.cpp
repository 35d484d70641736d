// A menu item whose script exhausts the script host's memory budget: the
// error box says "out of memory", and the next menu item runs.
#include "data/loginstate.h"
#include "data/messagewindow.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "workbench/login/loginharness.h"
#include "workbench/loginscripts.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"

#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::LoginHarness;
using workbench::TScriptRunOutcome;

namespace {

TEST(WorkbenchMainWindow, MenuItemThatExhaustsMemoryFailsAndTheNextItemRuns) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    // The first item grows an array of rows until the host's lowered budget
    // refuses a row; the second one only writes a line.
    ASSERT_TRUE(h.world.AddScript(QStringLiteral("HELLO"),
                                  QStringLiteral("type TRow = array of integer;\nvar m: array of TRow; i: integer;\n"
                                                 "begin\n  SetArrayLength(m, 1000);\n"
                                                 "  for i := 0 to 999 do SetArrayLength(m[i], 100000);\nend.")));
    ASSERT_TRUE(h.world.AddScript(QStringLiteral("SECRET"),
                                  QStringLiteral("uses LOG; begin WriteLog('the next item ran'); end.")));
    data::TViewWindowFm log;
    host::TScriptDm scripts;
    scripts.Engine()->MaxMemory = qint64(32) << 20;
    // The logout at the harness's end must not reach this host once it is gone.
    struct HostHooksReset {
        ~HostHooksReset() { workbench::ScriptHostHooks() = workbench::TScriptHostHooks(); }
    } hooksReset;
    workbench::ScriptHostHooks().RunScriptByName = [&scripts](const QString& name, bool reportMissing) {
        switch (scripts.RunScriptByName(name, reportMissing)) {
        case host::TScriptDm::TRunResult::Succeeded: return TScriptRunOutcome::Succeeded;
        case host::TScriptDm::TRunResult::Failed: return TScriptRunOutcome::Failed;
        default: return TScriptRunOutcome::Missing;
        }
    };
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    ASSERT_EQ(data::AccessLevel(), 1);
    workbench::TMainFm* w = h.window.get();
    w->MainPages->setCurrentIndex(0);

    for (const char* item : {"Пункт", "Секрет"}) {
        const auto found =
            w->MenuTree->TreeView->findItems(QString::fromUtf8(item), Qt::MatchExactly | Qt::MatchRecursive);
        QTreeWidgetItem* leaf = found.isEmpty() ? nullptr : found.first();
        ASSERT_NE(leaf, nullptr) << item;
        w->MenuTree->TreeView->setCurrentItem(leaf);
        w->UpdateActions();
        ASSERT_TRUE(w->RunScriptMenuA->isEnabled()) << item;
        w->RunScriptMenuA->trigger();
    }
    const QStringList boxes = h.BoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Script Error: Error in MAIN(")) &&
                boxes[0].endsWith(QStringLiteral(") out of memory")))
        << boxes[0].toStdString();
    EXPECT_TRUE(log.Text().contains(QStringLiteral("the next item ran"))) << log.Text().toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
}

} // namespace
