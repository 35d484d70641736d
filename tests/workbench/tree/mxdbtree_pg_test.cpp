// The tree control on PostgreSQL (the Oracle layer's connection), where
// every value travels as a declared variable.
#include "treefixture.h"

#include "support/pgserver.h"

using namespace tamsel;
using workbench::TMxDBTree;

TEST(MxDBTreePostgres, LoadsChangesAndDeletesWithBoundValues) {
    test::PgServer& pg = test::PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    // Dropping the database first means each run starts from an empty tree_pg, whatever an earlier
    // run left behind.
    ASSERT_TRUE(pg.psql("postgres", "drop database if exists tree_pg"));
    ASSERT_TRUE(pg.createDatabase("tree_pg")) << pg.error().toStdString();
    data::TDataMd md;
    const int c = data::CreateConnectionFromLines(
        4, "DEFAULT", "DEFAULT",
        {QStringLiteral("LogonDatabase=%1:%2/tree_pg").arg(pg.host()).arg(pg.port()),
         "MXSQLGetId=" + data::ProgramGetIdSQL(data::SchemaDialect::PostgreSQL), "MXSQLUpdateId="});
    ASSERT_EQ(c, 0);
    ASSERT_TRUE(data::ConnectDatabase(c, pg.superUser(), pg.superPassword())) << data::LastConnectionError().toStdString();
    QString error;
    ASSERT_TRUE(data::CreateProgramTables(md.Connections[0].Connection->database(), &error)) << error.toStdString();
    // configureMenuTree reads the tree's id query from these globals, so they are set from
    // connection 0 before the tree is configured and cleared at the end.
    data::DefaultGetIdSQL() = md.Connections[0].GetIdSQL;
    data::DefaultUpdateIdSQL() = md.Connections[0].UpdateIdSQL;
    data::ExecSQL("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SORTORD) values "
                  "(1, 0, 'Root', 'ROOT', 1, 'the root', 1), (2, 1, 'Leaf', 'LEAF', 0, 'a leaf', 1)",
                  0);
    // The id sequence is moved to 50, so an id drawn for a new node must exceed 50, as the check
    // after the insert expects.
    data::ExecSQL("select setval('mx_menuid', 50)", 0);
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi seam(boxes);
    auto scalar = [&](const QString& sql) {
        QSqlQuery q(md.Connections[0].Connection->database());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    };
    {
        // The tree lives in this block so that it is destroyed before FreeAllObjects releases the
        // connections below.
        TMxDBTree t;
        test::configureMenuTree(&t);
        t.UniqueNames = true;
        t.Load();
        test::findNode(&t, 1)->setExpanded(true);
        t.TreeView->setCurrentItem(test::findNode(&t, 2));
        EXPECT_EQ(t.GetDescrText(), "a leaf");

        // The name has an apostrophe and outer spaces. The row is expected with the name trimmed
        // and upper-cased, and with parent 1, the selected leaf's parent, so the new node goes
        // beside the leaf.
        t.InsertNode(" It's new ", "", 0);
        ASSERT_NE(t.Selected(), nullptr);
        const int id = t.Selected()->Data.Id;
        EXPECT_GT(id, 50);
        EXPECT_EQ(scalar(QStringLiteral("select NAMEUP || '|' || IDPARENT from MX_MENU where ID = %1").arg(id)),
                  "IT'S NEW|1");
        // With UniqueNames on, a spelling that differs only in case from the stored name counts as
        // taken.
        EXPECT_FALSE(t.IsNameUnique("it's NEW", 0, false, 0));
        EXPECT_TRUE(t.UpdateNode("Renamed", " said \"hi\" ", 0));
        EXPECT_EQ(scalar(QStringLiteral("select NAME || '|' || DESCR from MX_MENU where ID = %1").arg(id)),
                  "Renamed|said \"hi\"");
        EXPECT_TRUE(t.DeleteSelected());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from MX_MENU where ID = %1").arg(id)), "0");
        // The message is built only when the check fails, that is when a box was shown, so front()
        // then has an element.
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().request.text.toStdString();
    }
    data::DefaultGetIdSQL().clear();
    data::DefaultUpdateIdSQL().clear();
    md.FreeAllObjects();
}
