// A script's own transaction control in its SQL, and how the program's
// transactions and savepoints keep out of its way on PostgreSQL.
//
// The program wraps each statement it runs inside a transaction (begun by
// StartTransaction, or by the script's own BEGIN) in a savepoint of its own
// (tamsel_sp_N), so that a statement the server refuses is undone alone and
// the transaction goes on (connection.h). A savepoint is no private thing,
// though: RELEASE of the program's savepoint also releases every savepoint
// the statement made (the script's SAVEPOINT s1 would be gone), and a
// script's ROLLBACK TO, RELEASE, COMMIT or ROLLBACK destroys the program's
// savepoint under it, so that the program's RELEASE fails after a statement
// the server did.
//
// So the program does not wrap a text that controls the transaction itself:
// ScanTransactionControl reads the statements of the text (their first
// words, past comments, quoted texts and dollar-quoted bodies) and tells
// whether any of them begins, ends or nests a transaction. Such a text runs
// as it is, and the server's answer decides what follows, by what the
// session's watch saw (pgsessionwatch.h):
// - a SAVEPOINT, RELEASE or ROLLBACK TO of the script acts on the script's
//   savepoints alone, as the script means it; should it fail, the server
//   aborts the transaction, and the script sees that error, and every later
//   one, until it ends the transaction;
// - a COMMIT of the script inside the program's transaction stores the work
//   so far, and the program's transaction goes on (on PostgreSQL's own
//   driver the program begins the next one; the ODBC driver does by
//   itself), to be ended by Commit or RollBack as the script meant;
// - a transaction that ends rolled back under the program's transaction (a
//   ROLLBACK of the script, a COMMIT the server answered with ROLLBACK)
//   leaves the program's transaction failed: its statements fail, saying
//   why, until RollBack ends it; Commit fails with the reason;
// - a COMMIT of the script that the server answered with ROLLBACK fails
//   with the reason, whoever began the transaction;
// - a COMMIT of the script that the server refused (a deferred key broken,
//   a serialization failure) fails with the server's reason and SQLSTATE:
//   the transaction is over, nothing of it stored; the program's
//   transaction it was in fails with that reason until it is ended;
// - a PREPARE TRANSACTION, which ends the transaction neither stored nor
//   rolled back, is refused before it is sent inside the program's
//   transaction (Commit or RollBack ends that one); in a transaction the
//   script's own SQL began, it prepares it.
// Every other text runs under the program's savepoint, which it cannot
// touch: SQL can make, release or roll back to a savepoint only as a
// statement of its own (functions and procedures cannot inside a
// transaction block), so releasing the program's savepoint after it is
// always safe.
//
// But for the statements the server refuses inside any savepoint: those
// that set the transaction's own characteristics (SET TRANSACTION with its
// isolation level, access mode, DEFERRABLE or SNAPSHOT; SET or RESET of
// transaction_isolation, transaction_read_only, transaction_deferrable),
// which it takes only before the transaction's first query, and a call of
// pg_export_snapshot(). A text that holds one runs as it is, without the
// program's savepoint, while the transaction has run no query (otherwise
// the server refuses a setting of the transaction anyway, and the
// savepoint undoes that alone); a text that exports a snapshot runs so
// always. Should such a text fail, the server has aborted the transaction
// (the ODBC driver may have rolled it back), as after a failed statement
// of the script's own transaction control.
#pragma once

#include <QString>

namespace tamsel::sqldb {

struct TTransactionControl {
    // A statement of the text begins, ends or nests a transaction (BEGIN,
    // START TRANSACTION, COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE,
    // ROLLBACK TO, PREPARE TRANSACTION).
    bool any = false;
    // A statement commits (COMMIT, END).
    bool commits = false;
    // A statement rolls the whole transaction back (ROLLBACK or ABORT, not
    // to a savepoint).
    bool rollsBack = false;
    // A statement prepares the transaction for a two-phase commit (PREPARE
    // TRANSACTION): it ends, neither stored nor rolled back.
    bool prepares = false;
    // A statement sets the transaction's own characteristics: the server
    // takes it only before the first query, and never in a savepoint.
    bool setsTransaction = false;
    // The text calls pg_export_snapshot(), which the server refuses in a
    // savepoint.
    bool exportsSnapshot = false;
};

// What the statements of a PostgreSQL text do to the transaction.
TTransactionControl ScanTransactionControl(const QString& text);

} // namespace tamsel::sqldb
