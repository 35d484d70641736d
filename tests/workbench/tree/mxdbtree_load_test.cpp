// Loading the tree table level by level, the cache of rows read, images,
// refreshing with the open folders kept, and the select rule.
#include "treefixture.h"

#include "data/textconvert.h"

using namespace tamsel;
using workbench::TMxDBTree;
using workbench::TMxTreeNode;

using MxDBTreeLoad = test::TreeFixture;

TEST_F(MxDBTreeLoad, LevelsLoadWhenFoldersOpenInSortOrder) {
    TMxDBTree* t = makeTree();
    EXPECT_TRUE(t->Loaded);
    EXPECT_EQ(rootCaptions(), QStringList({"Root", "Other", "Loose"}));
    EXPECT_EQ(node(1)->childCount(), 0); // nothing below the root level yet
    EXPECT_EQ(node(2), nullptr);
    EXPECT_EQ(node(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_NE(node(8)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    expand(1);
    EXPECT_EQ(captions(node(1)), QStringList({"Docs", "Note"}));
    EXPECT_EQ(node(4), nullptr);
    expand(2);
    EXPECT_EQ(captions(node(2)), QStringList({"Letter", "Sub"}));

    // Collapsing and opening again reads nothing twice.
    node(1)->setExpanded(false);
    node(1)->setExpanded(true);
    EXPECT_EQ(captions(node(1)), QStringList({"Docs", "Note"}));

    // An empty folder is read again at every later opening.
    expand(6);
    EXPECT_EQ(node(6)->childCount(), 0);
    exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values (20, 6, 'Late', 'LATE', 0)");
    node(6)->setExpanded(false);
    node(6)->setExpanded(true);
    EXPECT_EQ(captions(node(6)), QStringList({"Late"}));
}

TEST_F(MxDBTreeLoad, ColumnValuesComeFromTheCacheOfTheSelectedNode) {
    TMxDBTree* t = makeTree();
    int changes = 0;
    t->OnNodeChange = [&](TMxDBTree* sender) {
        EXPECT_EQ(sender, t);
        ++changes;
    };
    EXPECT_FALSE(t->GetFieldValue("NAMESCR").isValid()); // nothing selected
    expand(1);
    select(3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(t->GetFieldValue("NAMESCR").toString(), "NOTE_SCRIPT");
    EXPECT_EQ(t->GetDescrText(), "a note");
    // The database is not asked again: a changed row still reads as loaded.
    exec("update MX_MENU set NAMESCR = 'CHANGED' where ID = 3");
    EXPECT_EQ(t->GetFieldValue("NAMESCR").toString(), "NOTE_SCRIPT");
    select(1);
    EXPECT_EQ(t->GetDescrText(), "the root");
    EXPECT_EQ(t->GetFieldValue("SORTORD").toInt(), 1);
    expand(6);
    select(6);
    EXPECT_EQ(t->GetDescrText(), ""); // Null description
    EXPECT_THROW(t->GetFieldValue("NO_SUCH_COLUMN"), std::exception);

    t->Clear();
    EXPECT_FALSE(t->Cache.active());
    EXPECT_EQ(t->TreeView->topLevelItemCount(), 0);
}

TEST_F(MxDBTreeLoad, CaptionsAndDescriptionsPassTheFromDatabaseHook) {
    scalar("update MX_MENU set NAME = 'cab', DESCR = 'bad' where ID = 8 returning ID");
    struct Reset {
        ~Reset() { data::ResetTextConversion(); }
    } reset;
    data::SetTextConversion("abc", "xyz", true, false);
    TMxDBTree* t = makeTree();
    select(8);
    EXPECT_EQ(node(8)->text(0), "zxy");
    EXPECT_EQ(t->GetDescrText(), "yxd");
}

TEST_F(MxDBTreeLoad, ImagesFromColumnsOrTheDefaults) {
    TMxDBTree* t = makeTree();
    expand(1);
    struct Case {
        int id, image, selected;
    } cases[] = {
        {1, 0, 1}, // folder, Null columns
        {2, 7, 1}, // folder, 7 and -1
        {3, 2, 9}, // leaf, -1 and 9
        {8, 2, 3}, // leaf, Null columns
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node(c.id)->ImageIndex, c.image) << c.id;
        EXPECT_EQ(node(c.id)->SelectedIndex, c.selected) << c.id;
    }
    // A table without image columns always takes the defaults.
    t->FieldIconInd.clear();
    t->FieldIconIndS.clear();
    t->RefreshTree();
    EXPECT_EQ(node(2)->ImageIndex, 0);
    EXPECT_EQ(node(3)->SelectedIndex, 3);
    // A column that the table lacks is an error, not a silent default.
    t->FieldIconInd = QStringLiteral("NO_SUCH_COLUMN");
    EXPECT_THROW(t->Load(), std::exception);
}

TEST_F(MxDBTreeLoad, RefreshKeepsSelectionAndOpenFoldersAtEveryDepth) {
    TMxDBTree* t = makeTree();
    expand(1);
    expand(2);
    expand(5);
    select(7);
    exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, SORTORD) values (21, 5, 'Added', 'ADDED', 0, 9)");
    int changes = 0;
    t->OnNodeChange = [&](TMxDBTree*) { ++changes; };
    t->RefreshTree();
    EXPECT_EQ(changes, 1);
    ASSERT_NE(t->Selected(), nullptr);
    EXPECT_EQ(t->Selected()->Data.Id, 7);
    EXPECT_TRUE(node(1)->isExpanded());
    EXPECT_TRUE(node(2)->isExpanded());
    EXPECT_TRUE(node(5)->isExpanded());
    EXPECT_EQ(captions(node(5)), QStringList({"Deep", "Added"}));
    EXPECT_EQ(t->GetDescrText(), "deep down");
    EXPECT_TRUE(t->SavedExpanded.isEmpty());

    // A closed folder stays closed and is not read again.
    select(3);
    node(2)->setExpanded(false);
    t->RefreshTree();
    EXPECT_TRUE(node(1)->isExpanded());
    EXPECT_FALSE(node(2)->isExpanded());
    EXPECT_EQ(node(2)->childCount(), 0);
    EXPECT_EQ(t->Selected()->Data.Id, 3);

    // With nothing open the selected root node stays selected.
    node(1)->setExpanded(false);
    select(8);
    t->RefreshTree();
    ASSERT_NE(t->Selected(), nullptr);
    EXPECT_EQ(t->Selected()->Data.Id, 8);
    EXPECT_EQ(t->GetDescrText(), "loose leaf");
}

TEST_F(MxDBTreeLoad, WhereConditionLimitsEveryLevelAsAWhole) {
    TMxDBTree* t = makeTree(false);
    t->WhereSql = QStringLiteral("ISFOLDER = 1 or ID = 3");
    t->Load();
    EXPECT_EQ(rootCaptions(), QStringList({"Root", "Other"}));
    expand(1);
    EXPECT_EQ(captions(node(1)), QStringList({"Docs", "Note"}));
    expand(2);
    EXPECT_EQ(captions(node(2)), QStringList({"Sub"}));
}

TEST_F(MxDBTreeLoad, DoubleClickAndEnterPickOnlyTheLeafPressedLast) {
    TMxDBTree* t = makeTree();
    expand(1);
    QList<int> picked;
    t->SetOnSelect([&](TMxDBTree* sender) { picked << sender->Selected()->Data.Id; });
    QWidget* vp = t->TreeView->viewport();

    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, centre(3));
    EXPECT_EQ(picked, QList<int>({3}));
    // A double click on a folder opens it and picks nothing.
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, centre(2));
    EXPECT_EQ(picked, QList<int>({3}));
    EXPECT_TRUE(node(2)->isExpanded());

    // Enter on a folder toggles it.
    select(2);
    QTest::keyClick(t->TreeView, Qt::Key_Return);
    EXPECT_FALSE(node(2)->isExpanded());
    QTest::keyClick(t->TreeView, Qt::Key_Return);
    EXPECT_TRUE(node(2)->isExpanded());
    // Enter on a leaf other than the one last pressed picks nothing ...
    select(4);
    QTest::keyClick(t->TreeView, Qt::Key_Enter);
    EXPECT_EQ(picked, QList<int>({3}));
    // ... and picks the leaf last pressed with the mouse.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, centre(4));
    QTest::keyClick(t->TreeView, Qt::Key_Enter);
    EXPECT_EQ(picked, QList<int>({3, 4}));
}
