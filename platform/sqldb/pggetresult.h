// The program's own PQgetResult, which every result of every PostgreSQL
// session passes on its way to a driver.
//
// The client library (libpq) hands a statement's results out one at a time
// through PQgetResult. The program defines that function itself (every
// executable that links this layer exports it), so Qt's PostgreSQL driver,
// the PostgreSQL ODBC driver, libpq's own PQexec and this layer all call
// it; it waits for the answer the program's way (pgresultwait.h: the
// windows kept alive, the statement cancelled at a stop), calls libpq's own
// and then, before a result is handed on:
// - ends a COPY through the client that the server started (pgcopyguard.h);
// - notes the error of a failed statement by its fields (pgservererror.h);
// - notes the session's transaction state after a statement
//   (pgsessionwatch.h), and whether the parameter types kept for it still
//   hold (pgparamtypes.h);
// - counts the results that held reals or money and the statements that
//   ran after rows, for the check of a result's reading (pgreadcheck.h),
//   and whether the settings reals and money are written by may have
//   changed (pgoutputsettings.h);
// - screens a result of an ODBC connection's session for texts that
//   cannot be read (pgodbcsession.h), and keeps the server's texts of its
//   dates and time stamps (odbcpgservertexts.h);
// - after a statement's last result, wakes the notification reader of the
//   session (pgnotifications.h): libpq keeps the notifications that came
//   while the statement ran, and no data on the socket tells of them.
#pragma once

struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// libpq's own PQgetResult, the one after the program's.
pg_result* LibpqGetResult(pg_conn* session);

// libpq's own function of that name, the one after the program's that
// stands in for it (PQgetResult, PQfinish); the program ends when libpq
// has none.
void* NextLibpqFunction(const char* name);

} // namespace tamsel::sqldb
