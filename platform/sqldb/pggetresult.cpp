#include "platform/sqldb/pggetresult.h"

#include "platform/sqldb/odbcpgservertexts.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgnotifications.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgresultwait.h"
#include "platform/sqldb/pgservererror.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <libpq-fe.h>

namespace tamsel::sqldb {

PGresult* LibpqGetResult(PGconn* session) {
    using GetResultFn = PGresult* (*)(PGconn*);
    static const GetResultFn real = [] {
        const auto f = reinterpret_cast<GetResultFn>(dlsym(RTLD_NEXT, "PQgetResult"));
        if (!f) {
            std::fputs("tamsel: libpq's PQgetResult not found\n", stderr);
            std::abort();
        }
        return f;
    }();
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
    if (!res)
        WakeNotificationReader(session);
    NotePgResult(session, res);
    PGresult* screened = ScreenOdbcResult(session, res);
    KeepOdbcServerTexts(session, screened);
    return screened;
}
