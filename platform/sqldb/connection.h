// One open-able database connection of Qt SQL, as a layer's connection
// component stands for it.
//
// Each Connection owns a QSqlDatabase under a name of its own. Opening keeps
// the failure's message (never the password) for the caller. Options the
// section does not set get defaults (EffectiveConnectOptions): SQLite waits
// for a lock held by another program instead of answering "database is
// locked" at once, and PostgreSQL connections time out and send keepalives,
// so a server that stops answering fails a statement instead of hanging it.
//
// Transactions are tracked here: SQLite is asked through its own API whether
// one is open, the other drivers are tracked by what was begun, committed
// and rolled back. A PostgreSQL session, through its own driver or ODBC, is
// watched besides (pgsessionwatch.h): whether it is inside a transaction
// however begun, and how each of its transactions ended.
//
// Long statements. The statements of an open SQLite connection are watched
// (sqlitewatch.h), those of PostgreSQL sessions by the program's own
// PQgetResult: while one runs, the windows stay alive and a stop ends it
// (statementwait.h).
//
// Atomic work. atomically() runs work that must take full effect or none: in
// a transaction of its own, or, inside an open transaction (however begun),
// under a savepoint. statement() runs one statement so that its failure
// undoes only itself: PostgreSQL aborts a whole transaction on a failed
// statement, so there (through its own driver or ODBC) the statement runs
// under a savepoint; the other databases keep the transaction going by
// themselves. A text that controls the transaction itself (a script's
// SAVEPOINT, COMMIT, ...) runs without one (transactioncontrol.h). Outside
// a transaction, a statement that has run on the server and whose result
// could not be read has changed what it changed all the same, and its error
// says so.
//
// StartTransaction inside a transaction the script's own SQL began on a
// PostgreSQL session joins it (begin()), whatever the driver: Commit and
// RollBack end the whole of it. A transaction the ODBC driver begins and
// ends by itself under a statement (for the cursor it reads rows through)
// is nobody else's: its end, or the session's loss under it, leaves the
// script's and the program's transactions alone.
//
// A transaction that was thrown away under the script is failed, with the
// reason, until it is ended: its statements fail without being sent, and
// its commit fails, whether the program began it or the script's own SQL
// did (which its own COMMIT or ROLLBACK then ends). So goes a transaction
// whose session was lost (the server ended the backend or restarted, the
// network dropped it), one the ODBC driver rolled back whole after a failed
// statement (its option Protocol=7.4-1), one the program could not roll
// back to its own savepoint, and one a script's SQL rolled back under the
// program's. A commit the server answered with ROLLBACK fails too.
//
// A COMMIT the server refused (a deferred key broken, a serialization
// failure) has ended the transaction with nothing stored. Commit and the
// script's own COMMIT or END then fail with the server's reason and
// SQLSTATE, and the connection is back in autocommit on every driver (the
// ODBC driver, which keeps its autocommit off after a commit that failed,
// has it turned on again), so the next statement is stored. The script's
// COMMIT refused inside the program's transaction fails that transaction,
// with the server's reason, until Commit or RollBack ends it.
//
// Texts without parameters may hold several statements; on SQLite, whose Qt
// driver refuses that, they run statement by statement through the SQLite
// API.
//
// Lost connections. A connection that was opened and whose session has gone
// (the server restarted, the network dropped it; through ODBC also a
// session the ODBC driver has freed) is lost(). Before each statement,
// ensureLive() hands a lost connection to the reconnector its owner
// installed (which opens it again with the same parameters, reopen(), and
// says so); a connection with a transaction under way (the program's or the
// script's own) is never reconnected, so no part of a transaction runs again
// on a new session by itself: the transaction fails as above until it is
// ended, and the loss is kept for the run's end to tell
// (takeLostTransaction).
#pragma once

#include "platform/sqldb/layersettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel::sqldb {

class SqlError;
class TOdbcSessionCapture;
class TPgSessionWatch;
struct TTransactionControl;

// The connect options handed to the driver: the section's options, then the
// defaults for the keys they leave out (SQLite: a 30 s busy wait; PostgreSQL:
// connect timeout, TCP keepalives and a TCP user timeout).
QString EffectiveConnectOptions(const ConnectParams& params);

class Connection {
public:
    explicit Connection(const ConnectParams& params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectParams& params() const { return params_; }
    // The database name handed to the driver (ADO sets its ODBC string here).
    void setDatabaseName(const QString& name);

    // Logs on; false keeps the failure in lastError(), the password removed.
    bool open(const QString& user, const QString& password);
    void close();
    bool isOpen() const;

    // Opened, not closed since, and its session gone.
    bool lost() const;
    // Drops the lost session and logs on again (open()); when that fails,
    // the connection stays lost.
    bool reopen(const QString& user, const QString& password);
    using Reconnector = std::function<void(Connection&)>;
    void setReconnector(Reconnector reconnector) { reconnector_ = std::move(reconnector); }
    // Before a statement (its text, where it has one): a lost connection
    // without a transaction under way goes to the reconnector, once for this
    // statement (what it does not mend, the statement then meets; the next
    // statement tries again). SqlError, the statement not to be sent, while
    // a failed transaction is under way: the text of a COMMIT or ROLLBACK
    // ends one the script's SQL began (a COMMIT fails with the reason; so
    // does a ROLLBACK of a transaction whose session was lost, as RollBack
    // does).
    void ensureLive(const QString& text = QString());
    const QString& lastError() const { return lastError_; }

    QSqlDatabase database() const;
    const QString& connectionName() const { return name_; }
    bool isSqlite() const;
    // Qt's PostgreSQL driver (not ODBC, whatever server it reaches).
    bool isPostgres() const;
    bool isOdbc() const;
    // A PostgreSQL server, through Qt's PostgreSQL driver or through ODBC.
    bool reachesPostgres() const { return isPostgres() || isPgOdbc(); }

    // SqlError when the driver refuses. Inside a transaction the script's
    // own SQL began on a PostgreSQL session, joins it: Commit and RollBack
    // end the whole of it, the script's work before it included.
    void begin();
    // SqlError when the driver refuses, when the connection was lost (the
    // transaction is then forgotten: the server has rolled it back), when
    // the transaction has failed (see the notes at the top), when the
    // server answered the COMMIT with ROLLBACK, and when it refused the
    // COMMIT (with its reason and SQLSTATE); the transaction is over in
    // the last two.
    void commit();
    // Also ends a transaction the session's own statements began.
    void rollback();
    // Open, and a transaction is running.
    bool inTransaction() const;
    // Open, and its session is inside a transaction however it was begun:
    // through the program, or by the session's own statements (a script's
    // BEGIN). SQLite and PostgreSQL (its own driver and ODBC) are asked;
    // for other databases it is inTransaction(). A failed transaction (see
    // the notes at the top) is open until it is ended.
    bool transactionOpen() const;
    // A transaction was begun and the connection was lost before it ended.
    bool transactionLost() const;
    // Forgets a transaction of a lost connection without asking the server.
    void forgetTransaction();
    // Whether a transaction (the program's or the script's own) was lost
    // with its session since the last call, told once; a failed transaction
    // of the script's own SQL whose session was lost is forgotten with it.
    // The run's end tells such a loss (even one whose failed commit the
    // script saw and went on), and the run does not end as a success.
    bool takeLostTransaction();
    // Begins a transaction that takes the write lock at once (SQLite's
    // BEGIN IMMEDIATE; a plain begin elsewhere).
    void beginImmediate();
    // Inside a transaction: waits for, then holds until the transaction
    // ends, a lock on the key that every other session asking for the same
    // key waits for (PostgreSQL advisory lock; SQLite's write lock already
    // serializes, other databases nothing).
    void lockKey(const QString& key);
    // The same lock held by the session, outside any transaction, until it
    // is released (lock false); taken before a transaction begins, it is
    // held before the transaction's snapshot is (PostgreSQL only).
    void lockKeyForSession(const QString& key, bool lock);

    // Runs a text that needs no parameters and returns no rows; SqlError on failure.
    void execDirect(const QString& text);

    // See the notes at the top. The savepoint names are the connection's own.
    // text is the statement's SQL (empty for a call that has none of a
    // script's).
    void atomically(const std::function<void()>& work);
    void statement(const QString& text, const std::function<void()>& work);
    // The open-ended form of atomically(): begin, then end with either.
    struct AtomicScope {
        enum Kind { OwnTransaction, Savepoint, Joined } kind = Joined;
        QString savepoint;
        quint64 endedBefore = 0; // the session's transactions ended when the scope began
    };
    AtomicScope beginAtomic();
    void commitAtomic(const AtomicScope& scope);
    // Never raises: it runs on the way out of a failure. A savepoint that
    // cannot be rolled back to leaves the transaction failed (see the notes
    // at the top).
    void rollbackAtomic(const AtomicScope& scope) noexcept;

    // True when the text holds more than one statement (SQLite only; others false).
    bool hasSeveralStatements(const QString& text) const;
    // Runs every statement of a text on SQLite, binding ":NAME" parameters
    // from the given names (compared without regard to case) and values.
    void execSqliteScript(const QString& text, const std::vector<std::pair<QString, QVariant>>& params);

private:
    void applySessionSettings();
    // An ODBC connection to PostgreSQL has its libpq session screened
    // (pgodbcsession.h) from when it has logged on until it closes.
    void tieOdbcSession(TOdbcSessionCapture& capture);
    void closeDriver(QSqlDatabase& db);
    // The ODBC driver of PostgreSQL keeps a transaction going after a failed
    // statement, but not always as it was: a statement whose result the
    // layer refused (pgodbcsession.h) stays done, and a failed first
    // statement ends the whole transaction. Savepoints of the connection's
    // own undo such a statement alone there too.
    bool hasSavepoints() const { return isSqlite() || reachesPostgres(); }
    // ODBC to a PostgreSQL server.
    bool isPgOdbc() const;
    void execPlain(const QString& text);
    [[noreturn]] void fail(const QString& what, const QSqlError& error);
    // The transactions the session has ended so far (0 without a watch).
    quint64 transactionsEnded() const;
    // A lost session with a transaction under way fails the transaction.
    void noteLostTransaction();
    // Fails the transaction under way for the reason.
    void failTransaction(const QString& reason);
    // Ends a failed transaction: the state is forgotten and what a live
    // session still holds open is rolled back. Never raises.
    void endFailedTransaction() noexcept;
    // rollbackAtomic's work: why the transaction could not be kept, if so.
    std::optional<QString> undoAtomic(const AtomicScope& scope) noexcept;
    // After a text that ran plainly on a PostgreSQL session (or failed
    // with failure): what the transactions it ended mean
    // (transactioncontrol.h); openBefore: a transaction was open when it
    // began. True when the server refused the text's COMMIT.
    bool afterPlainStatement(const TTransactionControl& control, quint64 endedBefore, bool openBefore,
                             const SqlError* failure);

    ConnectParams params_;
    QString name_;
    QString lastError_;
    Reconnector reconnector_;
    bool opened_ = false;       // open() succeeded and close() has not run since
    bool reconnecting_ = false;
    bool inTransaction_ = false;
    // The program's transaction is one the script's own SQL began, which
    // StartTransaction joined (begin()): the session's own, ended by the
    // statements COMMIT and ROLLBACK rather than by the driver.
    bool joined_ = false;
    int savepoints_ = 0;
    // The PostgreSQL session's watch while the connection is open.
    std::shared_ptr<const TPgSessionWatch> session_;
    // Why the transaction under way has failed.
    std::optional<QString> failed_;
    bool failedByLoss_ = false;
    // The session's loss has been looked at (noteLostTransaction).
    bool lossNoted_ = false;
    // A transaction was lost with its session and the run's end has not
    // told it yet.
    bool lostUntold_ = false;
};

} // namespace tamsel::sqldb
