// Results the server cuts short: a statement that fails part way through its
// rows, and a session that another session ends part way through a large
// result, on every kind of connection to PostgreSQL and every way its rows
// are fetched (the program's own driver and dbExpress a row at a time; the
// ODBC driver all of them as the statement runs or, with UseDeclareFetch=1,
// through a cursor a hundred at a time), read by every kind of SQL object (a
// query, a table, a procedure's result). The Open fails with the server's
// reason and never opens with part of the rows; a transaction around it goes
// on as after any refused statement, and a session lost outside one is
// opened again by the next statement, with no transaction to tell.
#include "endwhenasleep.h"
#include "pgkindsfixture.h"
#include "data/sqlobjectnav.h"
#include "data/transaction.h"

using namespace tamsel::data;
using tamsel::test::EndWhenAsleep;
using tamsel::test::NameOf;
using tamsel::test::PgKind;
using tamsel::test::PgServer;

namespace {

const std::string kNoError = "<no error>";

// How a result is cut short: its statement, and what the Open's failure
// says for it.
struct Cut {
    const char* name;
    const char* rows; // a select list over generate_series(...) g
    const char* reason;
    bool endsSession;
};

const Cut kCuts[] = {
    {"an error at row 400 of 1000", "g, 10 / (g - 400) as x from generate_series(1, 1000) g", "division by zero",
     false},
    {"the session ended at row 50000 of 100000",
     "g, case when g = 50000 then pg_sleep(60)::text end as x from generate_series(1, 100000) g",
     "Соединение с сервером потеряно", true},
};

// The SQL objects that read rows: a query, a table (a view here) and the
// result of a function (on PostgreSQL's own driver: not through ODBC).
enum class Reader { Query, Table, Procedure };

const char* NameOf(Reader r) {
    switch (r) {
    case Reader::Query: return "query";
    case Reader::Table: return "table";
    case Reader::Procedure: return "procedure";
    }
    return "";
}

const PgKind kFetchKinds[] = {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc, PgKind::OdbcDeclareFetch};

class CutResults : public tamsel::test::PgKindsFixture {
protected:
    static std::string run(const std::function<void()>& f) { return tamsel::test::messageOf(f).toStdString(); }

    // A connection of the kind with the cut's rows as a view, a function
    // and a text, and an empty table t.
    int prepare(PgKind kind, const Cut& cut) {
        const int c = connect(kind, QStringLiteral("CUT"), db);
        if (c < 0)
            return c;
        for (const QString& sql :
             {QStringLiteral("drop view if exists cut_rows"), QStringLiteral("drop function if exists cut_rows_of"),
              QStringLiteral("drop table if exists t"), QStringLiteral("create table t (id integer primary key)"),
              QStringLiteral("create view cut_rows as select ") + cut.rows,
              QStringLiteral("create function cut_rows_of() returns table (g integer, x text) language sql as "
                             "$$ select g, x::text from (select %1) s $$")
                  .arg(QLatin1String(cut.rows))})
            ExecSQL(sql, c);
        return c;
    }

    // A SQL object of the reader's kind over the cut rows.
    static int reader(int c, Reader r, const Cut& cut) {
        int h = -1;
        switch (r) {
        case Reader::Query:
            h = CreateSQL(c, oUniQuery, QString(), false);
            SetSQLText(h, QStringLiteral("select ") + cut.rows, false);
            break;
        case Reader::Table:
            h = CreateSQL(c, oADOTable, QString(), false);
            SetSQLText(h, QStringLiteral("cut_rows"), false);
            break;
        case Reader::Procedure:
            h = CreateSQL(c, oSQLDataSet, QString(), false);
            SetSQLTextType(h, ctStoredProc);
            SetSQLText(h, QStringLiteral("cut_rows_of"), false);
            break;
        }
        return h;
    }

    // Opens the SQL object; for a cut that ends the session, another
    // session ends it while its rows come. The failure's message.
    std::string open(int c, int h, const Cut& cut) {
        if (!cut.endsSession)
            return run([&] { SQLOpen(h); });
        const QString pid = value(c, QStringLiteral("select pg_backend_pid()"));
        // As an administrator's pg_terminate_backend would.
        EndWhenAsleep ender(PgServer::instance(), db, pid, [this](const QString& asleep) {
            PgServer::instance().psql(db, QStringLiteral("select pg_terminate_backend(%1)").arg(asleep));
        });
        const std::string message = run([&] { SQLOpen(h); });
        EXPECT_TRUE(ender.finish()) << "the session was not ended";
        return message;
    }

    const QString db = QStringLiteral("cut_results");
};

TEST_F(CutResults, TheOpenFailsWithTheServersReasonOnEveryKindAndReader) {
    for (const Cut& cut : kCuts) {
        for (const PgKind kind : kFetchKinds) {
            for (const Reader r : {Reader::Query, Reader::Table, Reader::Procedure}) {
                const bool odbc = kind == PgKind::Odbc || kind == PgKind::OdbcDeclareFetch;
                if (r == Reader::Procedure && odbc)
                    continue;
                SCOPED_TRACE(std::string(cut.name) + ", " + NameOf(kind) + ", " + NameOf(r));
                const int c = prepare(kind, cut);
                ASSERT_GE(c, 0);
                const int h = reader(c, r, cut);
                const std::string message = open(c, h, cut);
                EXPECT_NE(message.find(cut.reason), std::string::npos) << message;
                EXPECT_FALSE(SQLActive(h));
                // The connection goes on (opened again after a loss), and
                // no transaction was under way to be told.
                EXPECT_EQ(run([&] { ExecSQL("insert into t values (1)", c); }), kNoError);
                EXPECT_EQ(ids(db).toStdString(), "1");
                EXPECT_TRUE(RollbackOpenTransactions().empty());
                FreeSQL(h);
                FreeConnection(c);
            }
        }
    }
}

TEST_F(CutResults, InsideATransactionTheOpenIsARefusedStatement) {
    for (const PgKind kind : kFetchKinds) {
        for (const bool bySql : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + (bySql ? ", SQL begin" : ", StartTransaction"));
            const Cut& cut = kCuts[0];
            const int c = prepare(kind, cut);
            ASSERT_GE(c, 0);
            bySql ? ExecSQL("begin", c) : StartTransaction(c);
            ExecSQL("insert into t values (1)", c);
            const int h = reader(c, Reader::Query, cut);
            const std::string message = open(c, h, cut);
            EXPECT_NE(message.find("22012"), std::string::npos) << message;
            EXPECT_FALSE(SQLActive(h));
            const std::string later = run([&] { ExecSQL("insert into t values (2)", c); });
            const std::string committed = run([&] { bySql ? ExecSQL("commit", c) : CommitTransaction(c); });
            if (kind == PgKind::OdbcDeclareFetch) {
                // The ODBC driver rolls the whole transaction back after a
                // fetch that failed: the Open says so, the rest fails, and
                // nothing passes as committed.
                EXPECT_NE(message.find("отменена целиком"), std::string::npos) << message;
                EXPECT_NE(later.find("отменена целиком"), std::string::npos) << later;
                EXPECT_NE(committed.find("не подтверждена"), std::string::npos) << committed;
                EXPECT_EQ(ids(db).toStdString(), "");
            } else {
                // Undone alone: the rest of the transaction is stored.
                EXPECT_EQ(later, kNoError);
                EXPECT_EQ(committed, kNoError);
                EXPECT_EQ(ids(db).toStdString(), "1,2");
            }
            EXPECT_TRUE(RollbackOpenTransactions().empty());
            FreeSQL(h);
            FreeConnection(c);
        }
    }
}

} // namespace
