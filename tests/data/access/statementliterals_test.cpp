// Statements with parameters whose literals, quoted names and comments hold
// colons, question marks, dollar signs and semicolons reach the server as
// they were written, on every kind of connection to PostgreSQL: the rows
// they store are the rows psql stores for the same statement with the
// values written in. The same for a server that reads backslashes in every
// literal, for SQLite by its own rules, and for "#NAME" macros.
#include "pgkindsfixture.h"

using namespace tamsel::data;
using tamsel::test::NameOf;
using tamsel::test::PgKind;
using tamsel::test::PgServer;

namespace {

// A statement with the parameters :id and :val; psql gets it with the
// values written in (no literal of a statement holds ":id" or ":val").
struct Case {
    const char* text;
};

const char* const kTable = "create table r (id integer, t text, \"n:b?$\" text)";

// clang-format off
const Case kCases[] = {
    {"insert into r (id, t) values (:id, $$at 12:30 ? $1 :b$$)"},
    {"insert into r (id, t) values (:id, $q1$at 12:30 ? $1 'x :b $$ $q1$)"},
    {"insert into r (id, t) values (:id, $_$ $ $$ :b $_$)"},
    {"insert into r (id, t) values (:id, $$it's$$ || 'x')"},
    {"insert into r (id, t) values (:id, 'at 12:30 ? $1 :b -- /*')"},
    {"insert into r (id, t) values (:id, 'it''s 12:30 ? :b')"},
    {"insert into r (id, t) values (:id, E'it\\'s 12:30 ? \\\\ :b')"},
    {"insert into r (id, t) values (:id, e'\\':b?')"},
    {"insert into r (id, t) values (:id, U&'d\\0061t :b?')"},
    {"insert into r (id, \"n:b?$\") values (:id, 'z')"},
    {"insert into r (id, t) values (:id, 'x') -- it's 12:30 ? :b $$"},
    {"insert into r (id, t) -- it's 12:30 ? :b\n values (:id, 'y')"},
    {"insert into r (id, t) values (:id, /* a /* it's :b ? $$ */ :c ' */ 'w')"},
    {"insert into r (id, t) values (:id, '12:30'::time::text)"},
    {"insert into r (id, t) select :id, x$y from (select 'v$$:b' as x$y) s"},
    {"insert into r (id, t) values (:id, 'a:b' || :val || $$:c?$$)"},
    {"insert into r (id, t) values (:id, 'x;y'); insert into r (id, t) values (:id + 100, $$;:b ?$$)"},
};
// clang-format on

QString withValues(QString text, int id) {
    return text.replace(QLatin1String(":id"), QString::number(id))
        .replace(QLatin1String(":val"), QLatin1String("'mid'"));
}

class StatementLiterals : public tamsel::test::PgKindsFixture, public ::testing::WithParamInterface<PgKind> {
protected:
    // Runs every case with its parameters on connection c (or, with
    // valuesWritten, with the values written in, by ExecSQL); the failures.
    static QStringList runCases(int c, const Case* cases, size_t count, bool valuesWritten = false) {
        QStringList failures;
        for (size_t i = 0; i < count; ++i) {
            if (valuesWritten) {
                const QString e = tamsel::test::messageOf(
                    [&] { ExecSQL(withValues(QString::fromUtf8(cases[i].text), int(i + 1)), c); });
                if (e != QLatin1String("<no error>"))
                    failures << QString::fromUtf8(cases[i].text) + QStringLiteral(": ") + e;
                continue;
            }
            const int h = CreateSQL(c, oUniQuery, QString(), false);
            SetSQLText(h, QString::fromUtf8(cases[i].text), false);
            SetParamAs(h, "id", int(i + 1), vAsVariant);
            if (QString::fromUtf8(cases[i].text).contains(QLatin1String(":val")))
                SetParamAs(h, "val", QStringLiteral("mid"), vAsVariant);
            const QString e = tamsel::test::messageOf([&] { SQLExecute(h); });
            if (e != QLatin1String("<no error>"))
                failures << QString::fromUtf8(cases[i].text) + QStringLiteral(": ") + e;
            FreeSQL(h);
        }
        return failures;
    }

    // What psql stores for the cases in a database of its own.
    static QString psqlRows(PgServer& pg, const QString& db, const Case* cases, size_t count) {
        EXPECT_TRUE(pg.createDatabase(db)) << pg.error().toStdString();
        EXPECT_TRUE(pg.psql(db, QStringLiteral("drop table if exists r; ") + QLatin1String(kTable)));
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(pg.psql(db, withValues(QString::fromUtf8(cases[i].text), int(i + 1))))
                << cases[i].text << pg.error().toStdString();
        return rows(pg, db);
    }

    static QString rows(PgServer& pg, const QString& db) {
        QString out;
        EXPECT_TRUE(pg.psql(db, "select id || '|' || coalesce(t, '-') || '|' || coalesce(\"n:b?$\", '-') from r "
                                "order by id",
                            &out));
        return out;
    }

    void compareWithPsql(PgServer& pg, const QString& db, const Case* cases, size_t count,
                         bool valuesWritten = false) {
        const QString expected = psqlRows(pg, db + QStringLiteral("_psql"), cases, count);
        const int c = connect(GetParam(), QStringLiteral("MAIN"), db, pg);
        ASSERT_GE(c, 0);
        ExecSQL(QStringLiteral("drop table if exists r; ") + QLatin1String(kTable), c);
        const QStringList failures = runCases(c, cases, count, valuesWritten);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        EXPECT_EQ(rows(pg, db).toStdString(), expected.toStdString());
        FreeConnection(c);
    }
};

TEST_P(StatementLiterals, StoreWhatPsqlStores) {
    compareWithPsql(PgServer::instance(), QStringLiteral("literals_kinds"), kCases, std::size(kCases));
}

// The same statements with their values written in, run by ExecSQL.
TEST_P(StatementLiterals, WithTheValuesWrittenInStoreWhatPsqlStores) {
    compareWithPsql(PgServer::instance(), QStringLiteral("literals_written"), kCases, std::size(kCases), true);
}

// jsonb's "?" operator stands in the text as written on PostgreSQL's own
// driver; the ODBC driver takes it for a parameter and refuses the
// statement (the README says so).
TEST_P(StatementLiterals, QuestionMarkOperatorsRunAsWrittenOnTheOwnDriver) {
    const int c = connect(GetParam(), QStringLiteral("MAIN"), QStringLiteral("literals_kinds"));
    ASSERT_GE(c, 0);
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, "select ('{\"a\": 1}'::jsonb ? :k)::text as A", false);
    SetParamAs(h, "k", QStringLiteral("a"), vAsString);
    const QString e = tamsel::test::messageOf([&] { SQLOpen(h); });
    if (GetParam() == PgKind::Odbc)
        EXPECT_NE(e, "<no error>");
    else
        EXPECT_EQ(GetFieldAs(h, "A", vAsString).toString(), "true") << e.toStdString();
    FreeSQL(h);
    FreeConnection(c);
}

// With standard_conforming_strings off, a plain literal takes backslash
// escapes: \' does not end it.
TEST_P(StatementLiterals, StoreWhatPsqlStoresWhereLiteralsTakeBackslashes) {
    // clang-format off
    static const Case escapes[] = {
        {"insert into r (id, t) values (:id, 'it\\'s 12:30 ? :b')"},
        {"insert into r (id, t) values (:id, 'a\\\\' || :val || ' \\' :c')"},
        {"insert into r (id, t) values (:id, E'\\':b' || $$\\'$$)"},
    };
    // clang-format on
    compareWithPsql(PgServer::withEscapes(), QStringLiteral("literals_escapes"), escapes, std::size(escapes));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StatementLiterals, ::testing::ValuesIn(tamsel::test::kThreePgKinds),
                         tamsel::test::TestNameOf);

// SQLite reads its texts by its own rules: names in [...] and `...`,
// comments that do not nest, no dollar quotes. The rows stored with the
// parameters are those the same statements store with the values written
// in.
TEST_F(StatementLiterals, SqliteStatementsStoreWhatTheirTextsWithValuesStore) {
    // clang-format off
    static const Case cases[] = {
        {"insert into r (id, t) values (:id, 'at 12:30 ? $1 :b')"},
        {"insert into r (id, [n:b?$]) values (:id, 'brackets')"},
        {"insert into r (id, `n:b?$`) values (:id, 'backquotes')"},
        {"insert into r (id, \"n:b?$\") values (:id, 'quotes')"},
        {"insert into r (id, t) values (:id, 'x') -- it's 12:30 ? :b"},
        {"insert into r (id, t) values (/* /* it's :b ? */ :id, 'not nested')"},
        {"insert into r (id, t) values (:id, 'a:b' || :val || '?')"},
        {"insert into r (id, t) values (:id, 'x;y'); insert into r (id, t) values (:id + 100, ';:b ?')"},
    };
    // clang-format on
    const int c = sqliteConnection("main");
    ExecSQL(QString::fromLatin1(kTable), c);
    ExecSQL(QString::fromLatin1(kTable).replace(" r ", " expected "), c);
    const QStringList failures = runCases(c, cases, std::size(cases));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        ExecSQL(withValues(QString::fromUtf8(cases[i].text), int(i + 1)).replace(" into r ", " into expected "), c);
    EXPECT_EQ(value(c, "select count(*) from expected"), QString::number(std::size(cases) + 1));
    EXPECT_EQ(value(c, "select count(*) from (select * from r except select * from expected)"), "0");
    EXPECT_EQ(value(c, "select count(*) from (select * from expected except select * from r)"), "0");
}

// A "#NAME" inside a literal, a quoted name or a comment is no macro: it
// stays as written, and so does a value set before that holds one.
TEST_F(StatementLiterals, MacrosInsideLiteralsAndCommentsStayAsWritten) {
    const int c = pgConnection("main", "literals_macros");
    ASSERT_GE(c, 0);
    const int s = sqliteConnection("lite");
    for (const int conn : {c, s}) {
        SCOPED_TRACE(conn == c ? "PostgreSQL" : "SQLite");
        const int h = CreateSQL(conn, oUniQuery, QString(), false);
        const QString text = conn == c ? "select #V || '#V' || $$#V$$ || \"#V\".x as A /* #V */ "
                                         "from (select 1 as x) \"#V\" -- #V"
                                       : "select #V || '#V' || [#V].x as A /* #V */ from (select 1 as x) [#V] -- #V";
        SetSQLText(h, text, false);
        SetMacroStr(h, "V", "#V");
        SetMacroStr(h, "V", "never");
        EXPECT_EQ(GetSQLText(h).toStdString(), QString(text).replace(7, 2, QStringLiteral("'#V'")).toStdString());
        SQLOpen(h);
        EXPECT_EQ(GetFieldAs(h, "A", vAsString).toString().toStdString(), conn == c ? "#V#V#V1" : "#V#V1");
        FreeSQL(h);
    }
}

} // namespace
