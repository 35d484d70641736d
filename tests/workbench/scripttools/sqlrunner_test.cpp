// The SQL runner on a demo-style database: numbered windows with their own
// settings sections, the row limit, statements inside a transaction, the
// history, the script string literal both ways, connections that are gone,
// database errors, and the ways to open one.
#include "scripttoolsfixture.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "platform/dataset/dataset.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/datasetgrid.h"
#include "platform/widgets/numedit.h"
#include "workbench/mainfm.h"
#include "workbench/sqlviewfm.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TopLevelNamed;
using workbench::TSQLViewFm;

namespace {

// A world with table T of 250 rows.
bool StartRunnerWorld(ScriptToolsWorld& w) {
    // Start({}) adds no scripts. The recursive CTE counts x from 1 to 250, so T gets IDs 1..250
    // named 'name 1'..'name 250', which is more rows than the runner's default limit of 100.
    return w.Start({}) && w.Exec("create table T (ID integer, NAME varchar(20))") &&
           w.Exec("insert into T with recursive c(x) as (select 1 union all select x + 1 from c where x < 250) "
                  "select x, 'name ' || x from c");
}

// Sets the text, runs the Open command and returns the number of rows the grid then shows; the
// row-limit and error checks compare against this number.
int Open(TSQLViewFm& runner, const QString& sql) {
    runner.SynEditor->setText(sql);
    runner.OpenSQLA->trigger();
    return runner.DBGrid1->Model()->rowCount();
}

} // namespace

TEST(SQLRunner, NumberedWindowsWithTheirOwnSettingsSections) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartRunnerWorld(w)) << w.harness.world.error.toStdString();
    // Each call opens a new runner numbered by a shared counter. Two calls give 1 and 2, in both
    // the title and the object name, and the object name is also the runner's settings section.
    TSQLViewFm* first = workbench::OpenSQLRunner();
    TSQLViewFm* second = workbench::OpenSQLRunner();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("SQL Runner 1"));
    EXPECT_EQ(first->objectName(), QStringLiteral("SQLViewFm_1"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("SQL Runner 2"));
    EXPECT_EQ(second->objectName(), QStringLiteral("SQLViewFm_2"));
    EXPECT_TRUE(first->isVisible());
    // The runner opened last comes first in the window list.
    EXPECT_EQ(w.harness.windowList->List()->item(0)->text(), QStringLiteral("SQL Runner 2"));
    // Connection 0 is selected; the list holds every named connection.
    EXPECT_EQ(first->ConnectCb->currentText(), QStringLiteral("DEFAULT=DBX"));
    EXPECT_EQ(first->SelectedConnection(), 0);
    // The row limit starts at 100.
    EXPECT_EQ(first->PBNumEdit1->text(), QStringLiteral("100"));

    // Each runner keeps its placement and editor height under its own name.
    first->Splitter1->setSizes({150, 300});
    // The height is read before deletion because each runner writes its settings as it is deleted,
    // into its own section, under keys that end with the screen-size suffix.
    const int height = first->Panel3->height();
    delete first;
    delete second;
    ini::IniFile local(w.harness.world.localIni());
    const QString suffix = data::ScreenSizeSuffix();
    // The editor height is stored under SynEditor plus the suffix, and the placement under the
    // bare suffix.
    EXPECT_EQ(local.readString(QStringLiteral("SQLViewFm_1"), QStringLiteral("SynEditor") + suffix), QString::number(height));
    EXPECT_FALSE(local.readString(QStringLiteral("SQLViewFm_1"), suffix).isEmpty());
    EXPECT_FALSE(local.readString(QStringLiteral("SQLViewFm_2"), QStringLiteral("SynEditor") + suffix).isEmpty());

    // The counter never goes back while the program runs...
    TSQLViewFm* third = workbench::OpenSQLRunner();
    EXPECT_EQ(third->objectName(), QStringLiteral("SQLViewFm_3"));
    // ...and starts again with the settings: runner 1 finds its editor height.
    data::SQLRunnerCounter() = 0;
    TSQLViewFm* again = workbench::OpenSQLRunner();
    EXPECT_EQ(again->objectName(), QStringLiteral("SQLViewFm_1"));
    EXPECT_EQ(again->Panel3->height(), height);
}

TEST(SQLRunner, RowLimitTransactionsAndClosingTheCopy) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartRunnerWorld(w)) << w.harness.world.error.toStdString();
    TSQLViewFm* runner = workbench::OpenSQLRunner();
    // With the default limit of 100, only 100 of the 250 rows are fetched; the status shows the
    // current row / the rows fetched.
    EXPECT_EQ(Open(*runner, "select * from T order by ID"), 100);
    EXPECT_EQ(runner->StatusText(), QStringLiteral("1 / 100"));
    EXPECT_EQ(runner->DBGrid1->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NAME");
    // A limit of 0 fetches no rows but still gives both columns; a limit of -1 lifts the limit, so
    // all 250 rows come.
    runner->PBNumEdit1->setText(QStringLiteral("0"));
    EXPECT_EQ(Open(*runner, "select * from T order by ID"), 0);
    EXPECT_EQ(runner->DBGrid1->Model()->columnCount(), 2);
    runner->PBNumEdit1->setText(QStringLiteral("-1"));
    EXPECT_EQ(Open(*runner, "select * from T order by ID"), 250);
    // The handle names the fetched copy, and -1 means no copy is held.
    const int copy = runner->ResultHandle();
    EXPECT_GE(copy, 0);

    // A statement inside a transaction, then rolled back: the row is gone.
    runner->StartTransactionDBA->trigger();
    runner->SynEditor->setText(QStringLiteral("insert into T (ID, NAME) values (1000, 'новая')"));
    runner->ExecuteSQLA->trigger();
    EXPECT_EQ(runner->DBGrid1->Model()->rowCount(), 0); // executing closes the shown copy
    EXPECT_EQ(Open(*runner, "select NAME from T where ID = 1000"), 1);
    EXPECT_EQ(runner->DBGrid1->Model()->index(0, 0).data().toString(), QStringLiteral("новая"));
    EXPECT_NE(runner->ResultHandle(), -1);
    runner->RollbackDBA->trigger();
    EXPECT_EQ(Open(*runner, "select NAME from T where ID = 1000"), 0);
    EXPECT_EQ(w.Query("select count(*) from T"), "250");
    // No box appeared during the transaction, the execute or the rollback.
    EXPECT_TRUE(w.BoxTexts().isEmpty()) << w.BoxTexts().join('|').toStdString();

    // Closing the query empties the grid; title sorting works on the copy.
    Open(*runner, "select * from T where ID <= 3");
    // After two clicks on the ID title, ID 3 of 1..3 comes first, so the order is descending; the
    // title shows the sort mark and sort position 1.
    runner->DBGrid1->titleClicked(0);
    runner->DBGrid1->titleClicked(0);
    EXPECT_EQ(runner->DBGrid1->Model()->index(0, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(runner->DBGrid1->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), " ^ 1 ID");
    // Closing empties the grid and sets the status to 0 / 0.
    runner->CloseSQLA->trigger();
    EXPECT_EQ(runner->DBGrid1->Model()->rowCount(), 0);
    EXPECT_EQ(runner->StatusText(), QStringLiteral("0 / 0"));
}

TEST(SQLRunner, MissingConnectionsAndDatabaseErrorsAreShownAndNothingRuns) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartRunnerWorld(w)) << w.harness.world.error.toStdString();
    TSQLViewFm* runner = workbench::OpenSQLRunner();
    // A name that matches no connection, so SelectedConnection returns -1 for it.
    runner->ConnectCb->addItem(QStringLiteral("NOPE=DBX"));
    runner->ConnectCb->setCurrentIndex(runner->ConnectCb->count() - 1);
    EXPECT_EQ(runner->SelectedConnection(), -1);
    runner->SynEditor->setText(QStringLiteral("delete from T"));
    // Execute and Open each show the same box and run nothing, so the delete never happened and T
    // still has 250 rows.
    runner->ExecuteSQLA->trigger();
    runner->OpenSQLA->trigger();
    EXPECT_EQ(w.BoxTexts(), (QStringList{"Соединение с базой данных не найдено: NOPE",
                                         "Соединение с базой данных не найдено: NOPE"}));
    EXPECT_EQ(w.Query("select count(*) from T"), "250");
    runner->StartTransactionDBA->trigger(); // nothing for an unknown name
    // Still only the two boxes: starting a transaction shows nothing either.
    EXPECT_EQ(w.BoxTexts().size(), 2);

    // Back on DEFAULT: a database error is shown with its cause.
    runner->RefreshConnectionListA->trigger();
    EXPECT_EQ(runner->ConnectCb->findText(QStringLiteral("NOPE=DBX")), -1);
    runner->ConnectCb->setCurrentIndex(runner->ConnectCb->findText(QStringLiteral("DEFAULT=DBX")));
    w.harness.boxes.shown.clear();
    // A database error gives one box that names the missing table, and no result copy is kept.
    Open(*runner, "select * from NOSUCHTABLE");
    ASSERT_EQ(w.BoxTexts().size(), 1);
    EXPECT_TRUE(w.BoxTexts().at(0).contains(QStringLiteral("NOSUCHTABLE"))) << w.BoxTexts().at(0).toStdString();
    EXPECT_EQ(runner->ResultHandle(), -1);
}

TEST(SQLRunner, HistoryKeepsTwentyStatements) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartRunnerWorld(w)) << w.harness.world.error.toStdString();
    TSQLViewFm* runner = workbench::OpenSQLRunner();
    EXPECT_FALSE(runner->PrevSQLA->isEnabled());
    // Each F2 puts the editor's text in the history, so 'select 1' to 'select 21' are added in
    // order.
    for (int i = 1; i <= 21; ++i) {
        runner->SynEditor->setText(QStringLiteral("select %1").arg(i));
        tamsel::test::PressKey(runner->SynEditor, Qt::Key_F2);
    }
    // The 21st statement drops the oldest.
    ASSERT_EQ(runner->History().size(), TSQLViewFm::MaxHistory);
    // With a limit of 20, 'select 1' has been dropped. The position is on the last entry, index
    // 19, so Next is disabled.
    EXPECT_EQ(runner->History().first(), QStringLiteral("select 2"));
    EXPECT_EQ(runner->History().last(), QStringLiteral("select 21"));
    EXPECT_EQ(runner->HistoryPosition(), 19);
    EXPECT_FALSE(runner->NextSQLA->isEnabled());
    EXPECT_TRUE(runner->PrevSQLA->isEnabled());
    // Prev moves back one entry and loads it into the editor: index 18, 'select 20'.
    runner->PrevSQLA->trigger();
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral("select 20"));
    EXPECT_EQ(runner->HistoryPosition(), 18);
    EXPECT_TRUE(runner->NextSQLA->isEnabled());
    // Thirty Prev presses are more than the 18 steps left; the position stops at 0 and does not
    // wrap.
    for (int i = 0; i < 30; ++i)
        runner->PrevSQLA->trigger();
    EXPECT_EQ(runner->HistoryPosition(), 0);
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral("select 2"));
    runner->NextSQLA->trigger();
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral("select 3"));
    EXPECT_EQ(runner->HistoryPosition(), 1);
}

TEST(SQLRunner, ScriptStringLiteralBothWays) {
    using Lines = QStringList;
    // TextLines splits on \n or \r\n and drops the empty line after a final break, but keeps an
    // empty line in the middle; an empty text gives no lines.
    EXPECT_EQ(TSQLViewFm::TextLines("a\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(TSQLViewFm::TextLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(TSQLViewFm::TextLines(""), Lines{});
    // ToScriptString quotes each line with a space inside each end, doubles single quotes, and
    // joins the lines with '+' and a newline.
    EXPECT_EQ(TSQLViewFm::ToScriptString({"select *", "where NAME='ж'"}),
              QStringLiteral("' select * '+\n' where NAME=''ж'' '"));
    EXPECT_EQ(TSQLViewFm::ToScriptString({"select 1"}), QStringLiteral("' select 1 '"));
    // Back: each line gains a space at each end.
    const Lines literal = TSQLViewFm::TextLines(TSQLViewFm::ToScriptString({"select *", "where NAME='ж'"}));
    EXPECT_TRUE(TSQLViewFm::LooksLikeScriptString(literal));
    // Converting back keeps the spaces added on the way in, so a round trip pads each line by one
    // space at each end.
    EXPECT_EQ(TSQLViewFm::FromScriptString(literal), (Lines{" select * ", " where NAME='ж' "}));
    struct Case {
        Lines lines;
        bool literal;
    };
    // A literal needs every non-blank line quoted, and every such line except the last must end in
    // '+', with spaces allowed before the '+'.
    const Case cases[] = {
        {{"'a'+", "  ", "'b'"}, true},    // blank lines do not count
        {{"'a' +", "'b'"}, true},
        {{"'a'", "'b'"}, false},          // a "+" missing between lines
        {{"'a'+", "'b'+"}, false},        // the last one has none
        {{"select 1"}, false},
        {{"'a"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSQLViewFm::LooksLikeScriptString(c.lines), c.literal) << c.lines.join('|').toStdString();

    // In the window: a text that is no literal asks first.
    ScriptToolsWorld w;
    ASSERT_TRUE(StartRunnerWorld(w)) << w.harness.world.error.toStdString();
    TSQLViewFm* runner = workbench::OpenSQLRunner();
    runner->SynEditor->setText(QStringLiteral("select 1"));
    // The question is answered No, so the text stays as it was, and the box text is checked word
    // for word.
    w.harness.boxes.answers = {data::mrNo};
    runner->ConvertFromScriptA->trigger();
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral("select 1"));
    EXPECT_EQ(w.BoxTexts(), QStringList{QStringLiteral("Строка SQL не похожа на строку скрипта.\n\r"
                                                       "Вы уверены, что хотите ее преобразовать?")});
    // Converting to a literal asks nothing; converting that literal back raises no box either, so
    // the whole sequence shows one box.
    runner->ConvertToScriptA->trigger();
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral("' select 1 '"));
    runner->ConvertFromScriptA->trigger();
    EXPECT_EQ(runner->SynEditor->text(), QStringLiteral(" select 1 "));
    EXPECT_EQ(w.BoxTexts().size(), 1);
}

TEST(SQLRunner, OpenedFromTheMainWindowAndFromScripts) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartRunnerWorld(w)) << w.harness.world.error.toStdString();
    workbench::TMainFm* main = w.harness.window.get();
    main->UpdateActions();
    ASSERT_TRUE(main->ShowNewSQLRunnerA->isEnabled());
    // The main window's actions open a runner and the script search, and their windows are found
    // by object name.
    main->ShowNewSQLRunnerA->trigger();
    EXPECT_NE(TopLevelNamed(QStringLiteral("SQLViewFm_1")), nullptr);
    ASSERT_TRUE(main->ShowFindScriptA->isEnabled());
    main->ShowFindScriptA->trigger();
    EXPECT_NE(TopLevelNamed(QStringLiteral("FindScriptFm")), nullptr);

    // A script calling SQLRunnerShow opens one more runner; the shared counter gives it number 2.
    w.host->Engine()->LoadSource(QStringLiteral("uses COMMONFORM;\nbegin\n  SQLRunnerShow;\nend."));
    w.host->RunLoadedScript();
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("Скрипт закончил работу без ошибок"))) << w.LogText().toStdString();
    auto* runner = qobject_cast<TSQLViewFm*>(TopLevelNamed(QStringLiteral("SQLViewFm_2")));
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(runner->isVisible());
}
