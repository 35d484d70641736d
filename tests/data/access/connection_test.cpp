// Connections created from sections of each layer, logging on and off, the
// login settings every set-up leaves, and freeing.
#include "accessfixture.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlmacro.h"
#include "data/localsettings.h"
#include "data/transaction.h"
#include "platform/sqldb/sqlerror.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

TEST_F(AccessFixture, ConnectionNamesSlotsAndLayerBytes) {
    int d = CreateConnectionFromLines(3, " default ", "A", {"ConnectionPath=" + sqliteFile()});
    EXPECT_EQ(d, 0);
    EXPECT_EQ(CreateConnectionFromLines(3, "Default", "A", {}), -1);
    EXPECT_EQ(CreateConnectionFromLines(7, "other", "A", {}), -1);
    EXPECT_EQ(CreateConnectionFromLines(3, "  ", "A", {}), -1);
    EXPECT_THROW(CreateConnectionFromLines(3, "bad name", "A", {}), EDataError);
    EXPECT_EQ(FindFreeSlot(rkConnections), 1); // nothing left behind
    EXPECT_EQ(md->Connections[0].AdsTableType, 2);
    EXPECT_EQ(md->Connections[0].AdsLockType, 1);
    int p = CreateConnectionFromLines(3, "prop", "B", {"ADSLockType=PROPRIETARY", "DefaultTableType=ttAdsNtx"});
    EXPECT_EQ(md->Connections[p].AdsLockType, 0);
    EXPECT_EQ(md->Connections[p].AdsTableType, 1);
    // Queries read NTX as CDX, tables keep NTX.
    EXPECT_EQ(SQLObjectOf(CreateSQL(p, oADSQuery, "", false)).AdsTableType, 0);
    EXPECT_EQ(SQLObjectOf(CreateSQL(p, oADSTable, "", false)).AdsTableType, 1);

    CreateConnectionFromLines(2, "x1", "X", {"DriverName=SQLite", "Database=" + sqliteFile()});
    CreateConnectionFromLines(2, "x2", "X", {"DriverName=SQLite", "Database=" + sqliteFile()});
    int x3 = CreateConnectionFromLines(2, "x3", "X", {"DriverName=SQLite", "Database=" + sqliteFile()});
    EXPECT_EQ(x3, 4);
    EXPECT_EQ(md->Connections[x3].TransDesc.TransactionID, 5u);
    EXPECT_EQ(md->Connections[0].TransDesc.TransactionID, 0u);
    EXPECT_THROW(CreateConnectionFromLines(5, "ado", "A", {"CommandTimeout=abc"}), std::exception);
    EXPECT_EQ(FindConnectionByName("ado"), -1);
}

TEST_F(AccessFixture, ConnectionLoginSettingsComeFromTheLastSetUp) {
    CreateConnectionFromLines(3, "one", "one", {"MXZeroUser=zero", "MXSQLGetId=select 1 as ID", "MxCipherPassword=true"});
    EXPECT_EQ(ConnectionLoginSettings().ZeroUser, "zero");
    EXPECT_TRUE(ConnectionLoginSettings().CipherPassword);
    int two = CreateConnectionFromLines(3, "two", "two", {"MXSQLGetId=select 2 as ID", "MXSQLUpdateId=  upd  "});
    EXPECT_EQ(ConnectionLoginSettings().ZeroUser, "");
    EXPECT_FALSE(ConnectionLoginSettings().CipherPassword);
    EXPECT_EQ(ConnectionLoginSettings().SQLUpdateId, "upd");
    EXPECT_EQ(md->Connections[two].GetIdSQL, "select 2 as ID");
    EXPECT_EQ(md->Connections[two].UpdateIdSQL, "upd");
    EXPECT_EQ(md->Connections[0].GetIdSQL, "select 1 as ID");
}

TEST_F(AccessFixture, ConnectionFromIniFilesOfEachRunnableLayer) {
    QString connFile = dir.filePath("conn.ini"), drvFile = dir.filePath("drivers.ini");
    ASSERT_TRUE(tamsel::test::writeTextFile(connFile,
        "[MAIN]\nDriverName=SQLiteDrv\nDatabase=" + sqliteFile() + "\n"
        "[BDEMAIN]\nDATABASE NAME=" + sqliteFile() + "\n"
        "[ORA]\nLogonDatabase=nowhere:1/none\n"
        "[ADOX]\nConnectionString=Provider=SQLOLEDB;Data Source=x\n"));
    ASSERT_TRUE(tamsel::test::writeTextFile(drvFile, "[SQLiteDrv]\nMXQtDriver=QSQLITE\nLibraryName=libx.so\n"));
    tamsel::ini::IniFile conn(connFile), drivers(drvFile);
    int dbx = CreateConnection(2, "dbx", "MAIN", conn, &drivers);
    int bde = CreateConnection(1, "bde", "BDEMAIN", conn);
    int ado = CreateConnection(5, "ado", "ADOX", conn);
    EXPECT_EQ(md->Connections[dbx].Settings.dbx.libraryName, "libx.so");
    EXPECT_TRUE(ConnectDatabase(dbx, "u", "p")) << LastConnectionError().toStdString();
    EXPECT_TRUE(ConnectDatabase(bde, "u", "p"));
    EXPECT_TRUE(IsDatabaseConnected(dbx));
    EXPECT_FALSE(ConnectDatabase(ado, "u", "p"));
    EXPECT_TRUE(LastConnectionError().contains("SQLOLEDB"));
    EXPECT_FALSE(IsDatabaseConnected(ado));
    EXPECT_EQ(GetSQLConnectionName(CreateSQL(bde, oBDEQuery, "", false)), "BDEMAIN");
    EXPECT_EQ(GetSQLConnectionName(CreateSQL(dbx, oSQLDataSet, "", false)), "DBX");
    EXPECT_EQ(GetSQLConnectionName(CreateSQL(dbx, oClientDataSet, "", false)), "none");

    EXPECT_FALSE(DisconnectDatabase(dbx));
    EXPECT_FALSE(IsDatabaseConnected(dbx));
    EXPECT_FALSE(DisconnectDatabase(77));
    EXPECT_FALSE(DisconnectDatabase(-3));
    EXPECT_FALSE(IsDatabaseConnected(600));
    EXPECT_TRUE(ConnectDatabase(77, "u", "p")); // empty slot: nothing to do
}

// A database file that holds the program's users is warned about, as a
// connection file is, when others may read it; once per file.
TEST_F(AccessFixture, ADatabaseFileOfUsersThatOthersCanReadIsWarnedAbout) {
    QStringList warnings;
    SetSettingsWarningSink([&](const QString& w) { warnings << w; });
    const QString plain = dir.filePath("plain.db");
    struct Case {
        QString file;
        bool users;
        QFile::Permissions rights;
        bool warned;
    } const cases[] = {
        {sqliteFile(), true, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, true},
        {sqliteFile(), true, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, true},
        {sqliteFile(), true, QFile::ReadOwner | QFile::WriteOwner, false},
        {plain, false, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + std::to_string(int(c.rights)));
        warnings.clear();
        ResetLocalSettings(); // each case may warn again
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "users_file");
            db.setDatabaseName(c.file);
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(c.users ? "create table if not exists MX_US (ID integer, NAMEPASS varchar(80))"
                                       : "create table if not exists OTHER (ID integer)");
            db.close();
        }
        QSqlDatabase::removeDatabase("users_file");
        ASSERT_TRUE(QFile::setPermissions(c.file, c.rights));
        for (int twice = 0; twice < 2; ++twice) {
            const int h = CreateConnectionFromLines(2, QString("users%1").arg(n++), "U",
                                                    {"MXQtDriver=QSQLITE", "Database=" + c.file});
            ASSERT_TRUE(ConnectDatabase(h, QString(), QString())) << LastConnectionError().toStdString();
        }
        if (c.warned) {
            ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
            EXPECT_TRUE(warnings[0].contains(QFileInfo(c.file).absoluteFilePath())) << warnings[0].toStdString();
            EXPECT_TRUE(warnings[0].contains("могут читать другие пользователи")) << warnings[0].toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        }
    }
    SetSettingsWarningSink(nullptr);
}

TEST_F(AccessFixture, ConnectionAdoUserAndPasswordAreQuoted) {
    int h = CreateConnectionFromLines(5, "ado", "ADO",
                                      {"ConnectionString=Provider=MSDASQL.1;Data Source=nosuchdsn;User ID=#USERNAME;Password=#PASSWORD"});
    EXPECT_EQ(md->Connections[h].AdoConnectionTemplate,
              "Provider=MSDASQL.1;Data Source=nosuchdsn;User ID=#USERNAME;Password=#PASSWORD");
    const QString secret = "s3cr;DSN=other";
    EXPECT_FALSE(ConnectDatabase(h, "bob", secret));
    EXPECT_FALSE(LastConnectionError().contains(secret));
    EXPECT_EQ(md->Connections[h].Connection->params().database, "DSN=nosuchdsn;UID=bob;PWD={s3cr;DSN=other}");
}

TEST_F(AccessFixture, ConnectionPostgresWrongPasswordKeepsTheMessageWithoutIt) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    QStringList sink;
    SetConnectionErrorSink([&](const QString& m) { sink << m; });
    int h = CreateConnectionFromLines(4, "ora", "ORA",
                                      {QStringLiteral("LogonDatabase=%1:%2/postgres").arg(pg.host()).arg(pg.port())});
    const QString wrong = "Not-The-Password-77";
    EXPECT_FALSE(ConnectDatabase(h, pg.superUser(), wrong));
    EXPECT_FALSE(IsDatabaseConnected(h));
    EXPECT_FALSE(LastConnectionError().isEmpty());
    EXPECT_FALSE(LastConnectionError().contains(wrong));
    ASSERT_EQ(sink.size(), 1);
    EXPECT_TRUE(ConnectDatabase(h, pg.superUser(), pg.superPassword()));
    EXPECT_TRUE(IsDatabaseConnected(h));
    EXPECT_TRUE(ConnectDatabase(h, pg.superUser(), wrong)); // already connected
    SetConnectionErrorSink(nullptr);
}

TEST_F(AccessFixture, ConnectionFreedUnderItsSqlObjectsRaisesClearly) {
    int c = sqliteConnection("main");
    ExecSQL("create table t(id integer primary key, name varchar(20)); insert into t values (1, 'a')", c);
    int q = CreateSQL(c, oADSQuery, "q", false);
    SetSQLText(q, "select * from t", false);
    SQLOpen(q);
    StartTransaction(c);
    ExecSQL("insert into t values (2, 'b')", c);
    EXPECT_TRUE(FreeConnection(c)); // rolls back first
    EXPECT_FALSE(FreeConnection(c));
    EXPECT_EQ(FindSQL("q"), q);     // the object stays ...
    SQLClose(q);
    try {
        SQLOpen(q);                 // ... and says what happened
        FAIL() << "opened on a freed connection";
    } catch (const EDataError& e) {
        EXPECT_TRUE(e.message().contains("freed")) << e.message().toStdString();
    }
    int again = sqliteConnection("main");
    QSqlQuery count(md->Connections[again].Connection->database());
    ASSERT_TRUE(count.exec("select count(*) from t") && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
}

TEST_F(AccessFixture, ConnectionSectionsComeFromTheLocalSettingsFiles) {
    QString adsFile = dir.filePath("ads.ini");
    ASSERT_TRUE(tamsel::test::writeTextFile(adsFile, "[SALES]\nConnectionPath=" + sqliteFile() +
                                                         "\nADSLockType=Proprietary\nMXSQLGetId=select 7 as ID\n"));
    QFile::setPermissions(adsFile, QFile::ReadOwner | QFile::WriteOwner);
    TLocalSettings saved = LocalSettings();
    LocalSettings().ADSConnectFile = adsFile;
    int h = CreateConnection(3, "sales", "SALES");
    LocalSettings() = saved;
    ASSERT_EQ(h, 0);
    EXPECT_EQ(md->Connections[h].AdsLockType, 0);
    EXPECT_EQ(md->Connections[h].GetIdSQL, "select 7 as ID");
    EXPECT_EQ(md->Connections[h].DataName, "SALES");
    EXPECT_TRUE(ConnectDatabase(h, "", ""));
    EXPECT_EQ(CreateConnection(3, "SALES", "SALES"), -1);
    EXPECT_EQ(CreateConnection(0, "other", "SALES"), -1);
}
