// Inserting, changing, deleting and moving rows through the tree, with the
// uniqueness and first-node rules and the rollback of failed statements.
#include "treefixture.h"

#include "data/registry.h"

#include <functional>
#include <new>
#include <stdexcept>

using namespace tamsel;
using workbench::TMxDBTree;
using workbench::TMxTreeNode;

using MxDBTreeChange = test::TreeFixture;

TEST_F(MxDBTreeChange, InsertGoesBesideALeafOrIntoAFolderWithValuesAsTyped) {
    TMxDBTree* t = makeTree();
    expand(1);
    select(3); // a leaf: the new row goes beside it
    t->InsertNode("  O'Brien; drop table MX_MENU -- ", "  it's \"quoted\"  ", 0);
    EXPECT_TRUE(boxes.shown.empty()) << lastBox().toStdString();
    ASSERT_NE(t->Selected(), nullptr);
    const int id = t->Selected()->Data.Id;
    EXPECT_EQ(id, 101);
    EXPECT_EQ(t->Selected()->parent(), node(1));
    EXPECT_EQ(t->Selected()->text(0), "O'Brien; drop table MX_MENU --");
    EXPECT_EQ(scalar("select NAME || '|' || NAMEUP || '|' || DESCR || '|' || IDPARENT || '|' || ISFOLDER "
                     "from MX_MENU where ID = 101")
                  .toString(),
              "O'Brien; drop table MX_MENU --|O'BRIEN; DROP TABLE MX_MENU --|it's \"quoted\"|1|0");
    EXPECT_EQ(t->GetDescrText(), "it's \"quoted\"");

    // A folder not opened yet: its level is read first, the new row once.
    select(2);
    t->InsertNode("Фолдер", "", 1);
    EXPECT_EQ(captions(node(2)), QStringList({"Letter", "Sub", "Фолдер"}));
    EXPECT_EQ(scalar("select NAMEUP from MX_MENU where ID = 102").toString(), "ФОЛДЕР");
    EXPECT_EQ(t->Selected()->Data.IsFolder, 1);
    EXPECT_EQ(t->Selected()->ImageIndex, 0);
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());

    // Beside a leaf of the root level there is no folder: nothing is written.
    select(8);
    const int rows = count("1 = 1");
    t->InsertNode("Nowhere", "", 0);
    EXPECT_EQ(count("1 = 1"), rows);
    EXPECT_TRUE(lastBox().startsWith("Не удается добавить \"Nowhere \" : ")) << lastBox().toStdString();

    // Nothing selected: nothing happens.
    t->TreeView->setCurrentItem(nullptr);
    boxes.shown.clear();
    t->InsertNode("Ghost", "", 0);
    EXPECT_EQ(count("1 = 1"), rows);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MxDBTreeChange, NamesMustBeUniqueWhereTheTreeSaysSo) {
    TMxDBTree* t = makeTree();
    t->UniqueNames = true;
    expand(1);
    select(3);
    struct Case {
        const char* name;
        int folder;
        bool unique;
    } cases[] = {
        {" docs ", 1, true},  // folders may repeat names
        {"DOCS", 0, false},   // a leaf may not take a folder's name, case aside
        {"note", 0, false},
        {"Fresh", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t->IsNameUnique(c.name, c.folder, false, 0), c.unique) << c.name;
    t->UniqueFolderNames = true;
    EXPECT_FALSE(t->IsNameUnique("docs", 1, false, 0));
    EXPECT_TRUE(t->IsNameUnique("docs", 1, true, 2)); // its own row is left out

    const int rows = count("1 = 1");
    t->InsertNode(" Note ", "", 0);
    EXPECT_EQ(lastBox(), "Имя узла не уникально: \"Note\"");
    EXPECT_EQ(count("1 = 1"), rows);

    // Its own unchanged name passes; another node's name does not.
    select(3);
    EXPECT_TRUE(t->UpdateNode("Note", "new text", 0));
    EXPECT_EQ(scalar("select DESCR from MX_MENU where ID = 3").toString(), "new text");
    EXPECT_FALSE(t->UpdateNode("Docs", "x", 0));
    EXPECT_EQ(lastBox(), "Имя узла не уникально: \"Docs\"");
    EXPECT_EQ(node(3)->text(0), "Note");

    // Without an upper-case column the plain name is compared.
    t->FieldNameUp.clear();
    EXPECT_FALSE(t->IsNameUnique("Note", 0, false, 0));
    EXPECT_TRUE(t->IsNameUnique("NOTE", 0, false, 0));
}

TEST_F(MxDBTreeChange, UpdateChangesRowNodeAndCacheOrNothing) {
    TMxDBTree* t = makeTree();
    expand(1);
    select(3);
    EXPECT_TRUE(t->UpdateNode("  Memo ", " text ", 1));
    EXPECT_EQ(scalar("select NAME || '|' || NAMEUP || '|' || DESCR || '|' || ISFOLDER from MX_MENU where ID = 3")
                  .toString(),
              "Memo|MEMO|text|1");
    EXPECT_EQ(node(3)->text(0), "Memo");
    EXPECT_EQ(node(3)->Data.IsFolder, 1);
    EXPECT_EQ(node(3)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(node(3)->ImageIndex, 0); // no image list: the defaults follow the kind
    EXPECT_EQ(t->GetFieldValue("NAME").toString(), "Memo");
    EXPECT_EQ(t->GetDescrText(), "text");

    // The first node of the root level stays a folder.
    select(1);
    EXPECT_FALSE(t->UpdateNode("Root", "", 0));
    EXPECT_EQ(lastBox(), "First node mast be a folder");
    EXPECT_EQ(count("ID = 1 and ISFOLDER = 1"), 1);

    // A refused statement is rolled back and leaves the tree as it was.
    exec("create trigger NO_BOOM before update on MX_MENU when new.NAME = 'boom' "
         "begin select raise(abort, 'boom refused'); end");
    select(3);
    EXPECT_FALSE(t->UpdateNode("boom", "x", 0));
    EXPECT_TRUE(lastBox().startsWith("Не удается изменить \"Memo \" : ")) << lastBox().toStdString();
    EXPECT_TRUE(lastBox().contains("boom refused")) << lastBox().toStdString();
    EXPECT_EQ(node(3)->text(0), "Memo");
    EXPECT_EQ(t->GetFieldValue("NAME").toString(), "Memo");
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());

    // Nothing selected: false, nothing written.
    t->TreeView->setCurrentItem(nullptr);
    EXPECT_FALSE(t->UpdateNode("Any", "", 0));
}

TEST_F(MxDBTreeChange, DepthLimitRefusesDeeperNodes) {
    TMxDBTree* t = makeTree();
    t->MaxLevel = 1;
    expand(1);
    select(2); // level 1: a leaf below it would lie at level 2
    t->InsertNode("Too deep", "", 0);
    EXPECT_EQ(lastBox(), "Максимально допустимый уровень вложенности дерева=1");
    select(3);
    t->InsertNode("Beside", "", 0); // a leaf at level 1 is allowed
    EXPECT_EQ(count("NAME = 'Beside' and IDPARENT = 1"), 1);
    select(3);
    EXPECT_FALSE(t->UpdateNode("Note", "", 1)); // a folder at level 1 is not
    EXPECT_EQ(count("NAME = 'Too deep'"), 0);
}

TEST_F(MxDBTreeChange, DeleteTakesTheWholeSubtreeOrNothing) {
    TMxDBTree* t = makeTree();
    expand(1);
    QList<int> deleted;
    t->OnDeleteNode = [&](TMxTreeNode* n) { deleted << n->Data.Id; };

    // A failure deep in a subtree never opened leaves every row in place.
    exec("create trigger KEEP_DEEP before delete on MX_MENU when old.ID = 7 "
         "begin select raise(abort, 'deep is kept'); end");
    select(2);
    EXPECT_FALSE(t->DeleteSelected());
    EXPECT_TRUE(lastBox().startsWith("Не удается удалить \"Docs \" : ")) << lastBox().toStdString();
    EXPECT_TRUE(lastBox().contains("deep is kept"));
    EXPECT_EQ(count("ID in (2, 4, 5, 7)"), 4);
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());

    exec("drop trigger KEEP_DEEP");
    t->RefreshTree();
    select(2);
    deleted.clear();
    EXPECT_TRUE(t->DeleteSelected());
    EXPECT_EQ(count("ID in (2, 4, 5, 7)"), 0);
    EXPECT_EQ(deleted, QList<int>({4, 7, 5, 2})); // children before their parent
    EXPECT_EQ(node(2), nullptr);
    EXPECT_EQ(captions(node(1)), QStringList({"Note"}));

    // The first node and protected nodes are refused.
    select(1);
    EXPECT_FALSE(t->DeleteSelected());
    EXPECT_EQ(lastBox(), "Не удается удалить \"Root \" : Can not delete first node: \"Root\"");
    t->ProtectedIds << "3";
    select(3);
    EXPECT_FALSE(t->DeleteSelected());
    EXPECT_EQ(lastBox(), "Не удается удалить \"Note \" : Can not delete this node: \"Note\"");
    EXPECT_EQ(count("ID in (1, 3)"), 2);
}

TEST_F(MxDBTreeChange, DropsMoveIntoFoldersAndNeverIntoTheirOwnSubtree) {
    TMxDBTree* t = makeTree();
    expand(1);
    expand(2);
    QWidget* vp = t->TreeView->viewport();
    Q_UNUSED(vp);

    // Dropping Letter on the leaf Note moves it into Note's folder.
    select(4);
    t->MoveNode(centre(3).x(), centre(3).y());
    EXPECT_EQ(scalar("select IDPARENT from MX_MENU where ID = 4").toInt(), 1);
    EXPECT_EQ(node(4)->parent(), node(1));
    EXPECT_EQ(t->Selected(), node(4));
    EXPECT_EQ(t->GetFieldValue("IDPARENT").toInt(), 1);

    // A folder onto one of its own descendants: nothing.
    expand(5);
    select(2);
    t->MoveNode(centre(5).x(), centre(5).y());
    EXPECT_EQ(scalar("select IDPARENT from MX_MENU where ID = 2").toInt(), 1);
    EXPECT_EQ(node(2)->parent(), node(1));

    // Onto a leaf of the root level: no folder, nothing written.
    select(3);
    t->MoveNode(centre(8).x(), centre(8).y());
    EXPECT_EQ(scalar("select IDPARENT from MX_MENU where ID = 3").toInt(), 1);

    // Into a folder not opened yet: its level is read, the node comes last.
    exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values (30, 6, 'Inside', 'INSIDE', 0)");
    select(3);
    t->MoveNode(centre(6).x(), centre(6).y());
    EXPECT_EQ(captions(node(6)), QStringList({"Inside", "Note"}));
    EXPECT_EQ(scalar("select IDPARENT from MX_MENU where ID = 3").toInt(), 6);

    // A refused statement is rolled back, raised, and the node stays.
    exec("create trigger NO_MOVE before update on MX_MENU begin select raise(abort, 'no moves'); end");
    select(7);
    EXPECT_THROW(t->MoveNode(centre(6).x(), centre(6).y()), std::exception);
    EXPECT_EQ(node(7)->parent(), node(5));
    EXPECT_EQ(scalar("select IDPARENT from MX_MENU where ID = 7").toInt(), 5);
    select(7);
    EXPECT_EQ(t->GetFieldValue("IDPARENT").toInt(), 5);
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());

    // The first node is never moved.
    select(1);
    t->MoveNode(centre(6).x(), centre(6).y());
    EXPECT_EQ(scalar("select IDPARENT from MX_MENU where ID = 1").toInt(), 0);
}

// An action run from a slot shows what stopped it in an error box: the
// data layer's own message, an exception's text, and "out of memory" for an
// allocation that failed.
TEST_F(MxDBTreeChange, AGuardedActionShowsWhatStoppedIt) {
    const std::function<void()> actions[] = {
        [] { throw data::EDataError(QStringLiteral("Запись занята")); },
        [] { throw std::runtime_error("нет ответа"); },
        [] { throw std::bad_alloc(); },
    };
    for (const auto& action : actions)
        workbench::RunGuarded(action);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].request.text, "Запись занята");
    EXPECT_EQ(boxes.shown[1].request.text, "нет ответа");
    EXPECT_EQ(boxes.shown[2].request.text, "out of memory");
}
