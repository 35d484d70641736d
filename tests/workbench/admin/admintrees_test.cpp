// The menu, variable and ini-text windows: their own dialogs store what the
// administrator typed exactly (every value bound), an empty number stores
// the column's default, failures keep the dialog open, nothing is changed
// while a running script holds a transaction, ini texts open in the editor,
// and the COMMONFORM procedures open each window once.
#include "adminfixture.h"

#include "data/sqlobjectexec.h"
#include "data/transaction.h"
#include "data/windowlist.h"
#include "platform/widgets/numedit.h"
#include "script/host/lib_commonform.h"
#include "support/deadline.h"
#include "workbench/adminwindows.h"
#include "workbench/menutreefm.h"
#include "workbench/mxdbtree.h"
#include "workbench/mxvartreefm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/scripttools.h"
#include "workbench/tree/treenodes.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>

using namespace tamsel;
using test::findNode;
using test::WhileModal;
using workbench::NewTreeWindow;
using workbench::TMenuTreeEditFm;
using workbench::TMenuTreeFm;
using workbench::TMxDBTree;
using workbench::TMxTreeNode;

namespace {

// Collects the column-0 texts of the item's direct children in view order; a null item gives an
// empty list, because the loop condition checks the item before counting.
QStringList children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Each test starts on the same seeded tables: a menu with a root folder and two children, one
// variable folder with one variable, and one ini folder with one ini text.
class AdminTrees : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        // Under root 1, folder 2 "Docs" has sort order 1 and leaf 3 "Note" has sort order 2, so
        // Docs comes first before any change; the leaf also carries pictures 1 and 2 and script
        // name OLD.
        exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SORTORD, ICONIND, ICONINDS, NAMESCR) "
             "values (1, 0, 'Меню', 'МЕНЮ', 1, 'root', 1, -1, -1, null),"
             "(2, 1, 'Docs', 'DOCS', 1, 'documents', 1, -1, -1, null),"
             "(3, 1, 'Note', 'NOTE', 0, 'a note', 2, 1, 2, 'OLD')");
        exec("insert into MX_VAR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, VARVAL) values "
             "(1, 0, 'Переменные', 'ПЕРЕМЕННЫЕ', 1, null, null), (2, 1, 'COMPANY', 'COMPANY', 0, 'firm', 'x')");
        exec("insert into MX_INI (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, INIDATA, HL) values "
             "(1, 0, 'Ini', 'INI', 1, null, null, 0), (2, 1, 'SETTINGS', 'SETTINGS', 0, 'main', "
             "'[Main]\r\nKey=old\r\n', 2)");
        // The three id generators are set to 100, past every seeded id.
        exec("update MX_GEN set VAL = 100 where NAME in ('MX_MNUID', 'MX_VARID', 'MX_INIID')");
    }

    // The menu window with the root folder open and node id selected.
    TMenuTreeFm* menuWindowOn(int id) {
        // Node 1 is opened first so that the chosen child is in the view when it is made current.
        auto* w = NewTreeWindow<TMenuTreeFm>();
        w->show();
        findNode(w->Tree, 1)->setExpanded(true);
        w->Tree->TreeView->setCurrentItem(findNode(w->Tree, id));
        return w;
    }

    // Opens the item dialog, changes the sort order and saves: the save is
    // refused, so the dialog stays open (and is closed here).
    void SaveThatStaysOpen(TMenuTreeFm* w) {
        ASSERT_TRUE(WhileModal(
            [&] { w->SelectA->trigger(); },
            [&](QWidget* modal) {
                auto* d = qobject_cast<TMenuTreeEditFm*>(modal);
                ASSERT_NE(d, nullptr);
                // Sort order 8 is typed and F10 saves; the caller has arranged for the save to
                // fail, so the visibility check runs while the dialog is still up.
                d->PBNumEdit1->setText("8");
                QTest::keyClick(d, Qt::Key_F10);
                EXPECT_TRUE(d->isVisible());
            },
            true));
    }

    // Joins sort order, picture, selected picture and script name with '|', showing a null script
    // name as <null> so that it differs from an empty text; the seeded leaf gives "2|1|2|OLD".
    QString menuRow(int id) {
        return text(QStringLiteral("select SORTORD || '|' || ICONIND || '|' || ICONINDS || '|' || "
                                   "coalesce(NAMESCR, '<null>') from MX_MENU where ID = %1")
                        .arg(id));
    }
};

// Checks what the item dialog shows, then saves typed values and reads the stored row back.
TEST_F(AdminTrees, MenuItemDialogShowsAndStoresTheItemsValuesBound) {
    TMenuTreeFm* w = menuWindowOn(3);
    // What the dialog shows of the item.
    ASSERT_TRUE(WhileModal([&] { w->SelectA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<TMenuTreeEditFm*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Информация о пункте меню");
        EXPECT_EQ(d->Edit1->text(), "Note");
        EXPECT_TRUE(d->Edit1->isReadOnly());
        EXPECT_EQ(d->Edit2->text(), "a note");
        // PBNumEdit1 holds the sort order (2), PBNumEdit2 the picture (1), PBNumEdit3 the selected
        // picture (2) and Edit3 the script name, matching the seeded row.
        EXPECT_EQ(d->PBNumEdit1->text(), "2");
        EXPECT_EQ(d->PBNumEdit2->text(), "1");
        EXPECT_EQ(d->PBNumEdit3->text(), "2");
        EXPECT_EQ(d->Edit3->text(), "OLD");
        // Escape closes without saving, so the row must be unchanged afterwards.
        QTest::keyClick(d, Qt::Key_Escape);
    }));
    EXPECT_EQ(menuRow(3), "2|1|2|OLD");

    // Typed values go in as they are; an empty number is the column's
    // default, an empty script name an empty text. A folder is changed alike.
    struct Case {
        // Each case types four fields into one node's dialog and gives the row menuRow must read
        // afterwards.
        int id;
        const char *sort, *script, *picture, *selected, *stored;
    } cases[] = {
        {3, "5", "X'Y #DESCR", "", "4", "5|-1|4|X'Y #DESCR"},
        {3, "", "  ", "7", "", "0|7|-1|"},
        {2, "9", "", "3", "3", "9|3|3|"},
    };
    // The cases run in order on the same window: the first keeps a quote and "#DESCR" verbatim;
    // the second stores 0 for an empty sort order, -1 for an empty selected picture and an empty
    // text, not <null>, for a blank script name; the third changes folder 2.
    for (const Case& c : cases) {
        w->Tree->TreeView->setCurrentItem(findNode(w->Tree, c.id));
        ASSERT_TRUE(WhileModal([&] { w->SelectA->trigger(); }, [&](QWidget* modal) {
            auto* d = qobject_cast<TMenuTreeEditFm*>(modal);
            ASSERT_NE(d, nullptr);
            d->PBNumEdit1->setText(c.sort);
            d->Edit3->setText(c.script);
            d->PBNumEdit2->setText(c.picture);
            d->PBNumEdit3->setText(c.selected);
            QTest::keyClick(d, Qt::Key_F10);
        }));
        // The node id and script text are streamed so that a failure names its case.
        EXPECT_EQ(menuRow(c.id), c.stored) << c.id << " " << c.script;
    }
    // None of the three saves may have raised a message box.
    EXPECT_TRUE(ui.shown.empty()) << lastBox().toStdString();
    // The tree was read again: the folder's new sort order puts it last.
    EXPECT_EQ(children(findNode(w->Tree, 1)), (QStringList{"Note", "Docs"}));
}

// A trigger aborts every update of MX_MENU, so the save fails inside the database.
TEST_F(AdminTrees, AFailedSaveKeepsTheDialogOpenAndChangesNothing) {
    exec("create trigger NO_MENU_CHANGE before update on MX_MENU begin select raise(abort, 'menu is locked'); end");
    TMenuTreeFm* w = menuWindowOn(3);
    SaveThatStaysOpen(w);
    // The box text starts with the window's own message and, as the next check shows, carries the
    // database's reason.
    EXPECT_TRUE(lastBox().startsWith("Не удается изменить информацию о пункте меню \"Note \" : ")) << lastBox().toStdString();
    EXPECT_TRUE(lastBox().contains("menu is locked")) << lastBox().toStdString();
    EXPECT_EQ(menuRow(3), "2|1|2|OLD");
    // The failed save must leave no transaction open on connection 0.
    EXPECT_FALSE(data::DataMd().Connections[0].Connection->inTransaction());
}

// A script marked as running with an open transaction on connection 0 makes the window refuse its
// own writes.
TEST_F(AdminTrees, NothingChangesWhileARunningScriptHoldsATransaction) {
    // The script's own unfinished work.
    host::ScriptRunState = 1;
    data::StartTransaction(0);
    data::ExecSQL("insert into MX_LOG (ID, NAMESCR) values (77, 'RUNNING')", 0);

    TMenuTreeFm* w = menuWindowOn(3);
    SaveThatStaysOpen(w);
    EXPECT_TRUE(lastBox().startsWith("Выполняется скрипт, у которого открыта транзакция")) << lastBox().toStdString();
    // The tree's own changes are refused alike.
    ui.shown.clear();
    // Deleting the node is refused too, with exactly one box, and row 3 stays.
    EXPECT_FALSE(w->Tree->DeleteSelected());
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(text("select count(*) from MX_MENU where ID = 3"), "1");

    // Nothing committed the script's work: its rollback takes it back.
    data::RollbackTransaction(0);
    host::ScriptRunState = 0;
    // Rolling back removes the script's MX_LOG row, so nothing the window did committed it.
    EXPECT_EQ(text("select count(*) from MX_LOG"), "0");
    EXPECT_EQ(menuRow(3), "2|1|2|OLD");
}

// The value mixes quotes, "#ID" and SQL text; the stored VARVAL must equal it character for
// character.
TEST_F(AdminTrees, VariableValueIsStoredExactlyAsTyped) {
    auto* w = NewTreeWindow<workbench::TMxVarTreeFm>();
    w->show();
    EXPECT_EQ(w->windowTitle(), "Глобальные переменные");
    findNode(w->Tree, 1)->setExpanded(true);
    w->Tree->TreeView->setCurrentItem(findNode(w->Tree, 2));
    // The leading and trailing spaces are part of the value and must survive the save.
    const QString typed = " O'Brien \"#ID\" '; drop table MX_VAR; -- ";
    ASSERT_TRUE(WhileModal([&] { w->SelectA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TMxVarTreeEdFm*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Установка значения переменной");
        EXPECT_EQ(d->Edit1->text(), "COMPANY");
        EXPECT_EQ(d->Edit2->text(), "firm");
        EXPECT_EQ(d->Edit3->text(), "x");
        d->Edit3->setText(typed);
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(text("select VARVAL from MX_VAR where ID = 2"), typed);
    EXPECT_TRUE(ui.shown.empty()) << lastBox().toStdString();
}

// The script tools are installed for the whole test and removed at its end.
TEST_F(AdminTrees, IniTextOpensInTheEditorAndAScriptReadsWhatWasSaved) {
    workbench::InstallScriptTools();
    auto* w = NewTreeWindow<workbench::TMxIniTreeFm>();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    EXPECT_EQ(w->windowTitle(), "INI-файлы базы данных");
    // Enter on the folder opens and closes it.
    TMxTreeNode* folder = findNode(w->Tree, 1);
    w->Tree->TreeView->setCurrentItem(folder);
    w->Tree->TreeView->setFocus();
    // Enter toggles the folder, so the check compares with the state it had before, whichever that
    // was.
    const bool open = folder->isExpanded();
    QTest::keyClick(w->Tree->TreeView, Qt::Key_Return);
    EXPECT_NE(folder->isExpanded(), open);
    folder->setExpanded(true);

    // Enter on the leaf opens its text; a second Enter brings the same editor up.
    w->Tree->TreeView->setCurrentItem(findNode(w->Tree, 2));
    w->activateWindow();
    w->Tree->TreeView->setFocus();
    QTest::keyClick(w->Tree->TreeView, Qt::Key_Return);
    // The leaf's text opens in an editor window found by the name "SETTINGS_Fm_INI".
    auto* editor = qobject_cast<workbench::TScriptEditorFm*>(data::FindWindowByName("SETTINGS_Fm_INI"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditedTextKind(), 2);
    EXPECT_TRUE(editor->SynEditor->text().contains("Key=old"));
    w->activateWindow();
    w->Tree->TreeView->setFocus();
    QTest::keyClick(w->Tree->TreeView, Qt::Key_Return);
    // A second Enter must raise the same editor, not a second window of that name.
    int editors = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        editors += top->objectName() == "SETTINGS_Fm_INI";
    EXPECT_EQ(editors, 1);

    // The saved text contains both kinds of quotes, which the script must read back unchanged.
    editor->SynEditor->setText("[Main]\r\nKey=new 'quoted' \"value\"\r\n");
    ASSERT_TRUE(editor->SaveText());
    // The script reads Key from section Main of the stored ini text and prints it through
    // WriteLog.
    run("uses INIFILES, LOG;\nvar h: integer;\nbegin\n  h := IniCreate('S', 'SETTINGS', True, False);\n"
        "  WriteLog(IniReadString(h, 'Main', 'Key', '?'));\n  IniFree(h);\nend.");
    EXPECT_EQ(output(), QStringList{"new 'quoted' \"value\""});
    workbench::UninstallScriptTools();
}

TEST_F(AdminTrees, CommonFormProceduresOpenEachAdministrationWindowOnce) {
    workbench::InstallAdminWindows();
    const QString script =
        "uses COMMONFORM;\nbegin\n  UserGroupShow;\n  MenuShowTree;\n  VarShowTree;\n  IniShowTree;\nend.";
    // The script runs twice; each procedure must reuse its window the second time, not open
    // another.
    run(script);
    run(script);
    EXPECT_TRUE(ui.shown.empty()) << lastBox().toStdString();
    const struct {
        const char *name, *title;
    } windows[] = {{"UserGroupFm", "Пользователи и группы пользователей"},
                   {"MenuTreeFm", "Меню программы (изменение)"},
                   {"MxVarTreeFm", "Глобальные переменные"},
                   {"MxIniTreeFm", "INI-файлы базы данных"}};
    // Each window must exist exactly once, be visible and carry its title.
    for (const auto& expected : windows) {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == expected.name) {
                ++count;
                EXPECT_TRUE(top->isVisible());
                EXPECT_EQ(top->windowTitle(), expected.title);
            }
        EXPECT_EQ(count, 1) << expected.name;
    }
    // The windows read their tables: the menu window's first node is the root folder.
    auto* menu = qobject_cast<TMenuTreeFm*>(data::FindWindowByName("MenuTreeFm"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Tree->TreeView->topLevelItem(0)->text(0), "Меню");
    workbench::UninstallAdminWindows();
    // After uninstalling, MenuShowTree no longer has a COMMONFORM handler.
    EXPECT_FALSE(host::HasCommonFormHandler("MenuShowTree"));
}

} // namespace
