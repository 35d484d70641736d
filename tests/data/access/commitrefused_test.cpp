// A COMMIT the server refuses (a deferred key broken by the transaction, a
// serialization failure between two sessions), on every kind of connection
// and however the transaction ends: Commit of StartTransaction's, the
// script's own COMMIT or END of its own, Commit of a transaction
// StartTransaction joined. It fails with the server's reason and SQLSTATE
// (what a script reads as GetErText, to try a serialization failure again),
// nothing of the transaction is stored, and the connection is back in
// autocommit: the next statement's work is stored, and the run's end finds
// nothing left open. The script's COMMIT refused inside the program's
// transaction fails that transaction, with the server's reason, until it is
// ended.
#include "pgkindsfixture.h"
#include "data/transaction.h"

#include <functional>

using namespace tamsel::data;
using tamsel::test::kAllPgKindsAndNoRollback;
using tamsel::test::NameOf;
using tamsel::test::PgKind;

// Named apart: the test programs are built as unity sources.
namespace commitrefused {

const QString kNoError = QStringLiteral("<no error>");

struct Way {
    const char* name;
    std::function<void(int)> begin;
    std::function<void(int)> end;
    // The script's COMMIT ends the work of the program's transaction, which
    // goes on failed.
    bool programsTransactionFails = false;
};

const Way kWays[] = {
    {"StartTransaction, Commit", [](int c) { StartTransaction(c); }, [](int c) { CommitTransaction(c); }},
    {"begin, commit", [](int c) { ExecSQL("begin", c); }, [](int c) { ExecSQL("commit", c); }},
    {"begin, end", [](int c) { ExecSQL("begin", c); }, [](int c) { ExecSQL("end", c); }},
    {"begin joined by StartTransaction, Commit",
     [](int c) {
         ExecSQL("begin", c);
         StartTransaction(c);
     },
     [](int c) { CommitTransaction(c); }},
    {"StartTransaction, commit", [](int c) { StartTransaction(c); }, [](int c) { ExecSQL("commit", c); }, true},
};

class CommitRefused : public tamsel::test::PgKindsFixture {
protected:
    static QString run(const std::function<void()>& f) { return tamsel::test::messageOf(f); }

    void SetUp() override {
        PgKindsFixture::SetUp();
        reader = connect(PgKind::OwnDriver, QStringLiteral("READER"), db);
        ASSERT_GE(reader, 0);
    }

    // The rows of table t (its column n) as a session of its own reads them.
    QString rows(const QString& t) const {
        return value(reader, QStringLiteral("select coalesce(string_agg(n::text, ',' order by n), '') from ") + t);
    }

    // Runs every way of ending on connection c: work (given the way's
    // number) makes the server refuse the COMMIT with sqlState and words.
    void refuseEveryWay(int c, const std::function<void(int)>& work, const char* sqlState, const char* words) {
        ExecSQL("drop table if exists later", c);
        ExecSQL("create table later (n integer)", c);
        int number = 0;
        QStringList stored;
        for (const Way& way : kWays) {
            SCOPED_TRACE(way.name);
            ++number;
            way.begin(c);
            work(number);
            const QString refused = run([&] { way.end(c); });
            EXPECT_TRUE(refused.contains(QStringLiteral("не подтверждена"))) << refused.toStdString();
            EXPECT_TRUE(refused.contains(QStringLiteral("(%1)").arg(QLatin1String(sqlState)))) << refused.toStdString();
            EXPECT_TRUE(refused.contains(QLatin1String(words))) << refused.toStdString();
            EXPECT_FALSE(refused.contains(QStringLiteral("одна из ее команд"))) << refused.toStdString();
            const QString next = QStringLiteral("insert into later values (%1)").arg(number);
            if (way.programsTransactionFails) {
                // Until Commit (or RollBack) ends it, the program's failed
                // transaction sends nothing and says why.
                const QString refusedNext = run([&] { ExecSQL(next, c); });
                EXPECT_TRUE(refusedNext.contains(QLatin1String(sqlState))) << refusedNext.toStdString();
                const QString committed = run([&] { CommitTransaction(c); });
                EXPECT_TRUE(committed.contains(QStringLiteral("не подтверждена"))) << committed.toStdString();
                EXPECT_TRUE(committed.contains(QLatin1String(sqlState))) << committed.toStdString();
            }
            EXPECT_EQ(run([&] { ExecSQL(next, c); }), kNoError);
            EXPECT_TRUE(RollbackOpenTransactions().empty());
            stored << QString::number(number);
            EXPECT_EQ(rows("later"), stored.join(QLatin1Char(',')));
        }
    }

    const QString db = QStringLiteral("commit_refused");
    int reader = -1;
};

TEST_F(CommitRefused, ByADeferredKey) {
    for (const PgKind kind : kAllPgKindsAndNoRollback) {
        SCOPED_TRACE(NameOf(kind));
        const int c = connect(kind, QStringLiteral("TX"), db);
        ASSERT_GE(c, 0);
        ExecSQL("drop table if exists tq", c);
        ExecSQL("create table tq (n integer unique deferrable initially deferred)", c);
        refuseEveryWay(
            c,
            [&](int) {
                ExecSQL("insert into tq values (1)", c);
                ExecSQL("insert into tq values (1)", c);
            },
            "23505", "duplicate key value violates unique constraint");
        EXPECT_EQ(rows("tq"), "");
        FreeConnection(c);
    }
}

// Two serializable sessions each read what the other writes: the one that
// commits second is refused at its COMMIT.
TEST_F(CommitRefused, ByASerializationFailure) {
    for (const PgKind kind : kAllPgKindsAndNoRollback) {
        SCOPED_TRACE(NameOf(kind));
        const int c = connect(kind, QStringLiteral("TX"), db);
        const int other = connect(kind, QStringLiteral("OTHER"), db);
        ASSERT_GE(c, 0);
        ASSERT_GE(other, 0);
        ExecSQL("drop table if exists s", c);
        ExecSQL("create table s (n integer primary key, k integer)", c);
        for (const int h : {c, other})
            ExecSQL("set session characteristics as transaction isolation level serializable", h);
        refuseEveryWay(
            c,
            [&](int number) {
                value(c, QStringLiteral("select count(*) from s where k = 1"));
                ExecSQL(QStringLiteral("insert into s values (%1, 2)").arg(number * 10), c);
                StartTransaction(other);
                value(other, QStringLiteral("select count(*) from s where k = 2"));
                ExecSQL(QStringLiteral("insert into s values (%1, 1)").arg(number * 10 + 1), other);
                CommitTransaction(other);
            },
            "40001", "could not serialize access");
        // Only the other session's rows are stored.
        EXPECT_EQ(rows("s"), "11,21,31,41,51");
        FreeConnection(other);
        FreeConnection(c);
    }
}

} // namespace commitrefused
