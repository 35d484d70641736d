#include "platform/sqldb/pgcopyguard.h"

#include "platform/sqldb/pgresultwait.h"
#include "platform/sqldb/pgsession.h"

#include <QSqlDriver>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <libpq-fe.h>

namespace tamsel::sqldb {

namespace {

// COPYs ended on this thread; statements run on one thread, one at a time.
thread_local quint64 endedCopies = 0;

using GetResultFn = PGresult* (*)(PGconn*);

// libpq's own PQgetResult: the next one after the program's.
GetResultFn libpqGetResult() {
    static const GetResultFn real = [] {
        const auto f = reinterpret_cast<GetResultFn>(dlsym(RTLD_NEXT, "PQgetResult"));
        if (!f) {
            std::fputs("tamsel: libpq's PQgetResult not found\n", stderr);
            std::abort();
        }
        return f;
    }();
    return real;
}

bool isClientCopy(const PGresult* res) {
    switch (PQresultStatus(res)) {
    case PGRES_COPY_IN: case PGRES_COPY_OUT: case PGRES_COPY_BOTH: return true;
    default: return false;
    }
}

// Ends the session's COPY of the given kind; false when the session could
// not be told or read (it is broken).
bool endCopy(PGconn* session, ExecStatusType kind) {
    if (kind == PGRES_COPY_IN)
        // The server fails the statement with this reason: nothing is loaded.
        return PQputCopyEnd(session, "COPY through the client is not done by this program") == 1;
    if (kind == PGRES_COPY_BOTH) {
        // A replication stream: its end leaves the session ready for
        // commands; what the server sends until then is read below.
        if (PQputCopyEnd(session, nullptr) != 1)
            return false;
    } else if (PGcancel* cancel = PQgetCancel(session)) {
        // Rows to the client: the server is asked to stop sending them.
        char reason[256];
        PQcancel(cancel, reason, sizeof reason);
        PQfreeCancel(cancel);
    }
    char* data = nullptr;
    int size;
    while ((size = PQgetCopyData(session, &data, 0)) > 0)
        PQfreemem(data);
    return size == -1;
}

} // namespace

SqlError ClientCopyError() {
    return SqlError(QStringLiteral("COPY ... FROM STDIN и COPY ... TO STDOUT не выполняются: программа не передает "
                                   "серверу строки потоком и не принимает их от него. Пишите строки командой INSERT, "
                                   "читайте командой SELECT."));
}

bool ClientCopyGuardInForce() {
    return dlsym(RTLD_DEFAULT, "PQgetResult") == reinterpret_cast<void*>(&PQgetResult);
}

void DropUnreadResults(pg_conn* session) {
    if (!session || PQtransactionStatus(session) != PQTRANS_ACTIVE)
        return;
    while (PGresult* pending = PQgetResult(session))
        PQclear(pending);
}

TClientCopyWatch::TClientCopyWatch(const QSqlDriver* driver) : driver_(driver) {
    DropUnreadResults(PgSessionOf(driver));
    endedBefore_ = endedCopies;
}

void TClientCopyWatch::check() const {
    if (endedCopies != endedBefore_)
        throw ClientCopyError();
}

void TClientCopyWatch::checkRest() const {
    DropUnreadResults(PgSessionOf(driver_));
    check();
}

} // namespace tamsel::sqldb

// The program's PQgetResult (see pgcopyguard.h): libpq's, after a wait
// that keeps the windows alive and cancels the statement at a stop
// (pgresultwait.h), with a COPY through the client ended before a result
// is handed on. A session whose COPY cannot be ended (its connection broke)
// answers that nothing is left, so the caller stops and its next statement
// meets the broken session.
extern "C" PGresult* PQgetResult(PGconn* session) {
    using namespace tamsel::sqldb;
    if (!WaitForPgResult(session))
        return nullptr;
    PGresult* res = libpqGetResult()(session);
    NoteCancelledResult(session, res);
    while (res && isClientCopy(res)) {
        const ExecStatusType kind = PQresultStatus(res);
        PQclear(res);
        ++endedCopies;
        const bool ended = endCopy(session, kind);
        res = libpqGetResult()(session);
        if (!ended && res && isClientCopy(res)) {
            PQclear(res);
            return nullptr;
        }
    }
    return res;
}
