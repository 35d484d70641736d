#include "platform/sqldb/pgresultwait.h"

#include "platform/sqldb/statementwait.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace tamsel::sqldb {

namespace {

// The longest poll of an encrypted session's socket.
constexpr int kEncryptedPollMs = 10;

// The sessions whose result is awaited now (nested waits are of other
// sessions), and those a stop has cancelled whose error is still to come;
// per thread, as the sessions are used.
thread_local std::vector<PGconn*> awaited;
thread_local std::vector<PGconn*> cancelled;

bool Holds(const std::vector<PGconn*>& list, const PGconn* session) {
    return std::find(list.begin(), list.end(), session) != list.end();
}

void Drop(std::vector<PGconn*>& list, const PGconn* session) {
    list.erase(std::remove(list.begin(), list.end(), session), list.end());
}

// Asks the server to cancel the session's statement (over a connection of
// its own: the session itself is busy).
void CancelStatement(PGconn* session) {
    if (PGcancel* cancel = PQgetCancel(session)) {
        char reason[256];
        if (PQcancel(cancel, reason, sizeof reason) == 1 && !Holds(cancelled, session))
            cancelled.push_back(session);
        PQfreeCancel(cancel);
    }
}

} // namespace

bool WaitForPgResult(PGconn* session) {
    if (!session)
        return true;
    if (Holds(awaited, session))
        return false;
    if (!PQisBusy(session))
        return true;
    awaited.push_back(session);
    struct TDone {
        PGconn* session;
        ~TDone() { Drop(awaited, session); }
    } done{session};
    TStatementWait wait([session] { CancelStatement(session); });
    // What breaks off this loop (a broken socket, a session that cannot
    // read) is left to libpq's own wait, which reports it.
    while (PQisBusy(session)) {
        const int socket = PQsocket(session);
        const int flushed = PQflush(session);
        if (socket < 0 || flushed < 0)
            break;
        pollfd watched{socket, short(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
        // An encrypted session may hold what arrived in its own buffer,
        // where the socket does not show it: it is read again soon.
        const int timeoutMs = PQsslInUse(session) ? std::min(wait.MsUntilDue(), kEncryptedPollMs) : wait.MsUntilDue();
        if (poll(&watched, 1, timeoutMs) < 0 && errno != EINTR)
            break;
        if (!PQconsumeInput(session))
            break;
        if (wait.Due())
            wait.KeepAlive();
    }
    return true;
}

void NoteCancelledResult(PGconn* session, const PGresult* result) {
    if (!Holds(cancelled, session))
        return;
    if (result && PQresultStatus(result) != PGRES_FATAL_ERROR)
        return;
    Drop(cancelled, session);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::strcmp(state, "57014") == 0)
        MarkStatementStopped();
}

} // namespace tamsel::sqldb
