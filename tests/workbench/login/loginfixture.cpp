/*
 * Builds a throwaway login world on disk: a database holding the program's tables plus fixed
 * groups, users, menu, rights and MX_STR rows, and the ini files that point the program at it.
 * BuildSqlite or BuildPostgres opens a uniquely named Qt connection, calls fill, adds DEMO_ROWS,
 * closes and removes the connection, then passes its driver-specific MAIN keys to writeInis. Exec,
 * Query and AddScript go through withDatabase, which reopens the database from the postgres,
 * pgDatabase and sqliteFile values a Build call left, so a Build call must come first. Failures
 * return false and leave their text in error.
 */
#include "loginfixture.h"

#include "data/passwords.h"
#include "data/schema.h"
#include "platform/ini/inifile.h"
#include "support/pgserver.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace tamsel::test {

namespace {

// A fresh name per call keeps connections from separate worlds or helpers apart in Qt's
// process-wide connection registry; Id128 gives bare hex digits with no braces or dashes.
QString uniqueName() { return QStringLiteral("loginworld_") + QUuid::createUuid().toString(QUuid::Id128); }

// On failure error gets the driver's message followed by the statement, and false is returned;
// callers chain calls with && so the first failure stops the rest and its message survives.
bool run(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString& error) {
    QSqlQuery q(db);
    if (values.isEmpty()) { // statements without values (DDL among them) run unprepared
        if (!q.exec(sql)) {
            error = q.lastError().text() + QStringLiteral(": ") + sql;
            return false;
        }
        return true;
    }
    // Values bind positionally in list order, so they must match the ? placeholders left to right.
    if (!q.prepare(sql)) {
        error = q.lastError().text() + QStringLiteral(": ") + sql;
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error = q.lastError().text() + QStringLiteral(": ") + sql;
        return false;
    }
    return true;
}

} // namespace

QString LoginWorld::localIni() const { return dir.filePath(QStringLiteral("tamselW.ini")); }

// The program's tables come from the schema module, then fixed rows are inserted; each step runs
// only if every earlier one succeeded.
bool LoginWorld::fill(const QString& connectionName) {
    QSqlDatabase db = QSqlDatabase::database(connectionName);
    if (!data::CreateProgramTables(db, &error))
        return false;
    // A group of 0 means the user gets no MX_USGRU row and so belongs to no group.
    struct User {
        int id;
        const char* name;
        const char* password;
        int group;
    } users[] = {{1, "admin", "admin-pw", 1}, {2, "user", "user-pw", 2}, {3, "nogroup", "nogroup-pw", 0}};
    bool ok = run(db, QStringLiteral("insert into MX_USGR (ID, NAME, NAMEUP, DESCR) values (1, 'A', 'A', 'A')"), {}, error) &&
              run(db, QStringLiteral("insert into MX_USGR (ID, NAME, NAMEUP, DESCR) values (2, 'U', 'U', 'U')"), {}, error);
    for (const User& u : users) {
        // Stored IDs are offset by 100 (admin 101, user 102, nogroup 103), keeping them apart from
        // group IDs 1 and 2. DBNAME/DBPASS name the tamsel_app role on PostgreSQL and the literal
        // app on SQLite; NAMEPASS holds only the hash of the plain password.
        ok = ok && run(db,
                       QStringLiteral("insert into MX_US (ID, NAME, NAMEUP, DESCR, DBNAME, DBPASS, NAMEPASS) "
                                      "values (?, ?, ?, ?, ?, ?, ?)"),
                       {u.id + 100, QString::fromUtf8(u.name), QString::fromUtf8(u.name).toUpper(), QStringLiteral("d"),
                        postgres ? QStringLiteral("tamsel_app") : QStringLiteral("app"),
                        postgres ? QStringLiteral("app-secret") : QStringLiteral("app"),
                        data::HashPassword(QString::fromUtf8(u.password), 4)},
                       error);
        if (u.group)
            ok = ok && run(db, QStringLiteral("insert into MX_USGRU (IDUS, IDUSGR) values (?, ?)"), {u.id + 100, u.group},
                           error);
    }
    // The 2 in IDUSER of MX_PERM and MX_PERMS matches group ID 2, not a user ID, since user IDs
    // start at 101. Menu item 3 gets no MX_PERM row.
    ok = ok &&
         run(db,
             QStringLiteral("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SORTORD, ICONIND, "
                            "ICONINDS, NAMESCR) values (1, 0, 'Папка', 'ПАПКА', 1, 'Папка меню', 1, -1, -1, NULL), "
                            "(2, 1, 'Пункт', 'ПУНКТ', 0, 'Пункт меню', 2, -1, -1, 'HELLO'), "
                            "(3, 1, 'Секрет', 'СЕКРЕТ', 0, 'Секретный пункт', 3, -1, -1, 'SECRET')"),
             {}, error) &&
         run(db, QStringLiteral("insert into MX_PERM (IDUSER, IDMENU) values (2, 1), (2, 2)"), {}, error) &&
         run(db, QStringLiteral("insert into MX_PERMS (IDUSER, NAMESCR, NAMEUP) values (2, 'AddRow', 'ADDROW')"), {},
             error) &&
         run(db,
             QStringLiteral("insert into MX_STR (CODE, DESCR, ONAME1, ONAME2, ONAME3, OPOL, DNAME1, DNAME2, DNAME3, "
                            "DPOL, ISINT) values ('RUR', 'Рубли', 'Рубль', 'Рубля', 'Рублей', 'MS', 'Копейка', "
                            "'Копейки', 'Копеек', 'FD', 0), ('PIECE', 'Штуки', 'Штука', 'Штуки', 'Штук', 'FS', '', "
                            "'', '', '', 1)"),
             {}, error);
    return ok;
}

// Each connection handle lives in an inner block so it is destroyed before removeDatabase; Qt
// warns and keeps a connection that still has a live handle.
bool LoginWorld::BuildSqlite() {
    programFile = dir.filePath(QStringLiteral("tamsel"));
    sqliteFile = dir.filePath(QStringLiteral("world.db"));
    const QString name = uniqueName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqliteFile);
        ok = db.open() && fill(name) &&
             run(db, QStringLiteral("create table DEMO_ROWS (TXT varchar(100))"), {}, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    return writeInis({QStringLiteral("DriverName=SQLite"), QStringLiteral("Database=") + sqliteFile,
                      QStringLiteral("MXZeroUser=zero"), QStringLiteral("MXZeroUserPassword=zero"),
                      // SQLite runs inside the program, so the password may go into its SQL.
                      QStringLiteral("MXSQLGetUserInfo=select DBNAME as uname, DBPASS as upass, NAMEPASS as namepass "
                                     "from MX_US where NAME=:MXUSER and mx_check_password(NAMEPASS, :MXPASS)=1"),
                      QStringLiteral("MXSQLGetId=") + data::ProgramGetIdSQL(data::SchemaDialect::SQLite)});
}

// postgres and pgDatabase are set before anything can fail, so later withDatabase calls target
// this database whatever happens below.
bool LoginWorld::BuildPostgres(const QString& database) {
    postgres = true;
    pgDatabase = database;
    programFile = dir.filePath(QStringLiteral("tamsel"));
    PgServer& pg = PgServer::instance();
    if (!pg.ok()) {
        error = pg.error();
        return false;
    }
    // The role is created only when pg_roles lacks it, so building several worlds on the same
    // server does not fail on an existing role.
    if (!pg.createDatabase(database) ||
        !pg.psql(database, QStringLiteral("create extension if not exists pgcrypto; "
                                          "do $$ begin if not exists (select 1 from pg_roles where rolname='tamsel_app') "
                                          "then create role tamsel_app login password 'app-secret'; end if; end $$;"))) {
        error = pg.error();
        return false;
    }
    const QString name = uniqueName();
    bool ok = false;
    {
        QSqlDatabase db = pg.addConnection(name, database);
        // The grants come last so tamsel_app, the account stored in DBNAME, gets rights on every
        // table and sequence that fill and DEMO_ROWS created.
        ok = db.open() && fill(name) &&
             run(db, QStringLiteral("create table DEMO_ROWS (TXT varchar(100))"), {}, error) &&
             run(db, QStringLiteral("grant all on all tables in schema public to tamsel_app"), {}, error) &&
             run(db, QStringLiteral("grant all on all sequences in schema public to tamsel_app"), {}, error);
        // Only run and fill set error, so a failed open is reported through the connection's own
        // last error.
        if (!ok && error.isEmpty())
            error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    return writeInis({QStringLiteral("DriverName=PG"), QStringLiteral("Database=") + database,
                      QStringLiteral("HostName=") + pg.host(), QStringLiteral("MXQtPort=") + QString::number(pg.port()),
                      QStringLiteral("MXZeroUser=") + pg.superUser(),
                      QStringLiteral("MXZeroUserPassword=") + pg.superPassword(),
                      // The stored hash comes back; the program checks the password.
                      QStringLiteral("MXSQLGetUserInfo=select DBNAME as uname, DBPASS as upass, NAMEPASS as namepass "
                                     "from MX_US where NAME=:MXUSER"),
                      QStringLiteral("MXSQLGetId=") + data::ProgramGetIdSQL(data::SchemaDialect::PostgreSQL)});
}

// dbx.ini gets three sections from mainSection: MAIN as given, BADSQL with only its user-info
// query replaced by one selecting a missing column, and HIDDEN as given but with MXCanBeDefault
// False. Any failed step leaves one generic message.
bool LoginWorld::writeInis(const QStringList& mainSection) {
    const QDir d(dir.path());
    QStringList dbx = {QStringLiteral("[MAIN]"), QStringLiteral("MXCanBeDefault=True"),
                       QStringLiteral("MxCipherPassword=False")};
    dbx << mainSection;
    dbx << QStringLiteral("[BADSQL]") << QStringLiteral("MXCanBeDefault=True");
    for (const QString& line : mainSection)
        dbx << (line.startsWith(QStringLiteral("MXSQLGetUserInfo="))
                    ? QStringLiteral("MXSQLGetUserInfo=select no_such_column from MX_US where NAME=:MXUSER")
                    : line);
    dbx << QStringLiteral("[HIDDEN]") << QStringLiteral("MXCanBeDefault=False");
    dbx << mainSection;
    const bool ok =
        writeTextFile(d.filePath(QStringLiteral("dbx.ini")), dbx.join('\n') + '\n') &&
        writeTextFile(d.filePath(QStringLiteral("dbxdrivers.ini")),
                      QStringLiteral("[SQLite]\nMXQtDriver=QSQLITE\n[PG]\nMXQtDriver=QPSQL\n")) &&
        writeTextFile(d.filePath(QStringLiteral("connect.ini")),
                      QStringLiteral("[Path]\nDBXConnectFile=dbx.ini\nDBXDriversFile=dbxdrivers.ini\n"
                                     "DOAConnectFile=none.ini\nADSConnectFile=none.ini\nBDEConnectFile=none.ini\n"
                                     "ADOConnectFile=none.ini\n")) &&
        writeTextFile(d.filePath(QStringLiteral("none.ini")), QStringLiteral("; no connections\n")) &&
        QFile::setPermissions(d.filePath(QStringLiteral("dbx.ini")), QFile::ReadOwner | QFile::WriteOwner) &&
        writeTextFile(d.filePath(QStringLiteral("convert.ini")),
                      QStringLiteral("[Convert]\nLATIN=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
                                     "LATINLOWER=abcdefghijklmnopqrstuvwxyz\n")) &&
        writeTextFile(d.filePath(QStringLiteral("lang.ini")),
                      QStringLiteral("[Main]\nTitle=Тамсель\n[MessageBox]\nTitleError=Ошибка\nbtYes=Да\nbtNo=Нет\n"
                                     "btOK=OK\nbtCancel=Отмена\n[MainMenuPictures]\nSIZE=16\nPATH=pictures/\n"
                                     "ColorMask=16711935\n")) &&
        QDir().mkpath(d.filePath(QStringLiteral("pictures"))) && QDir().mkpath(d.filePath(QStringLiteral("tmp"))) &&
        writeTextFile(localIni(),
                      QStringLiteral("[User]\nDefaultUserName=admin\nDefaultDataBaseCode=MAIN=DBX\n[Path]\n"
                                     "TempPath=tmp/\nConnectFile=connect.ini\nConvertFile=convert.ini\n"
                                     "LangFile=lang.ini\n[Programm]\nPrinter=-1\n[ConvertChar]\n"
                                     "MainConvertFrom=LATINLOWER\nMainConvertTo=LATIN\nConvertData=False\n"
                                     "ConvertLangIni=False\n"));
    if (!ok)
        error = QStringLiteral("cannot write the ini files");
    return ok;
}

// Returns false when the connection cannot be opened or work returns false; the connection is
// closed and removed either way.
bool LoginWorld::withDatabase(const std::function<bool(QSqlDatabase&)>& work) {
    const QString name = uniqueName();
    bool ok = false;
    {
        QSqlDatabase db;
        if (postgres) {
            db = PgServer::instance().addConnection(name, pgDatabase);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(sqliteFile);
        }
        ok = db.open() && work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool LoginWorld::SetMainKey(const QString& key, const QString& value) {
    ini::IniFile dbx(QDir(dir.path()).filePath(QStringLiteral("dbx.ini")));
    dbx.writeString(QStringLiteral("MAIN"), key, value);
    if (!dbx.save()) {
        error = dbx.errorString();
        return false;
    }
    return true;
}

bool LoginWorld::Exec(const QString& sql) {
    return withDatabase([&](QSqlDatabase& db) { return run(db, sql, {}, error); });
}

// The lambda always returns true, so an empty result is the only sign of a failed query, a missing
// row or a connection that did not open.
QString LoginWorld::Query(const QString& sql) {
    QString value;
    withDatabase([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            value = q.value(0).toString();
        return true;
    });
    return value;
}

// The new ID is one more than the largest in MX_SCR, or 1 on an empty table since coalesce turns
// the null max into 0: with IDs 1 and 4 present the next is 5. The name fills NAME and DESCR, its
// upper case NAMEUP.
bool LoginWorld::AddScript(const QString& name, const QString& text) {
    return withDatabase([&](QSqlDatabase& db) {
        return run(db,
                   QStringLiteral("insert into MX_SCR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SCRDATA, HL) "
                                  "values ((select coalesce(max(ID), 0) + 1 from MX_SCR), 0, ?, ?, 0, ?, ?, 0)"),
                   {name, name.toUpper(), name, text}, error);
    });
}

} // namespace tamsel::test
