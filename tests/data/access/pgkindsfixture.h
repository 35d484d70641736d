// Connections of every kind that reaches a PostgreSQL server: the program's
// own driver (the Oracle layer), dbExpress naming it, and ODBC through the
// PostgreSQL ODBC driver, with its options as they come and with the one
// that makes it roll the whole transaction back after a failed statement
// (and its ANSI driver, and the option that has it roll nothing back); and
// a way to end a connection's session from the server's side.
#pragma once

#include "accessfixture.h"
#include "data/messagewindow.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "support/qtprint.h"

#include <QStringList>
#include <vector>

namespace tamsel::test {

enum class PgKind { OwnDriver, DbExpress, Odbc, OdbcWholeRollback, OdbcAnsi, OdbcDeclareFetch, OdbcNoRollback };

inline const char* NameOf(PgKind kind) {
    switch (kind) {
    case PgKind::OwnDriver: return "own driver";
    case PgKind::DbExpress: return "dbExpress";
    case PgKind::Odbc: return "ODBC";
    case PgKind::OdbcWholeRollback: return "ODBC, Protocol=7.4-1";
    case PgKind::OdbcAnsi: return "ODBC, ANSI driver";
    case PgKind::OdbcDeclareFetch: return "ODBC, UseDeclareFetch=1";
    case PgKind::OdbcNoRollback: return "ODBC, Protocol=7.4-0";
    }
    return "";
}

// The three kinds a user chooses among, with the ODBC driver's options as
// they come; a test's name for each.
inline const std::vector<PgKind> kThreePgKinds = {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc};
inline std::string TestNameOf(const ::testing::TestParamInfo<PgKind>& info) {
    switch (info.param) {
    case PgKind::OwnDriver: return "OwnDriver";
    case PgKind::DbExpress: return "DbExpress";
    default: return "Odbc" + std::to_string(int(info.param));
    }
}

inline const std::vector<PgKind> kAllPgKinds = {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc,
                                                PgKind::OdbcWholeRollback};
// The same with ODBC whose driver rolls nothing back after a failed
// statement: the program's savepoints alone undo one there.
inline const std::vector<PgKind> kAllPgKindsAndNoRollback = {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc,
                                                             PgKind::OdbcWholeRollback, PgKind::OdbcNoRollback};

class PgKindsFixture : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        previousLog = data::SetMessageLog(&log);
    }
    void TearDown() override {
        AccessFixture::TearDown();
        data::SetMessageLog(previousLog);
    }

    // A connection of the kind, named NAME, to database db (made when
    // missing) of the server, logged on; -1 (and a failure) when that is
    // not possible. Another port of the loopback may lead to the server.
    int connect(PgKind kind, const QString& name, const QString& db, PgServer& pg = PgServer::instance(),
                int port = 0) {
        if (port == 0)
            port = pg.port();
        EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
        if (!pg.ok() || !pg.createDatabase(db))
            return -1;
        int h = -1;
        switch (kind) {
        case PgKind::OwnDriver: return pgLogOn(name, db, {}, pg, port);
        case PgKind::DbExpress:
            h = data::CreateConnectionFromLines(2, name, name,
                                                {"DriverName=PG", "Database=" + db, "HostName=" + pg.host(),
                                                 "MXQtPort=" + QString::number(port)},
                                                {"MXQtDriver=QPSQL"});
            break;
        case PgKind::Odbc:
        case PgKind::OdbcWholeRollback:
        case PgKind::OdbcAnsi:
        case PgKind::OdbcDeclareFetch:
        case PgKind::OdbcNoRollback:
            h = data::CreateConnectionFromLines(
                5, name, name,
                {QStringLiteral("ConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver=PostgreSQL %1;"
                                "Server=%2;Port=%3;Database=%4;Uid=%5;Pwd=%6%7\"")
                     .arg(kind == PgKind::OdbcAnsi ? QStringLiteral("ANSI") : QStringLiteral("Unicode"), pg.host())
                     .arg(port)
                     .arg(db, pg.superUser(), pg.superPassword(),
                          kind == PgKind::OdbcWholeRollback  ? QStringLiteral(";Protocol=7.4-1")
                          : kind == PgKind::OdbcNoRollback   ? QStringLiteral(";Protocol=7.4-0")
                          : kind == PgKind::OdbcDeclareFetch ? QStringLiteral(";UseDeclareFetch=1")
                                                             : QString())});
            break;
        }
        EXPECT_GE(h, 0);
        EXPECT_TRUE(data::ConnectDatabase(h, pg.superUser(), pg.superPassword()))
            << data::LastConnectionError().toStdString();
        return h;
    }

    // The first value of a query on connection c.
    static QString value(int c, const QString& sql) {
        const int h = data::CreateSQL(c, data::oUniQuery, QString(), false);
        struct Free {
            int h;
            ~Free() { data::FreeSQL(h); }
        } free{h};
        data::SetSQLText(h, sql, false);
        data::SQLOpen(h);
        return data::GetFieldByNumberAs(h, 0, data::vAsString).toString();
    }

    // The server ends the backend of connection c, as an administrator's
    // pg_terminate_backend or a restart does; c learns of it at its next
    // statement.
    static bool endSession(int c, const QString& db) {
        const QString pid = value(c, QStringLiteral("select pg_backend_pid()"));
        return PgServer::instance().psql(db, QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    }

    // The ids in table t of database db, read by a session of its own.
    static QString ids(const QString& db, const QString& table = QStringLiteral("t"),
                       PgServer& pg = PgServer::instance()) {
        QString out;
        pg.psql(db, QStringLiteral("select coalesce(string_agg(id::text, ',' order by id), '') from ") + table, &out);
        return out.trimmed();
    }

    QStringList reconnectLines() const { return log.Lines.filter(QStringLiteral("установлено заново")); }

    data::TRecordingMessageLog log;
    data::TMessageLog* previousLog = nullptr;
};

} // namespace tamsel::test
