// Ids from generators, copies into client datasets and Advantage temporary
// tables, and memory streams with blobs.
#include "accessfixture.h"
#include "data/adstemptables.h"
#include "data/ids.h"
#include "data/memstream.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/transaction.h"

#include "data/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <future>
#include <sqlite3.h>
#include <thread>

using namespace tamsel::data;
using tamsel::test::AccessFixture;

namespace {

int scalarInt(int connection, const QString& sql) {
    QSqlQuery q(DataMd().Connections[connection].Connection->database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -999;
}

} // namespace

TEST_F(AccessFixture, IdsFromTwoTextGeneratorsOnSqlite) {
    int c = sqliteConnection("main", {"MXSQLGetId=select NEXTID as ID, 0 as OTHER from gens where NAME = '#GETID'",
                                      "MXSQLUpdateId=update gens set NEXTID = NEXTID + 1 where NAME = '#GETID'"});
    ExecSQL("create table gens(NAME varchar(20) primary key, NEXTID integer);"
            "insert into gens values ('MX_SCRID', 10), ('MX_LOGID', 1)", c);
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), 10);
    EXPECT_EQ(GetIdField("MX_SCRID", c, "id"), 11);
    EXPECT_EQ(GetIdField("MX_LOGID", c, "ID"), 1);
    EXPECT_EQ(scalarInt(c, "select NEXTID from gens where NAME = 'MX_SCRID'"), 12);
    EXPECT_FALSE(md->Connections[c].Connection->inTransaction());
    int freeSlot = FindFreeSlot(rkSQLObjects);
    EXPECT_THROW(GetIdField("MX_NONE", c, "ID"), EDataError); // never id 0
    EXPECT_THROW(GetIdField("MX_SCRID", c, "MISSING"), std::exception);
    EXPECT_EQ(FindFreeSlot(rkSQLObjects), freeSlot); // the temporary object is freed
    EXPECT_EQ(scalarInt(c, "select NEXTID from gens where NAME = 'MX_SCRID'"), 12);

    // Inside the caller's transaction the draw joins it.
    StartTransaction(c);
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), 12);
    RollbackTransaction(c);
    EXPECT_EQ(scalarInt(c, "select NEXTID from gens where NAME = 'MX_SCRID'"), 12);

    // Through an existing object and the default texts.
    DefaultGetIdSQL() = md->Connections[c].GetIdSQL;
    DefaultUpdateIdSQL() = md->Connections[c].UpdateIdSQL;
    int s = CreateSQL(c, oUniQuery, "ids", false);
    EXPECT_EQ(GetIdOnSQLObject(s, "MX_SCRID", "ID"), 12);
    EXPECT_FALSE(SQLActive(s));
    EXPECT_EQ(GetSQLText(s), "update gens set NEXTID = NEXTID + 1 where NAME = 'MX_SCRID'");
    DefaultUpdateIdSQL().clear();
    EXPECT_EQ(GetIdOnSQLObject(s, "MX_SCRID", "ID"), 13);
    EXPECT_EQ(GetIdOnSQLObject(s, "MX_SCRID", "ID"), 13); // no update text: nothing advanced it
    DefaultGetIdSQL().clear();
}

// A generator's name goes into the id texts as it stands: a name that is
// not a plain SQL name is refused before anything runs, so no name can
// reset a generator (or advance another) and make ids come again.
TEST_F(AccessFixture, IdGeneratorNamesMustBePlainNames) {
    int c = sqliteConnection("main", {"MXSQLGetId=select NEXTID as ID from gens where NAME = '#GETID'",
                                      "MXSQLUpdateId=update gens set NEXTID = NEXTID + 1 where NAME = '#GETID'"});
    ExecSQL("create table gens(NAME varchar(20) primary key, NEXTID integer);"
            "insert into gens values ('MX_SCRID', 10), ('MX_LOGID', 1)", c);
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), 10);
    EXPECT_EQ(GetIdField(" MX_SCRID ", c, "ID"), 11); // blanks around a name are no part of it
    DefaultGetIdSQL() = md->Connections[c].GetIdSQL;
    DefaultUpdateIdSQL() = md->Connections[c].UpdateIdSQL;
    const int s = CreateSQL(c, oUniQuery, "ids", false);
    for (const char* hostile : {"MX_SCRID'; update gens set NEXTID = 1 where NAME = 'MX_SCRID",
                                "MX_LOGID' or NAME = 'MX_SCRID", "MX SCRID", "1ABC", "", "a.b.c", "MX_SCRID--",
                                "Счётчик"}) {
        SCOPED_TRACE(hostile);
        try {
            GetIdField(QString::fromUtf8(hostile), c, "ID");
            ADD_FAILURE() << "GetIdField took the name";
        } catch (const EDataError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Недопустимое имя генератора идентификаторов")) << e.what();
        }
        EXPECT_THROW(GetIdOnSQLObject(s, QString::fromUtf8(hostile), "ID"), EDataError);
    }
    // Nothing was reset or advanced: the ids go on where they were.
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), 12);
    EXPECT_EQ(GetIdOnSQLObject(s, "MX_LOGID", "ID"), 1);
    EXPECT_EQ(scalarInt(c, "select NEXTID from gens where NAME = 'MX_LOGID'"), 2);
    DefaultGetIdSQL().clear();
    DefaultUpdateIdSQL().clear();
}

TEST_F(AccessFixture, IdsFromPostgresSequences) {
    int c = pgConnection("main", "access_ids", {"MXSQLGetId=select nextval('#GETID') as ID"});
    ASSERT_GE(c, 0);
    ExecSQL("drop sequence if exists mx_scrid; create sequence mx_scrid start 5", c);
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), 5);
    EXPECT_EQ(GetIdField("mx_scrid", c, "ID"), 6);
    EXPECT_EQ(GetIdField("public.mx_scrid", c, "ID"), 7); // a sequence of a schema
    EXPECT_THROW(GetIdField("MX_NOSUCH", c, "ID"), std::exception);
    // A name that would reset the sequence never reaches the server.
    EXPECT_THROW(GetIdField("mx_scrid') as ID, setval('mx_scrid', 1", c, "ID"), EDataError);
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), 8);
}

TEST_F(AccessFixture, CopiesIntoClientDatasetsAndFieldsAndParams) {
    int c = sqliteConnection("main");
    ExecSQL("create table src(id integer, code varchar(5), title varchar(20));"
            "insert into src values (1, 'a', 'one'), (2, 'b', 'two'), (3, 'c', 'three')", c);
    int a = CreateSQL(c, oSQLClientDataSet, "a", false);
    SetSQLText(a, "select * from src order by id", false);
    SQLOpen(a);
    EXPECT_THROW(CopyToTemp(a, a, -1), EDataError); // a dbExpress client dataset is no oClientDataSet
    int t = CopyToTempCreate(a, "tmp", 2);
    ASSERT_GE(t, 0);
    EXPECT_EQ(SQLRecordCount(t), 2);
    EXPECT_EQ(CopyToTempCreate(a, "_x", -1), -1);
    int again = CopyToTempCreate(a, "tmp", -1); // the old one is freed first
    EXPECT_EQ(SQLRecordCount(again), 3);
    CopyToTemp(a, again, 0);
    EXPECT_EQ(SQLRecordCount(again), 0);
    EXPECT_EQ(SQLFieldCount(again), 3);

    // Unidirectional sources read to their end copy nothing.
    int uni = CreateSQL(c, oSQLDataSet, "uni", false);
    SetSQLText(uni, "select * from src", false);
    SQLOpen(uni);
    while (!SQLEof(uni))
        SQLNext(uni);
    CopyToTemp(uni, again, -1);
    EXPECT_EQ(SQLRecordCount(again), 0);

    int m = CreateSQL(0, oClientDataSet, "m", false);
    AddField(m, "ID", 3, 0);
    AddField(m, "TITLE", 1, 20);
    AddField(m, "CODE", 1, 5);
    CreateFields(m);
    SQLFirst(a);
    SQLAppend(m);
    CopyFields(a, m, "CODE=TITLE;ID=ID;NOPE=CODE");
    EXPECT_EQ(GetFieldAs(m, "TITLE", 1).toString(), "a");
    EXPECT_EQ(GetFieldAs(m, "ID", 2).toInt(), 1);
    EXPECT_TRUE(FieldIsNull(m, "CODE"));
    CopyFields(a, m, "");
    EXPECT_EQ(GetFieldAs(m, "TITLE", 1).toString(), "one");
    SQLPost(m);

    int p = CreateSQL(c, oADSQuery, "p", false);
    SetSQLText(p, "select :TITLE as t, :X as x", false);
    CopyFieldsToParam(a, p, "");
    EXPECT_EQ(GetParamAs(p, "TITLE", 1).toString(), "one");
    EXPECT_TRUE(ParIsNull(p, "X"));
}

TEST_F(AccessFixture, AdsTemporaryTablesAreReplacedAndDroppedAcrossRuns) {
    EXPECT_EQ(TempAdsTableName(QDateTime(QDate(2024, 3, 25), QTime(14, 5, 9, 370))), "oz050937");
    EXPECT_EQ(TempAdsTableName(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 995))).size(), 9);
    EXPECT_EQ(TempAdsTableName(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 5))), "ab000000"); // 0.5 to even
    EXPECT_EQ(Base36Char(26), "0");
    EXPECT_EQ(Base36Char(36), "");
    EXPECT_TRUE(IsTempAdsTableName("oz050937"));
    EXPECT_FALSE(IsTempAdsTableName("5x123456"));
    EXPECT_FALSE(IsTempAdsTableName("ab-12345"));

    int c = sqliteConnection("main");
    // ab123456 and prices stand for tables an earlier run of the program left.
    ExecSQL("create table src(id integer, name varchar(10)); insert into src values (1, 'x'), (2, 'y');"
            "create table ab123456(keep integer); insert into ab123456 values (7);"
            "create table prices(old integer); create table orders(keep integer)", c);
    int a = CreateSQL(c, oADSQuery, "a", false);
    SetSQLText(a, "select * from src", false);
    SQLOpen(a);
    int t = CreateSQL(c, oADSTable, "t", false);
    QString name = CopyToAdsTable(a, t, -1);
    // The name comes from the clock: nine characters in the last 5 ms of a second.
    EXPECT_TRUE(name.size() == 8 || name.size() == 9) << name.toStdString();
    EXPECT_TRUE(IsTempAdsTableName(name));
    EXPECT_EQ(scalarInt(c, "select count(*) from " + name), 2);
    EXPECT_EQ(CopyToAdsTable(a, t, 1), name); // its own table is replaced
    EXPECT_EQ(scalarInt(c, "select count(*) from " + name), 1);
    EXPECT_THROW(CopyToAdsTable(a, a, -1), EDataError);
    int named = CreateSQL(c, oADSTable, "named", false);
    SetSQLText(named, "prices", false);
    EXPECT_EQ(CopyToAdsTable(a, named, -1), "prices"); // the earlier run's table is replaced
    EXPECT_EQ(scalarInt(c, "select count(*) from prices where name is not null"), 2);

    EXPECT_TRUE(DropAllADSTempTables(c));
    EXPECT_EQ(scalarInt(c, "select count(*) from " + name), -999);
    EXPECT_EQ(scalarInt(c, "select count(*) from ab123456"), -999); // an earlier run's temporary table
    EXPECT_EQ(scalarInt(c, "select count(*) from orders"), 0);      // no generated name: kept
    EXPECT_FALSE(DropADSTable(c, "no_such_table").isEmpty());
    EXPECT_EQ(DropADSTable(c, "orders"), "");
    int bde = CreateConnectionFromLines(1, "bde", "BDE", {"DATABASE NAME=" + sqliteFile()});
    ASSERT_EQ(bde, 1);
    try {
        DropADSTable(bde, "x");
        FAIL();
    } catch (const EDataError& e) {
        EXPECT_EQ(e.message(), "Connection 1 is not dtADS");
    }
}

TEST_F(AccessFixture, StreamsMoveBlobsBetweenFieldsAndParams) {
    int c = sqliteConnection("main");
    ExecSQL("create table b(id integer primary key, data blob); insert into b values (1, x'00ff41')", c);
    int q = CreateSQL(c, oADSQuery, "q", false);
    SetSQLText(q, "select * from b", false);
    SQLOpen(q);
    int s = StreamCreate("");
    StreamLoadField(s, q, "data");
    StreamLoadField(s, q, "DATA");
    EXPECT_EQ(StreamOf(s).data(), QByteArray("\0\xff" "A\0\xff" "A", 6));
    SQLEdit(q);
    StreamSaveToField(s, q, "data");
    SQLPost(q);
    QSqlQuery check(md->Connections[c].Connection->database());
    ASSERT_TRUE(check.exec("select length(data) from b") && check.next());
    EXPECT_EQ(check.value(0).toInt(), 6);

    int p = CreateSQL(c, oADSQuery, "p", false);
    SetSQLText(p, "select :BLOB as v", false);
    StreamSaveToParam(s, p, "blob");
    EXPECT_EQ(StreamOf(s).position(), 0);
    EXPECT_EQ(GetParamAs(p, "BLOB", 0).toByteArray().size(), 6);
    int small = StreamCreate("small");
    StreamLoadParam(small, p, "blob"); // grows the stream instead of writing past its end
    EXPECT_EQ(StreamOf(small).data(), StreamOf(s).data());
    EXPECT_THROW(StreamLoadField(77, q, "data"), EDataError);
    EXPECT_THROW(StreamOf(-1), EDataError);
}

// The id statements the program's schema names for its connection files,
// drawn through a connection's id SQL.
class AccessProgramIds : public AccessFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessProgramIds, GeneratorsOfTheProgramTablesCountUp) {
    const bool pg = GetParam();
    const SchemaDialect dialect = pg ? SchemaDialect::PostgreSQL : SchemaDialect::SQLite;
    QStringList keys{"MXSQLGetId=" + ProgramGetIdSQL(dialect), "MXSQLUpdateId=" + ProgramUpdateIdSQL(dialect)};
    int c = pg ? pgConnection("main", "access_program_ids", keys) : sqliteConnection("main", keys);
    ASSERT_GE(c, 0);
    QSqlDatabase db = md->Connections[c].Connection->database();
    if (pg)
        ExecSQL("drop schema public cascade; create schema public", c);
    QString error;
    ASSERT_TRUE(CreateProgramTables(db, &error)) << error.toStdString();
    int first = GetIdField("MX_SCRID", c, "ID");
    EXPECT_EQ(GetIdField("MX_SCRID", c, "ID"), first + 1);
    int log = GetIdField("MX_LOGID", c, "id");
    EXPECT_EQ(GetIdField("MX_LOGID", c, "ID"), log + 1);
    EXPECT_FALSE(md->Connections[c].Connection->inTransaction());
    if (!pg) { // the program's SQL functions are there for the user-info SQL
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("select mx_check_password(null, 'x')")) << q.lastError().text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, AccessProgramIds, ::testing::Values(false, true));

// Several programs draw ids from one two-text generator at once, each
// through the product's own GetIdField (the tool iddraw): every draw
// succeeds and no id comes twice. On SQLite the drawers meet the file's
// write lock (in WAL mode, where readers never wait); on PostgreSQL the
// sessions are serializable, so a snapshot taken before the generator is
// held would read a stale value or fail.
class AccessIdsAtOnce : public AccessFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessIdsAtOnce, ProcessesDrawingTogetherNeverFailNorRepeatAnId) {
    const bool pg = GetParam();
    const QString program = QCoreApplication::applicationDirPath() + "/tools/iddraw/iddraw";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const QStringList ids{"MXSQLGetId=select NEXTID as ID from gens where NAME = '#GETID'",
                          "MXSQLUpdateId=update gens set NEXTID = NEXTID + 1 where NAME = '#GETID'"};
    QStringList section = ids;
    int c = -1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (pg) {
        section << "IsolationLever=ilSerializable";
        c = pgConnection("main", "access_ids_at_once", section);
        ASSERT_GE(c, 0);
        tamsel::test::PgServer& server = tamsel::test::PgServer::instance();
        section << QStringLiteral("LogonDatabase=%1:%2/access_ids_at_once").arg(server.host()).arg(server.port());
        env.insert("IDDRAW_USER", server.superUser());
        env.insert("IDDRAW_PASSWORD", server.superPassword());
        ExecSQL("drop table if exists gens", c);
    } else {
        c = sqliteConnection("main", ids);
        section << "ConnectionPath=" + sqliteFile();
        // Readers do not wait for a writer's commit here, so a draw that
        // read outside the writer's lock would see the old value.
        ExecSQL("pragma journal_mode=wal", c);
    }
    ExecSQL("create table gens(NAME varchar(20) primary key, NEXTID integer)", c);
    ExecSQL("insert into gens values ('MX_LOGID', 1)", c);

    constexpr int kProcesses = 4, kDraws = 40;
    std::vector<std::unique_ptr<QProcess>> drawers;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(program, QStringList{pg ? "4" : "3", QString::number(kDraws), "MX_LOGID"} + section);
        drawers.push_back(std::move(p));
    }
    QSet<int> seen;
    int drawn = 0;
    for (auto& p : drawers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) {
                seen.insert(line.toInt());
                ++drawn;
            }
    }
    EXPECT_EQ(drawn, kProcesses * kDraws);
    EXPECT_EQ(seen.size(), kProcesses * kDraws);
    EXPECT_EQ(scalarInt(c, "select NEXTID from gens"), 1 + kProcesses * kDraws);
}

INSTANTIATE_TEST_SUITE_P(Dialects, AccessIdsAtOnce, ::testing::Values(false, true));

// Another program holds the SQLite file's write lock a little longer than
// the connection waits: the draw answers busy, waits and draws again.
TEST_F(AccessFixture, IdDrawWaitsOutABusyDatabase) {
    int c = sqliteConnection("main", {"MXSQLGetId=select NEXTID as ID from gens where NAME = '#GETID'",
                                      "MXSQLUpdateId=update gens set NEXTID = NEXTID + 1 where NAME = '#GETID'",
                                      "MXQtOptions=QSQLITE_BUSY_TIMEOUT=10"});
    ExecSQL("create table gens(NAME varchar(20) primary key, NEXTID integer); insert into gens values ('G', 7)", c);
    std::promise<void> locked;
    std::thread other([&] {
        sqlite3* db = nullptr;
        sqlite3_open(sqliteFile().toUtf8().constData(), &db);
        sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    locked.get_future().wait();
    int id = -1;
    EXPECT_NO_THROW(id = GetIdField("G", c, "ID"));
    other.join();
    EXPECT_EQ(id, 7);
    EXPECT_EQ(scalarInt(c, "select NEXTID from gens"), 8);
}
