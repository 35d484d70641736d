// Scripts that change rows and write them back on SQLite or PostgreSQL,
// through each kind of connection that reaches PostgreSQL, with a second
// session on the same database to change rows in between.
#pragma once

#include "sqllibsfixture.h"

#include "support/pgserver.h"

#include <string>

namespace tamsel::test {

class WriteBackScripts : public SqlLibsFixture {
protected:
    // The script with connections c and o (a second session on the same
    // database) of the driver type given opened before the body; an SQL
    // text run on PostgreSQL before (tables the body works on); routines
    // of the script's own declared before its body.
    QString script(bool postgres, const QString& body, const char* driverType = "dtDbExpress",
                   const QString& setUp = QString(), const QString& routines = QString()) {
        QString section = QStringLiteral("SQLITE_ACC"), user, password;
        if (postgres) {
            EXPECT_TRUE(writePgSection(QStringLiteral("sqllibs_writeback"), odbcOptions)) << "no server";
            PgServer& pg = PgServer::instance();
            section = QStringLiteral("PG_ACC");
            user = pg.superUser();
            password = pg.superPassword();
            EXPECT_TRUE(pg.psql(QStringLiteral("sqllibs_writeback"),
                                QStringLiteral("drop schema public cascade; create schema public;"
                                               "alter database sqllibs_writeback reset all;") +
                                    setUp));
        } else {
            writeSqliteSection();
        }
        return QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var c, o, q, t, k, p: integer; v, w, x, y: variant; d: double;
procedure Show(statement: string);
var r: integer;
begin
  r := CREATESQL(o, oUniQuery, '');
  SetSQLText(r, statement); Open(r);
  while not EOF(r) do begin WriteLog(GetFieldAsString(r, 'S')); Next(r); end;
  FreeSQL(r);
end;
procedure Attempt(what: string; ds: integer);
begin
  try ApplyUpdates(ds); WriteLog(what + ' applied');
  except
    if Pos('another user', GetLastErrorAsString) > 0 then WriteLog(what + ' refused')
    else WriteLog(what + ' failed: ' + GetLastErrorAsString);
    CancelUpdates(ds);
  end;
end;
%6
begin
  c := CreateConnection(%5, 'MAIN', '%1'); Connect(c, '%2', '%3');
  o := CreateConnection(%5, 'OTHER', '%1'); Connect(o, '%2', '%3');
%4
end.)")
            .arg(section, user, password, body, QLatin1String(driverType), routines);
    }

    // Options of the ODBC driver for the ADO connections ("K=V;...").
    QString odbcOptions;
};

// The kinds of connection that reach PostgreSQL: the program's own driver
// (the Oracle layer), dbExpress naming it, and ADO through ODBC.
struct Kind {
    const char* name;
    const char* driverType;
};
inline const Kind kKinds[] = {{"own driver", "dtDOA"}, {"dbExpress", "dtDbExpress"}, {"ADO", "dtADO"}};
inline std::string kindName(const ::testing::TestParamInfo<Kind>& i) { return i.param.driverType; }

class WriteBackKinds : public WriteBackScripts, public ::testing::WithParamInterface<Kind> {
protected:
    // The script on PostgreSQL, c and o of the kind tested.
    QString script(const QString& body, const QString& setUp = QString(), const QString& routines = QString()) {
        return WriteBackScripts::script(true, body, GetParam().driverType, setUp, routines);
    }
};

} // namespace tamsel::test
