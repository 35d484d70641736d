// The administrator's script tree reads the tree's columns only: the texts
// of the stored scripts stay in the database until the editor, a run or the
// search reads the one it needs.
#include "scripttoolsfixture.h"

#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "support/deadline.h"
#include "workbench/findscriptfm.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/scripteditorfm.h"
#include "workbench/tree/treenodes.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::NodeNamed;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;

namespace {

TEST(ScriptTree, TheLoginReadsNoTextAndEachUseReadsItsOwn) {
    const QString hello = QStringLiteral("uses LOG;\nbegin\n  WriteLog('из дерева');\nend.");
    // A text far longer than the rest, so that a copy of it would show.
    const QString large = QStringLiteral("begin\n") + QStringLiteral("  { строка комментария }\n").repeated(20000) +
                          QStringLiteral("end.");
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"HELLO", hello}, {"LARGE", large}})) << w.harness.world.error.toStdString();
    workbench::TMainFm* main = w.harness.window.get();
    workbench::TMxDBTree* tree = main->ScriptTree;
    ASSERT_TRUE(tree->Loaded);

    // The tree's rows hold the tree's columns, no text.
    QStringList columns = tree->Cache.fieldNames();
    for (QString& c : columns)
        c = c.toUpper();
    EXPECT_EQ(columns, (QStringList{"ID", "IDPARENT", "NAME", "NAMEUP", "ISFOLDER", "DESCR"}));
    EXPECT_EQ(tree->Cache.findField(QStringLiteral("SCRDATA")), nullptr);

    // What the tree shows and tells about a node is all there.
    QTreeWidgetItem* node = NodeNamed(tree, QStringLiteral("LARGE"));
    ASSERT_NE(node, nullptr);
    tree->TreeView->setCurrentItem(node);
    EXPECT_EQ(tree->GetFieldValue(QStringLiteral("NAME")).toString(), "LARGE");
    EXPECT_EQ(tree->GetDescrText(), "LARGE");
    EXPECT_EQ(tree->GetFieldValue(QStringLiteral("ISFOLDER")).toInt(), 0);

    // A drag into a folder moves the row, whose text stays as it is.
    ASSERT_TRUE(w.Exec("insert into MX_SCR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) "
                       "values (100, 0, 'ПАПКА', 'ПАПКА', 1, 'папка')"));
    tree->RefreshTree();
    QTreeWidgetItem* folder = NodeNamed(tree, QStringLiteral("ПАПКА"));
    ASSERT_NE(folder, nullptr);
    tree->TreeView->setCurrentItem(NodeNamed(tree, QStringLiteral("LARGE")));
    const QPoint onFolder = tree->TreeView->visualItemRect(folder).center();
    tree->MoveNode(onFolder.x(), onFolder.y());
    EXPECT_EQ(w.Query("select IDPARENT from MX_SCR where NAME='LARGE'"), "100");
    EXPECT_EQ(w.Query("select SCRDATA from MX_SCR where NAME='LARGE'"), large);
    node = NodeNamed(tree, QStringLiteral("LARGE"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), folder);
    EXPECT_EQ(tree->GetFieldValue(QStringLiteral("IDPARENT")).toInt(), 100);

    // Enter opens the editor with the whole stored text.
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, tamsel::test::kDeadlineMs));
    main->UpdateActions();
    PressKey(tree->TreeView, Qt::Key_Return);
    auto* editor = qobject_cast<workbench::TScriptEditorFm*>(data::FindWindowByName(QStringLiteral("LARGE_Fm")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->SynEditor->text(), large);

    // A run from the tree reads its text by name, through the host.
    w.harness.scriptBehaviour = [&w](const QString& name) {
        if (!w.host) // the logout at the end, after the host has gone
            return workbench::TScriptRunOutcome::Missing;
        return w.host->RunScriptByName(name, true) == host::TScriptDm::TRunResult::Succeeded
                   ? workbench::TScriptRunOutcome::Succeeded
                   : workbench::TScriptRunOutcome::Failed;
    };
    QTreeWidgetItem* helloNode = NodeNamed(tree, QStringLiteral("HELLO"));
    ASSERT_NE(helloNode, nullptr);
    tree->TreeView->setCurrentItem(helloNode);
    main->UpdateActions();
    ASSERT_TRUE(main->RunScriptA->isEnabled());
    main->RunScriptA->trigger();
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("из дерева"))) << w.LogText().toStdString();

    // The search reads the texts it looks into.
    workbench::TFindScriptFm* search = workbench::ShowFindScriptWindow();
    search->Edit3->setText(QStringLiteral("строка комментария"));
    search->FindA->trigger();
    ASSERT_EQ(search->Result().recordCount(), 1);
    search->Result().first();
    EXPECT_EQ(search->Result().fieldByName(QStringLiteral("NAME")).asString(), "LARGE");
    EXPECT_EQ(search->Result().findField(QStringLiteral("SCRDATA")), nullptr);
}

} // namespace
