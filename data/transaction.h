// The program's transactions per connection.
//
// Each connection slot has its own InTransaction flag; the layers differ in
// what they ask the database and when they trust the flag (dbExpress and the
// Borland Database Engine ask the connection, Oracle, Advantage and ADO
// trust the flag). A start that the database refuses raises on every layer,
// so statements meant for a transaction never commit one by one unnoticed.
// A handle that holds no connection raises "invalid handle N" in all three.
//
// A transaction whose connection was lost (the server went away) cannot be
// committed: CommitTransaction and RollbackTransaction then raise an error
// naming the connection instead of passing, so nothing is reported as
// committed that the server has dropped. A commit that fails for another
// reason (the transaction had failed, the server rolled it back or refused
// the COMMIT) raises too, and leaves the flag as the connection's
// transaction is: a transaction it ended is no longer taken for open.
#pragma once

#include <QString>
#include <vector>

namespace tamsel::data {

void StartTransaction(int connection);
void CommitTransaction(int connection);
void RollbackTransaction(int connection);

// Runs body; when it raises, runs rollBack and raises body's error again.
// A roll-back that fails too (a lost connection fails it) is dropped: the
// first error is the one the caller sees. Every roll-back of the program's
// own transactions goes through here.
template <class Body, class RollBack> decltype(auto) RollBackOnError(Body&& body, RollBack&& rollBack) {
    try {
        return body();
    } catch (...) {
        try {
            rollBack();
        } catch (...) {
        }
        throw;
    }
}

// Runs body inside a transaction of the connection and commits it; when
// body or the commit raises, rolls back and raises the first error again.
template <class Body> void RunInTransaction(int connection, Body&& body) {
    StartTransaction(connection);
    RollBackOnError(
        [&] {
            body();
            CommitTransaction(connection);
        },
        [connection] { RollbackTransaction(connection); });
}

// Rolls back whatever transaction the slot has open and clears its flag;
// never raises (connection clean-ups).
void DiscardTransaction(int connection) noexcept;

// What RollbackOpenTransactions did on one connection.
struct TDiscardedTransaction {
    int Handle = -1;
    QString Name;
    bool Lost = false; // the connection was lost: the server had dropped it already
    QString Error;     // the rollback failed with this message
};
// Rolls back the open transaction of every connection slot (the clean-up
// of a failed script run, the logout), also one a script began with its own
// SQL (BEGIN), and tells which ones there were; a transaction lost with its
// session since the last call is told as lost, also one whose failed
// commit the script saw (sqldb::Connection::takeLostTransaction).
std::vector<TDiscardedTransaction> RollbackOpenTransactions();

} // namespace tamsel::data
