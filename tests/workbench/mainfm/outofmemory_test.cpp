// Menu items that run out of memory: a script past the script host's memory
// budget, and a report preview under a limit of the address space. The
// error box says "out of memory", and the next menu item runs.
#include "data/loginstate.h"
#include "data/messagewindow.h"
#include "platform/widgets/reppreview.h"
#include "reports/reppreviewfm.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "support/addresslimit.h"
#include "workbench/login/loginharness.h"
#include "workbench/loginscripts.h"
#include "workbench/mainfm.h"
#include "workbench/memoryreserveupkeep.h"
#include "workbench/mxdbtree.h"
#include "workbench/reports/largeinvoice.h"
#include "workbench/workerthreads.h"

#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamsel;
using tamsel::test::LoginHarness;
using workbench::TScriptRunOutcome;

namespace {

// The menu's items run the stored scripts on this host, as the program's do.
struct MenuOnHost {
    explicit MenuOnHost(host::TScriptDm& scripts) {
        workbench::ScriptHostHooks().RunScriptByName = [&scripts](const QString& name, bool reportMissing) {
            switch (scripts.RunScriptByName(name, reportMissing)) {
            case host::TScriptDm::TRunResult::Succeeded: return TScriptRunOutcome::Succeeded;
            case host::TScriptDm::TRunResult::Failed: return TScriptRunOutcome::Failed;
            default: return TScriptRunOutcome::Missing;
            }
        };
    }
    // The logout at the harness's end must not reach this host once it is gone.
    ~MenuOnHost() { workbench::ScriptHostHooks() = workbench::TScriptHostHooks(); }
};

// Logs in as the administrator, whose menu holds "Пункт" (HELLO) and
// "Секрет" (SECRET).
void LogInAsAdministrator(LoginHarness& h) {
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    ASSERT_EQ(data::AccessLevel(), 1);
    h.window->MainPages->setCurrentIndex(0);
}

void RunMenuItem(workbench::TMainFm* w, const char* item) {
    const auto found = w->MenuTree->TreeView->findItems(QString::fromUtf8(item), Qt::MatchExactly | Qt::MatchRecursive);
    QTreeWidgetItem* leaf = found.isEmpty() ? nullptr : found.first();
    ASSERT_NE(leaf, nullptr) << item;
    w->MenuTree->TreeView->setCurrentItem(leaf);
    w->UpdateActions();
    ASSERT_TRUE(w->RunScriptMenuA->isEnabled()) << item;
    w->RunScriptMenuA->trigger();
}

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
    MenuOnHost menu(scripts);
    LogInAsAdministrator(h);

    for (const char* item : {"Пункт", "Секрет"})
        RunMenuItem(h.window.get(), item);
    const QStringList boxes = h.BoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Script Error: Error in MAIN(")) &&
                boxes[0].endsWith(QStringLiteral(") out of memory")))
        << boxes[0].toStdString();
    EXPECT_TRUE(log.Text().contains(QStringLiteral("the next item ran"))) << log.Text().toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
}

#ifndef TAMSEL_SANITIZED

// How a preview under a limit ended, as the exit status of its process.
enum TPreviewOutcome { kWhole = 0, kOther = 1, kRefused = 3 };

// The large invoice, previewed without a window of its own (non-modal).
QString LargePreview() {
    return QStringLiteral("uses SQLDATASET, REPORTS;\nvar h: integer;\nbegin\n") + test::LargeInvoiceRows() +
           QStringLiteral("  Open(h);\n  RepImportSQL(h);\n  RepPreview(RepFindByName('Счёт'), False);\nend.\n");
}

// True when the preview shows the whole invoice: the total of all 20,000
// rows, and a footer on every page counting them all. (Read in place: the
// memory left may not hold a copy of the texts.)
bool WholeInvoice(const report::TRepPreparedReport& pages, QString& what) {
    const int count = pages.PageCount();
    const QString lastFooter = QStringLiteral("Страница %1 из %1").arg(count);
    int totals = 0, footers = 0;
    bool last = false;
    for (const auto& page : pages.Pages)
        for (const auto& v : page->Objects) {
            if (v->Kind() != report::TRepViewKind::Memo)
                continue;
            const QString& text = static_cast<const report::TRepMemoView&>(*v).Text;
            totals += text.startsWith(QStringLiteral("Всего наименований 20000,"));
            footers += text.startsWith(QStringLiteral("Страница "));
            last = last || text == lastFooter;
        }
    const bool footersRight = footers == count && last;
    what = QStringLiteral("%1 pages, the total %2, the footers %3")
               .arg(count)
               .arg(totals == 1 ? QStringLiteral("shown") : QStringLiteral("missing"),
                    footersRight ? QStringLiteral("counting them") : QStringLiteral("wrong"));
    return count > 1 && totals == 1 && footersRight;
}

// Run in a process of its own, which the limit does not outlive: the
// program's memory reserve and worker threads set up as the program sets
// them, the address space limited to what is mapped now and `more` bytes,
// the preview's item, the preview closed as a user would close it, and then
// the next item. Ends with the outcome's status, having said what it saw on
// standard error.
[[noreturn]] void PreviewUnderALimit(LoginHarness& h, data::TViewWindowFm& log, qint64 more) {
    alarm(120); // a hang ends the process and fails the test
    LogInAsAdministrator(h);
    workbench::SetUpMemoryReserve();
    workbench::RestoreMemoryReserveWhenIdle();
    if (!test::LeaveAddressSpace(more)) {
        std::fputs("the address space cannot be limited\n", stderr);
        _exit(kOther);
    }
    workbench::SetUpWorkerThreads();
    RunMenuItem(h.window.get(), "Пункт");
    QCoreApplication::processEvents(); // the preview painted

    QList<reports::TRepPreviewFm*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fm = qobject_cast<reports::TRepPreviewFm*>(w); fm && fm->isVisible())
            shown << fm;
    const QStringList boxes = h.BoxTexts();
    QString preview = QStringLiteral("no preview");
    const bool whole = shown.size() == 1 && shown[0]->frPreview1->Report() &&
                       WholeInvoice(*shown[0]->frPreview1->Report(), preview) && boxes.isEmpty();
    const bool refused = shown.isEmpty() && boxes.size() == 1 &&
                         boxes[0].startsWith(QStringLiteral("Script Error: ")) &&
                         boxes[0].endsWith(QStringLiteral(" out of memory"));
    for (reports::TRepPreviewFm* fm : shown)
        fm->ExitA->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    RunMenuItem(h.window.get(), "Секрет");
    QCoreApplication::processEvents();
    const bool nextRan = log.Text().contains(QStringLiteral("the next item ran")) && h.BoxTexts() == boxes;
    const QString said = QStringLiteral("%1; boxes: %2; the next item %3\n")
                             .arg(preview, h.BoxTexts().isEmpty() ? QStringLiteral("none") : h.BoxTexts().join(" | "),
                                  nextRan ? QStringLiteral("ran") : QStringLiteral("did not run"));
    std::fputs(said.toUtf8().constData(), stderr);
    std::fflush(stderr);
    _exit(!nextRan ? kOther : whole ? kWhole : refused ? kRefused : kOther);
}

// A large report previewed under a limit of the address space, from limits
// under which memory runs out as the rows are read or the pages are made
// to ones under which it previews whole: each time the preview is whole or
// its item fails with the "out of memory" box, and the next item runs. The
// limits step through what the preview takes, so that the memory runs out
// at another place each time (a Qt hash's insertion among them, which
// cannot report a failure).
TEST(WorkbenchMainWindow, ALargePreviewUnderAnAddressLimitIsWholeOrFailsWithABox) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    ASSERT_TRUE(test::AddInvoiceTemplate(h.world)) << h.world.error.toStdString();
    ASSERT_TRUE(h.world.AddScript(QStringLiteral("HELLO"), LargePreview()));
    ASSERT_TRUE(h.world.AddScript(QStringLiteral("SECRET"),
                                  QStringLiteral("uses LOG; begin WriteLog('the next item ran'); end.")));
    data::TViewWindowFm log;
    host::TScriptDm scripts;
    MenuOnHost menu(scripts);

    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr qint64 kStep = qint64(3) << 20;
    int whole = 0, refused = 0, wholeInARow = 0;
    for (qint64 more = kStep; more <= qint64(192) << 20 && wholeInARow < 2; more += kStep) {
        SCOPED_TRACE(testing::Message() << (more >> 20) << " MB left");
        int status = -1;
        EXPECT_EXIT(PreviewUnderALimit(h, log, more),
                    [&status](int s) {
                        status = s;
                        return WIFEXITED(s) && (WEXITSTATUS(s) == kWhole || WEXITSTATUS(s) == kRefused);
                    },
                    "");
        const bool isWhole = WIFEXITED(status) && WEXITSTATUS(status) == kWhole;
        refused += WIFEXITED(status) && WEXITSTATUS(status) == kRefused;
        whole += isWhole;
        wholeInARow = isWhole ? wholeInARow + 1 : 0;
    }
    GTEST_FLAG_SET(death_test_style, style);
    // The limits reached from memory running out to a whole preview.
    EXPECT_GT(refused, 0);
    EXPECT_GT(whole, 0);
}

#endif

} // namespace
