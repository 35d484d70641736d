// Which statements of a script's SQL text control the transaction: read
// by their first words, never by a word inside a literal, a quoted name, a
// comment or a dollar-quoted body.
#include "platform/sqldb/transactioncontrol.h"

#include <gtest/gtest.h>

using tamsel::sqldb::ScanTransactionControl;

// END counts as a commit and ABORT as a rollback. ROLLBACK TO and RELEASE of a savepoint, BEGIN
// and START TRANSACTION set any but neither commits nor rollsBack. COMMIT PREPARED and ROLLBACK
// PREPARED set nothing. PREPARE TRANSACTION sets prepares, but PREPARE of a named statement does
// not. Nested block comments, doubled quotes, an E'' escape and a $$ body all hide the commit
// inside them. In the $body$ case, the body closes only at $body$ and not at $x$, so the trailing
// "end" statement is what commits. A positional $1 opens no dollar quote.
TEST(SqldbTransactionControl, ReadsTheStatementsOfAText) {
    const struct {
        const char* text;
        bool any, commits, rollsBack;
        bool prepares = false;
    } cases[] = {
        {"insert into t values (1)", false, false, false},
        {"", false, false, false},
        {"  commit", true, true, false},
        {"END;", true, true, false},
        {"Commit Prepared 'x'", false, false, false},
        {"rollback", true, false, true},
        {"abort work", true, false, true},
        {"ROLLBACK TO SAVEPOINT s1", true, false, false},
        {"rollback transaction to s1", true, false, false},
        {"rollback prepared 'x'", false, false, false},
        {"savepoint s1", true, false, false},
        {"release s1", true, false, false},
        {"begin", true, false, false},
        {"start transaction isolation level serializable", true, false, false},
        {"prepare transaction 'x'", true, false, false, true},
        {"insert into t values (1);\nPREPARE TRANSACTION 'x'", true, false, false, true},
        {"select 'prepare transaction x'", false, false, false},
        {"prepare q as select 1", false, false, false},
        {"insert into t values (1); commit", true, true, false},
        {"/* a /* nested */ comment */ commit", true, true, false},
        {"-- commit\ninsert into t values (1)", false, false, false},
        {"select 'x; commit'", false, false, false},
        {"select 'it''s; commit'", false, false, false},
        {"select E'\\'; commit'", false, false, false},
        {"select \"a;b\" from t; rollback", true, false, true},
        {"do $$ begin commit; end $$", false, false, false},
        {"do $body$ begin; commit $x$ $body$; end", true, true, false},
        {"select $1; commit", true, true, false},
        {"update t set a = 1 where b = 'end'", false, false, false},
        {"committed_rows_cleanup()", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is scanned once, and all four flags are checked on that one result.
        const auto control = ScanTransactionControl(QString::fromUtf8(c.text));
        EXPECT_EQ(control.any, c.any);
        EXPECT_EQ(control.commits, c.commits);
        EXPECT_EQ(control.rollsBack, c.rollsBack);
        EXPECT_EQ(control.prepares, c.prepares);
    }
}

// Statements the server refuses inside a savepoint: the settings of the
// transaction itself, and the export of its snapshot.
TEST(SqldbTransactionControl, FindsWhatMustRunOutsideASavepoint) {
    // setsTransaction is set by SET TRANSACTION, SET LOCAL TRANSACTION and any set or reset of the
    // transaction_isolation, transaction_deferrable or transaction_read_only parameters, whatever
    // their scope. It is not set by SET SESSION CHARACTERISTICS, by a bare "reset transaction" or
    // by an ordinary parameter. exportsSnapshot is set by a pg_export_snapshot call in any letter
    // case, schema-qualified or not. Inside a literal, a quoted name or a comment, neither word
    // counts.
    const struct {
        const char* text;
        bool setsTransaction, exportsSnapshot;
    } cases[] = {
        {"set transaction isolation level serializable", true, false},
        {"SET TRANSACTION READ ONLY, DEFERRABLE", true, false},
        {"set transaction snapshot '00000003-0000001B-1'", true, false},
        {"set local transaction isolation level repeatable read", true, false},
        {"set session characteristics as transaction isolation level serializable", false, false},
        {"SET LOCAL transaction_isolation = 'serializable'", true, false},
        {"set transaction_deferrable to on", true, false},
        {"set session transaction_read_only = on", true, false},
        {"reset transaction_isolation", true, false},
        {"reset transaction", false, false},
        {"set work_mem = '8MB'", false, false},
        {"insert into t values (1); set transaction read write", true, false},
        {"select 'set transaction read only'", false, false},
        {"-- set transaction read only\nselect 1", false, false},
        {"select pg_export_snapshot()", false, true},
        {"select pg_catalog.PG_EXPORT_SNAPSHOT() as s", false, true},
        {"select 'pg_export_snapshot()', \"pg_export_snapshot\" from t", false, false},
        {"select 1 /* pg_export_snapshot() */", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto control = ScanTransactionControl(QString::fromUtf8(c.text));
        EXPECT_EQ(control.setsTransaction, c.setsTransaction);
        EXPECT_EQ(control.exportsSnapshot, c.exportsSnapshot);
        // None of these statements count as transaction control, so any stays false even when
        // another flag is set.
        EXPECT_FALSE(control.any);
    }
}
