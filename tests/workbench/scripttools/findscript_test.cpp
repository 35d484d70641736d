// The script search window on a demo-style database: prefixes and contents
// with and without case, typed quotes and wildcards, stopping a running
// search with Ctrl+F, Enter opening the editor, sorting kept across searches.
#include "scripttoolsfixture.h"

#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/findscriptfm.h"
#include "workbench/scripteditorfm.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TopLevelNamed;
using workbench::TFindScriptFm;

namespace {

// Reads the NAME column of every grid row in the grid's own row order, so the results also check
// the current sorting.
QStringList Names(TFindScriptFm& w) {
    QStringList names;
    const widgets::TDataSetModel* m = w.DBGrid1->Model();
    const int column = m->ColumnOfField(QStringLiteral("NAME"));
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, column).data().toString();
    return names;
}

// The grid is read right after FindA is triggered, so this relies on the search finishing inside
// trigger().
QStringList Search(TFindScriptFm& w, const QString& name, const QString& descr, const QString& contains,
                   bool caseSensitive = false) {
    w.Edit1->setText(name);
    w.Edit2->setText(descr);
    w.Edit3->setText(contains);
    w.cbSearchCaseSensitive->setChecked(caseSensitive);
    w.FindA->trigger();
    return Names(w);
}

// The names cover mixed case, a quote, an underscore next to a plain letter, and Cyrillic text.
bool StartWorld(ScriptToolsWorld& w) {
    if (!w.Start({{"ALPHA", "begin WriteLog('один'); end."},
                  {"alpine", "BEGIN end."},
                  {"Beta", "Begin end."},
                  {"O'REILLY", "begin end."},
                  {"A_B", "begin end."},
                  {"AXB", "begin end."},
                  {"ПРИМЕР", "begin // Привет\nend."}}))
        return false;
    // The two descriptions differ only in case, and AFOLDER is a folder row (ISFOLDER=1) that no
    // search below lists.
    return w.Exec("update MX_SCR set DESCR='Первый' where NAME='ALPHA'") &&
           w.Exec("update MX_SCR set DESCR='первый' where NAME='alpine'") &&
           w.Exec("insert into MX_SCR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) "
                  "values (100, 0, 'AFOLDER', 'AFOLDER', 1, 'Папка')");
}

} // namespace

TEST(FindScript, PrefixesAndContentsWithAndWithoutCase) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartWorld(w)) << w.harness.world.error.toStdString();
    TFindScriptFm* window = workbench::ShowFindScriptWindow();
    ASSERT_EQ(window->objectName(), QStringLiteral("FindScriptFm"));
    // A second call returns the same window instead of opening another.
    EXPECT_EQ(workbench::ShowFindScriptWindow(), window); // one window
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Поиск скриптов"));
    EXPECT_EQ(window->DBGrid1->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Код");

    // Nothing typed: every script but the folder, by NAMEUP.
    const QStringList all = {"ALPHA", "alpine", "AXB", "A_B", "Beta", "O'REILLY", "ПРИМЕР"};
    // The expected order puts A_B after AXB, as '_' (0x5F) is above 'X' (0x58), and the Cyrillic
    // name last.
    EXPECT_EQ(Search(*window, "", "", ""), all);
    EXPECT_EQ(window->StatusText(), QStringLiteral("1 / 7"));
    struct Case {
        const char* name;
        const char* descr;
        const char* contains;
        bool caseSensitive;
        QStringList found;
    };
    // Fields holding only spaces act as empty; "Перв" finds only ALPHA, whose description differs
    // from alpine's just in case; "BEGIN" matches every script without case but only alpine with
    // it; "x'" and "%" find nothing because the quote and '%' are taken literally.
    const Case cases[] = {
        {"al", "", "", false, {"ALPHA", "alpine"}},      // the name prefix in any case
        {"  ", "", "", false, all},
        {"", "Перв", "", false, {"ALPHA"}},               // the description as typed
        {"", "", "BEGIN", false, all},
        {"", "", "BEGIN", true, {"alpine"}},
        {"", "", "привет", false, {"ПРИМЕР"}},            // Cyrillic without case
        {"", "", "   ", false, all},
        {"o'r", "", "", false, {"O'REILLY"}},             // a quote is a character like any other
        {"x'", "", "", false, {}},
        {"a_", "", "", false, {"A_B"}},                   // "_" and "%" match themselves
        {"%", "", "", false, {}},
        {"al", "", "один", false, {"ALPHA"}},
    };
    // The last case needs the name prefix and the contents to match together: "al" alone finds two
    // scripts, and "один" keeps only ALPHA.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.descr + "|" + c.contains);
        EXPECT_EQ(Search(*window, QString::fromUtf8(c.name), QString::fromUtf8(c.descr), QString::fromUtf8(c.contains),
                         c.caseSensitive),
                  c.found);
    }
    // No box may be shown by any of these searches.
    EXPECT_TRUE(w.BoxTexts().isEmpty()) << w.BoxTexts().join('|').toStdString();
    EXPECT_FALSE(window->Searching());
    // Panel2 shows the searching text only while a search runs, so it is empty here.
    EXPECT_TRUE(window->Panel2->text().isEmpty());
}

TEST(FindScript, CtrlFStopsARunningSearchAndTheHitsSoFarStay) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({})) << w.harness.world.error.toStdString();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(w.harness.world.AddScript(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), "begin end."));
    TFindScriptFm* window = workbench::ShowFindScriptWindow();
    // The key arrives while the search processes messages between rows,
    // once a few hits are listed.
    bool duringSearch = false;
    QString panel;
    // Reschedules itself with a zero-delay timer until at least three records are listed, so it
    // runs from the events the search processes between rows.
    std::function<void()> poke = [&] {
        if (window->Result().recordCount() < 3) {
            QTimer::singleShot(0, window, poke);
            return;
        }
        duringSearch = window->Searching();
        panel = window->Panel2->text();
        // FindA stays disabled while a search runs, so Ctrl+F there can only stop it.
        EXPECT_FALSE(window->FindA->isEnabled());
        PressKey(window->DBGrid1, Qt::CTRL | Qt::Key_F);
    };
    QTimer::singleShot(0, window, poke);
    window->FindA->trigger();
    EXPECT_TRUE(duringSearch);
    EXPECT_EQ(panel, QStringLiteral("Идет поиск..."));
    // Between 3 and 39 rows means the search was cut short and the hits found so far stayed in the
    // grid.
    const int found = window->DBGrid1->Model()->rowCount();
    EXPECT_GE(found, 3);
    EXPECT_LT(found, 40);
    EXPECT_FALSE(window->Searching());
    // Action states are refreshed by hand here before they are checked.
    window->UpdateActions();
    EXPECT_TRUE(window->FindA->isEnabled());
    EXPECT_FALSE(window->StopFindA->isEnabled());
    // Ctrl+F now starts a full search again.
    PressKey(window->DBGrid1, Qt::CTRL | Qt::Key_F);
    // All forty rows show that this Ctrl+F ran a full search rather than stopping one.
    EXPECT_EQ(window->DBGrid1->Model()->rowCount(), 40);
}

TEST(FindScript, EnterOpensTheEditorAndSortingSurvivesANewSearch) {
    ScriptToolsWorld w;
    ASSERT_TRUE(StartWorld(w)) << w.harness.world.error.toStdString();
    TFindScriptFm* window = workbench::ShowFindScriptWindow();
    Search(*window, "", "", "");

    // A title click sorts by the name, descending on the second click.
    window->DBGrid1->titleClicked(1);
    // Clicking the same title twice turns the name sort descending, so the Cyrillic name comes
    // first.
    window->DBGrid1->titleClicked(1);
    EXPECT_EQ(Names(*window).first(), QStringLiteral("ПРИМЕР"));
    // The title carries the direction and the sort position in front of the caption.
    EXPECT_EQ(window->DBGrid1->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), " ^ 1 Имя");
    // The new search's hits come back in the same descending order by name.
    EXPECT_EQ(Search(*window, "a", "", ""), (QStringList{"AXB", "alpine", "ALPHA", "A_B"}));

    // Type-ahead in the name column, then Enter on the grid.
    window->DBGrid1->setFocus();
    // The current cell is in the name column, which is the column type-ahead searches.
    window->DBGrid1->setCurrentIndex(window->DBGrid1->Model()->index(0, 1));
    // The window is made active so the typed keys reach the grid.
    QApplication::setActiveWindow(window);
    QTest::keyClicks(window->DBGrid1, "alp");
    EXPECT_EQ(window->Panel1->text(), QStringLiteral("alp"));
    // In the descending order alpine comes before ALPHA, so "alp" lands on alpine.
    EXPECT_EQ(window->Result().fieldByName("NAME").asString(), QStringLiteral("alpine"));
    window->UpdateActions();
    ASSERT_TRUE(window->ShowScriptA->isEnabled());
    QTest::keyClick(window->DBGrid1, Qt::Key_Return);
    // The editor's window is named after its script with "_Fm" appended.
    auto* editor = qobject_cast<workbench::TScriptEditorFm*>(TopLevelNamed(QStringLiteral("alpine_Fm")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->SynEditor->text(), QStringLiteral("BEGIN end."));
    EXPECT_EQ(editor->Descr(), QStringLiteral("первый"));

    // Esc hides the window with its results.
    PressKey(window->DBGrid1, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(workbench::ShowFindScriptWindow(), window);
    // Showing the window again keeps the four hits of the last search.
    EXPECT_EQ(window->DBGrid1->Model()->rowCount(), 4);
}
