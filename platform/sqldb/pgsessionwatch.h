// What the program keeps of a PostgreSQL session apart from its driver:
// whether the session still exists, and what the server said of its
// transaction.
//
// A driver frees its libpq session when it closes, and the PostgreSQL ODBC
// driver frees it as soon as it finds the session lost (the server ended
// the backend): from then on the session's memory is no longer a session,
// and nothing may read it. The program defines PQfinish itself, as it
// defines PQgetResult (pggetresult.h; every executable that links the layer
// exports both), so it learns of every session freed, by whichever driver,
// before libpq frees it: the records of the session are dropped then
// (NotePgSessionFreed), and a watch marks it freed.
//
// A connection holds a TPgSessionWatch of its session, which outlives the
// session: once the session is freed the watch answers from what it saw
// last, and gives no session to look into.
//
// The end of every statement passes the program's PQgetResult, which notes
// on the watch whether the session is inside a transaction block after it
// (as the server said then: a session that broke keeps the last word it
// had) and, when a transaction ended, how: with its work stored (a COMMIT
// the server answered as such), rolled back (a ROLLBACK, a COMMIT of a
// failed transaction, which the server answers with ROLLBACK, the ODBC
// driver's own roll-back after an error), refused (a COMMIT the server
// failed: a deferred key broken, a serialization failure; the server gives
// such a statement no tag, and nothing of the transaction is stored), or
// prepared for a two-phase commit.
//
// It notes besides whether the transaction block has run a statement that
// may have taken the transaction's snapshot: anything but the statements
// of transaction control, settings, SHOW and LOCK TABLE. The server takes
// the transaction's own characteristics (SET TRANSACTION ...) only before
// that.
#pragma once

#include <QtGlobal>
#include <memory>

struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

class TPgSessionWatch {
public:
    // The session while it exists; null once a driver has freed it.
    pg_conn* session() const { return session_; }
    bool freed() const { return session_ == nullptr; }
    // The session is gone: freed, or broken (libpq's own status).
    bool gone() const;
    // Inside a transaction block (however begun) after the latest
    // statement the server answered.
    bool inTransaction() const { return inTransaction_; }
    // How many transactions have ended since the watch began, and how the
    // latest of them ended.
    quint64 transactionsEnded() const { return ended_; }
    enum class End { Stored, RolledBack, Refused, Prepared };
    End lastEnd() const { return lastEnd_; }
    bool lastEndStored() const { return lastEnd_ == End::Stored; }
    // The transaction block the session is in has run a statement that may
    // have taken its snapshot (false outside a transaction block).
    bool queriedInTransaction() const { return queried_; }

private:
    friend void NotePgStatementResult(pg_conn* session, const pg_result* res);
    friend void NotePgSessionFreed(pg_conn* session);
    friend std::shared_ptr<const TPgSessionWatch> WatchPgSession(pg_conn* session);

    enum class EndTag { None, Commit, Rollback, Prepare };
    pg_conn* session_ = nullptr;
    bool inTransaction_ = false;
    bool queried_ = false;
    quint64 ended_ = 0;
    End lastEnd_ = End::Stored;
    EndTag tag_ = EndTag::None; // the latest COMMIT, ROLLBACK or PREPARE TRANSACTION of the statement under way
};

// The watch of an open session (the same one for every caller while the
// session lives); null for a null session.
std::shared_ptr<const TPgSessionWatch> WatchPgSession(pg_conn* session);

// For the program's PQgetResult: notes a result of the session (null: the
// statement has given all its results).
void NotePgStatementResult(pg_conn* session, const pg_result* res);

// For the program's PQfinish: the session is about to be freed. Its
// watch is marked freed, and the other records the layer keeps of it (its
// latest server error, its tie to an ODBC driver) are dropped.
void NotePgSessionFreed(pg_conn* session);

} // namespace tamsel::sqldb
