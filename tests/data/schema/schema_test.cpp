// The program tables and id generators, created on SQLite and on a real
// PostgreSQL server; the login's own reads run against them unchanged.
#include "data/schema.h"
#include "support/pgserver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tamsel::data;
using tamsel::test::PgServer;

namespace {

// Checks the program schema helpers against both SQLite and a PostgreSQL server. Each
// parameterised test opens a fresh, uniquely named database through the fixture, creates the
// program tables on it, and then checks columns, constraints, id generators and the login queries.
// Db owns one named Qt connection and tears it down in the order Qt requires: close, drop its own
// handle, then remove the name from the registry. The fixture's open picks the driver from the
// test parameter. SQLite files live in a temporary folder that lasts as long as the fixture, and
// PostgreSQL databases come from the shared server helper.
struct Db {
    QString name;
    QSqlDatabase db;
    ~Db() {
        db.close();
        // The handle is reset before removeDatabase because Qt warns, and keeps the connection,
        // while any QSqlDatabase object still refers to that name.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

class ProgramSchema : public ::testing::TestWithParam<SchemaDialect> {
protected:
    // A fresh, empty database of the dialect under test.
    std::unique_ptr<Db> open(const QString& tag) {
        auto d = std::make_unique<Db>();
        // Connection names are process-wide in Qt, so a UUID suffix keeps them apart across tests;
        // tag "ids" gives schema_ids_ followed by 32 hex digits.
        d->name = "schema_" + tag + "_" + QUuid::createUuid().toString(QUuid::Id128);
        if (GetParam() == SchemaDialect::SQLite) {
            d->db = QSqlDatabase::addDatabase("QSQLITE", d->name);
            // The file is named after the connection inside the fixture's temporary folder, and
            // SQLite creates it on open.
            d->db.setDatabaseName(dir.filePath(d->name + ".db"));
        } else {
            PgServer& pg = PgServer::instance();
            // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns
            // a value; a dead server still lets the test go on and fail at open.
            EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
            // The leading letter keeps the name a plain identifier, since the UUID's hex text may
            // start with a digit.
            const QString dbName = "s" + QUuid::createUuid().toString(QUuid::Id128);
            EXPECT_TRUE(pg.createDatabase(dbName)) << pg.error().toStdString();
            d->db = pg.addConnection(d->name, dbName);
        }
        EXPECT_TRUE(d->db.open()) << d->db.lastError().text().toStdString();
        return d;
    }
    // Static and void so ASSERT_TRUE can be used; it returns from this helper only, but the
    // failure is still recorded against the running test, with the driver error and the SQL text.
    static void exec(QSqlDatabase& db, const QString& sql) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    }
    // Collects the first column of every row as int; a failed query records a failure and yields
    // an empty list.
    static QList<int> ints(QSqlDatabase& db, const QString& sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QList<int> out;
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
    // Created and removed with the fixture, so one test's SQLite files never reach another;
    // PostgreSQL runs leave it unused.
    QTemporaryDir dir;
};

} // namespace

// The leading comment line is dropped and statement-ending semicolons are stripped, but the
// trigger keeps its inner semicolon and its closing end;, which gives three statements.
TEST(ProgramSchemaText, SplitsStatementsAndKeepsTriggerBodiesWhole) {
    const QStringList s = SplitSchemaStatements("-- note\ncreate table A (X integer);\n\n"
                                                "create trigger T before insert on A\nbegin\n"
                                                "  select 1;\nend;\ninsert into A values (1);");
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], "create table A (X integer)");
    EXPECT_TRUE(s[1].startsWith("create trigger T"));
    EXPECT_TRUE(s[1].endsWith("end;"));
    EXPECT_EQ(s[2], "insert into A values (1)");
    // SQLite's id-update text is empty, and the PostgreSQL draw carries the #GETID placeholder
    // that ReplaceMacroText fills, as strutils_test shows.
    EXPECT_EQ(ProgramUpdateIdSQL(SchemaDialect::SQLite), "");
    EXPECT_EQ(ProgramGetIdSQL(SchemaDialect::PostgreSQL), "select nextval('#GETID') as ID");
}

TEST_P(ProgramSchema, CreatesEveryTableWithTheColumnsTheProgramReads) {
    auto d = open("tables");
    QString error;
    ASSERT_TRUE(CreateProgramTables(d->db, &error)) << error.toStdString();
    // Lower-case names are used here and in record() below; that is the form PostgreSQL stores
    // unquoted names in.
    for (const QString& table : ProgramTableNames()) {
        QSqlQuery q(d->db);
        EXPECT_TRUE(q.exec("select * from " + table.toLower())) << table.toStdString();
    }
    struct Columns {
        const char* table;
        const char* columns;
    };
    const Columns expected[] = {
        {"MX_SCR", "ID,IDPARENT,NAME,NAMEUP,ISFOLDER,DESCR,SCRDATA,HL"},
        {"MX_SQL", "ID,IDPARENT,NAME,NAMEUP,ISFOLDER,DESCR,SQLDATA,HL"},
        {"MX_INI", "ID,IDPARENT,NAME,NAMEUP,ISFOLDER,DESCR,INIDATA,HL"},
        {"MX_VAR", "ID,IDPARENT,NAME,NAMEUP,ISFOLDER,DESCR,VARVAL"},
        {"MX_MENU", "ID,IDPARENT,NAME,NAMEUP,ISFOLDER,DESCR,SORTORD,ICONIND,ICONINDS,NAMESCR"},
        {"MX_US", "ID,NAME,NAMEUP,DESCR,DBNAME,DBPASS,NAMEPASS"},
        {"MX_LOG", "ID,NAMESCR,DESCR,RUNSTART,USERRUN,COMPNAME,RUNEND,LOG"},
        {"MX_STR", "CODE,DESCR,ONAME1,ONAME2,ONAME3,OPOL,DNAME1,DNAME2,DNAME3,DPOL,ISINT"},
        {"MX_REPP", "ID,IDPARENT,NAME,NAMEUP,ISFOLDER,DESCR,ICONIND,ICONINDS,REPDATA"},
    };
    // record() lists fields in table order and each name is upper-cased before joining, so the
    // comparison checks both the set and the order of columns on either engine.
    for (const Columns& c : expected) {
        QSqlRecord rec = d->db.record(QString(c.table).toLower());
        QStringList names;
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i).toUpper();
        EXPECT_EQ(names.join(','), c.columns) << c.table;
    }
    // ISFOLDER is never null: a row written without it is a leaf.
    exec(d->db, "insert into MX_SCR (ID, IDPARENT, NAME, NAMEUP) values (1, 0, 'a', 'A')");
    // The omitted ISFOLDER reads back as 0, so the column carries a default of 0.
    EXPECT_EQ(ints(d->db, "select ISFOLDER from MX_SCR where ID=1"), QList<int>{0});
    QSqlQuery dup(d->db);
    EXPECT_FALSE(dup.exec("insert into MX_SCR (ID, NAME) values (1, 'b')")); // ID is the key
    QSqlQuery nullFolder(d->db);
    // An explicit null is refused rather than replaced by the default.
    EXPECT_FALSE(nullFolder.exec("insert into MX_SCR (ID, ISFOLDER) values (2, null)"));
    // A second creation fails as a whole and leaves the first intact.
    EXPECT_FALSE(CreateProgramTables(d->db, &error));
    // The count of 1 shows that the failed second creation neither dropped nor emptied MX_SCR.
    EXPECT_EQ(ints(d->db, "select count(*) from MX_SCR"), QList<int>{1});
}

// Each generator starts at 1 and rises by one per draw, independently of the others.
TEST_P(ProgramSchema, EveryGeneratorCountsUpAndAMissingOneIsAnError) {
    auto d = open("ids");
    ASSERT_TRUE(CreateProgramTables(d->db));
    for (const QString& g : IdGeneratorNames()) {
        EXPECT_EQ(NextProgramId(d->db, g), 1) << g.toStdString();
        EXPECT_EQ(NextProgramId(d->db, g), 2) << g.toStdString();
    }
    // MX_SCRID has already given 1 and 2, so the lower-case spelling reaching the same generator
    // yields 3.
    EXPECT_EQ(NextProgramId(d->db, "mx_scrid"), 3); // names fold like unquoted names
    EXPECT_THROW(NextProgramId(d->db, "MX_NOSUCHID"), std::runtime_error);
    // A name carrying a quote and extra SQL is handled as an unknown generator and throws. The
    // next draw still gives 4, and MX_SCR still exists.
    EXPECT_THROW(NextProgramId(d->db, "MX_SCRID'); drop table MX_SCR; --"), std::runtime_error);
    EXPECT_EQ(NextProgramId(d->db, "MX_SCRID"), 4); // a failed draw changes nothing
}

TEST_P(ProgramSchema, TwoConnectionsNeverDrawTheSameId) {
    auto a = open("shared");
    ASSERT_TRUE(CreateProgramTables(a->db));
    // b is declared after a, so it is destroyed first and its connection is removed before a's.
    Db b;
    b.name = a->name + "_second";
    // The clone reaches the same database: on SQLite the same file, on PostgreSQL the same server
    // database.
    b.db = QSqlDatabase::cloneDatabase(a->db, b.name);
    ASSERT_TRUE(b.db.open());
    QSet<qint64> seen;
    // Twenty interleaved draws on each connection give 40 ids, and the set keeps only distinct
    // ones, so a size of 40 means no id was handed out twice.
    for (int i = 0; i < 20; ++i) {
        seen.insert(NextProgramId(a->db, "MX_LOGID"));
        seen.insert(NextProgramId(b.db, "MX_LOGID"));
    }
    EXPECT_EQ(seen.size(), 40);
}

// Seeds users, groups and grants, then runs the login and menu queries in the program's own text,
// spacing included. ivan belongs to groups 2 and 3, and lonely belongs to none.
TEST_P(ProgramSchema, LoginAndMenuReadsRunAsWritten) {
    auto d = open("login");
    ASSERT_TRUE(CreateProgramTables(d->db));
    exec(d->db, "insert into MX_USGR (ID, NAME, NAMEUP) values (1, 'Admins', 'ADMINS')");
    exec(d->db, "insert into MX_USGR (ID, NAME, NAMEUP) values (2, 'Users', 'USERS')");
    exec(d->db, "insert into MX_US (ID, NAME, NAMEUP) values (10, 'admin', 'ADMIN')");
    exec(d->db, "insert into MX_US (ID, NAME, NAMEUP) values (11, 'ivan', 'IVAN')");
    exec(d->db, "insert into MX_US (ID, NAME, NAMEUP) values (12, 'lonely', 'LONELY')");
    exec(d->db, "insert into MX_USGRU (IDUS, IDUSGR) values (10, 1)");
    exec(d->db, "insert into MX_USGRU (IDUS, IDUSGR) values (11, 2)");
    exec(d->db, "insert into MX_USGRU (IDUS, IDUSGR) values (11, 3)");
    exec(d->db, "insert into MX_MENU (ID, NAME, NAMEUP, ISFOLDER) values (5, 'Item', 'ITEM', 0)");
    exec(d->db, "insert into MX_PERM (IDUSER, IDMENU) values (2, 5)");
    exec(d->db, "insert into MX_PERM (IDUSER, IDMENU) values (3, 5)");
    exec(d->db, "insert into MX_PERMS (IDUSER, NAMESCR, NAMEUP) values (2, 'Report', 'REPORT')");
    exec(d->db, "insert into MX_SCR (ID, NAME, NAMEUP, ISFOLDER) values (7, 'Tools', 'TOOLS', 1)");

    // A row comes back only when the named user belongs to group 1.
    const QString admin = "select ug.idusgr from mx_us u,mx_usgru ug  where u.id=ug.idus and u.name=%1 and "
                          "ug.idusgr=1 ";
    EXPECT_EQ(ints(d->db, admin.arg("'admin'")), QList<int>{1});
    EXPECT_TRUE(ints(d->db, admin.arg("'ivan'")).isEmpty());
    const QString groups = "select ug.idusgr from mx_us u,mx_usgru ug  where u.id=ug.idus and u.name=%1 ";
    // order by 1 fixes the row order so the result compares equal to {2, 3}.
    EXPECT_EQ(ints(d->db, groups.arg("'ivan'") + " order by 1"), QList<int>({2, 3}));
    EXPECT_TRUE(ints(d->db, groups.arg("'lonely'")).isEmpty()); // no group: no login
    // Script rights are matched by upper-case name against the user's group ids, here 2 and 3;
    // only group 2 holds REPORT.
    EXPECT_EQ(ints(d->db, "select iduser from mx_perms where nameup='REPORT' and iduser in (2,3)"), QList<int>{2});
    // A menu item granted to two of the user's groups is listed once.
    EXPECT_EQ(ints(d->db, "select id from MX_MENU where  id in (select idmenu from mx_perm  where iduser in (2,3) "
                          "  group by idmenu  ) "),
              QList<int>{5});
    // Folders are never run by name.
    QSqlQuery q(d->db);
    // Tools has ISFOLDER 1, so matching its name still returns no row.
    ASSERT_TRUE(q.prepare("select * from MX_SCR where nameup=:NAME and ISFOLDER<>1"));
    q.bindValue(":NAME", "TOOLS");
    ASSERT_TRUE(q.exec());
    EXPECT_FALSE(q.next());
}

INSTANTIATE_TEST_SUITE_P(Dialects, ProgramSchema,
                         ::testing::Values(SchemaDialect::SQLite, SchemaDialect::PostgreSQL),
                         [](const ::testing::TestParamInfo<SchemaDialect>& info) {
                             // Gives readable suffixes such as /SQLite and /PostgreSQL in test
                             // names, for output and for filters.
                             return info.param == SchemaDialect::SQLite ? std::string("SQLite")
                                                                        : std::string("PostgreSQL");
                         });
