/*
 * Supplies the program's PQgetResult, which every call for a session's next result reaches. It
 * waits for the result, takes it from libpq's own function, has a COPY through the client ended,
 * passes the result through each noting step in turn and hands on what the ODBC screen returns.
 */
#include "platform/sqldb/pggetresult.h"

#include "platform/sqldb/odbcpgservertexts.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgnotifications.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgoutputsettings.h"
#include "platform/sqldb/pgreadcheck.h"
#include "platform/sqldb/pgparamtypes.h"
#include "platform/sqldb/pgresultwait.h"
#include "platform/sqldb/pgservererror.h"
#include "platform/sqldb/pgsessionwatch.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <libpq-fe.h>

namespace tamsel::sqldb {

void* NextLibpqFunction(const char* name) {
    // RTLD_NEXT searches only the objects loaded after this one, so the program's own definition
    // is skipped and libpq's is found.
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "tamsel: libpq's %s not found\n", name);
        std::abort();
    }
    return f;
}

PGresult* LibpqGetResult(PGconn* session) {
    using GetResultFn = PGresult* (*)(PGconn*);
    // Looked up once, on the first call; a failed lookup ends the program there.
    static const auto real = reinterpret_cast<GetResultFn>(NextLibpqFunction("PQgetResult"));
    return real(session);
}

} // namespace tamsel::sqldb

extern "C" PGresult* PQgetResult(PGconn* session) {
    using namespace tamsel::sqldb;
    // A session whose result is awaited already gets none (pgresultwait.h).
    if (!WaitForPgResult(session))
        return nullptr;
    PGresult* first = LibpqGetResult(session);
    NoteCancelledResult(session, first);
    PGresult* res = EndClientCopy(session, first);
    // Null marks the end of a statement's results, and libpq may hold notifications that came
    // meanwhile.
    if (!res)
        WakeNotificationReader(session);
    NotePgResult(session, res);
    NotePgStatementResult(session, res);
    NotePgReadResult(session, res);
    NotePgOutputResult(session, res);
    NotePgParamTypesResult(session, res);
    PGresult* screened = ScreenOdbcResult(session, res);
    KeepOdbcServerTexts(session, screened);
    return screened;
}
