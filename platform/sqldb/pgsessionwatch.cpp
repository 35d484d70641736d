#include "platform/sqldb/pgsessionwatch.h"

#include "platform/sqldb/odbcpgservertexts.h"
#include "platform/sqldb/pggetresult.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgoutputsettings.h"
#include "platform/sqldb/pgreadcheck.h"
#include "platform/sqldb/pgparamtypes.h"
#include "platform/sqldb/pgservererror.h"

#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace tamsel::sqldb {

namespace {

// Sessions live on the thread that opened them, and so do their watches.
thread_local std::vector<std::shared_ptr<TPgSessionWatch>> watches;

TPgSessionWatch* watchOf(const PGconn* session) {
    for (const auto& w : watches)
        if (w->session() == session)
            return w.get();
    return nullptr;
}

// A result of a statement that takes no snapshot of the transaction: its
// control, a setting, SHOW, LOCK TABLE.
bool takesNoSnapshot(const PGresult* res) {
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return false;
    static const char* const tags[] = {"BEGIN", "START TRANSACTION", "SAVEPOINT", "RELEASE", "ROLLBACK", "SET",
                                       "RESET", "SHOW",  "LOCK TABLE",        "SET CONSTRAINTS"};
    const char* tag = PQcmdStatus(const_cast<PGresult*>(res));
    for (const char* t : tags)
        if (std::strcmp(tag, t) == 0)
            return true;
    return false;
}

} // namespace

bool TPgSessionWatch::gone() const { return !session_ || PQstatus(session_) != CONNECTION_OK; }

std::shared_ptr<const TPgSessionWatch> WatchPgSession(PGconn* session) {
    if (!session)
        return nullptr;
    for (const auto& w : watches)
        if (w->session() == session)
            return w;
    auto w = std::make_shared<TPgSessionWatch>();
    w->session_ = session;
    const PGTransactionStatusType status = PQtransactionStatus(session);
    w->inTransaction_ = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    watches.push_back(w);
    return w;
}

void NotePgStatementResult(PGconn* session, const PGresult* res) {
    TPgSessionWatch* w = watchOf(session);
    if (!w)
        return;
    using EndTag = TPgSessionWatch::EndTag;
    if (res) {
        // ROLLBACK TO SAVEPOINT has the tag ROLLBACK too: whether a
        // transaction ended is told by the session's state at the
        // statement's end, how it ended by the latest of these tags.
        if (PQresultStatus(res) == PGRES_COMMAND_OK) {
            const char* tag = PQcmdStatus(const_cast<PGresult*>(res));
            if (std::strcmp(tag, "COMMIT") == 0)
                w->tag_ = EndTag::Commit;
            else if (std::strcmp(tag, "ROLLBACK") == 0)
                w->tag_ = EndTag::Rollback;
            else if (std::strcmp(tag, "PREPARE TRANSACTION") == 0)
                w->tag_ = EndTag::Prepare;
        }
        if (!takesNoSnapshot(res))
            w->queried_ = true;
        return;
    }
    switch (PQtransactionStatus(session)) {
    case PQTRANS_IDLE:
        if (w->inTransaction_) {
            ++w->ended_;
            // A transaction that ended under a statement without any of
            // these tags ended by its failure: the server refused the COMMIT.
            switch (w->tag_) {
            case EndTag::Commit: w->lastEnd_ = TPgSessionWatch::End::Stored; break;
            case EndTag::Rollback: w->lastEnd_ = TPgSessionWatch::End::RolledBack; break;
            case EndTag::Prepare: w->lastEnd_ = TPgSessionWatch::End::Prepared; break;
            case EndTag::None: w->lastEnd_ = TPgSessionWatch::End::Refused; break;
            }
        }
        w->inTransaction_ = false;
        w->queried_ = false;
        break;
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
        w->inTransaction_ = true;
        break;
    default:
        // A broken session tells nothing any more: its last word stands.
        break;
    }
    w->tag_ = EndTag::None;
}

void NotePgSessionFreed(PGconn* session) {
    std::erase_if(watches, [&](const std::shared_ptr<TPgSessionWatch>& w) {
        if (w->session() != session)
            return false;
        w->session_ = nullptr;
        return true;
    });
    ForgetOdbcSession(session);
    ForgetPgSession(session);
    ForgetOdbcServerTexts(session);
    ForgetPgReadResults(session);
    ForgetPgOutputSettings(session);
    ForgetPgParamTypes(session);
}

} // namespace tamsel::sqldb

// The program's PQfinish: every session a driver frees passes here first.
extern "C" void PQfinish(PGconn* session) {
    using FinishFn = void (*)(PGconn*);
    static const auto real = reinterpret_cast<FinishFn>(tamsel::sqldb::NextLibpqFunction("PQfinish"));
    if (session)
        tamsel::sqldb::NotePgSessionFreed(session);
    real(session);
}
