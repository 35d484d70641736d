/*
 * Checks ScanSQLParams and the parameters TDataSet keeps for its command text. A scan yields the
 * parameter names in order of first use, merging repeats that differ only in case, together with
 * the text with each parameter replaced by "?" and a map from each "?" to its index in the names.
 * A dialect argument decides which parts of the text are literals, quoted names or comments, where
 * no parameter is looked for. The tests also cover how setCommandText rebuilds the list, the typed
 * TParam writers and conversion failures, and execute() passing output values back through the
 * provider.
 */
#include "platform/dataset/dataset.h"
#include "memprovider.h"

#include <gtest/gtest.h>

using namespace tamsel::dataset;

TEST(DatasetParamScan, FindsNamesAndSkipsWhatIsNotAParameter) {
    // map[i] is the index in names of the i-th "?". For example ":x, :X, :y" gives names {x, y}
    // and map {0, 0, 1}.
    struct Case { const char* sql; QStringList names; const char* positional; std::vector<int> map; };
    // The cases cover single and double quotes, doubled quotes, "::" casts, line and block
    // comments, ":=" assignment, dollar quoting, quoted and non-ASCII names, an unterminated
    // literal that hides the rest of the text, and a colon followed by a space, a digit or
    // nothing.
    const Case cases[] = {
        {"select * from t where a = :A and b = :b", {"A", "b"}, "select * from t where a = ? and b = ?", {0, 1}},
        {"where a = :x or c = :X or d = :y", {"x", "y"}, "where a = ? or c = ? or d = ?", {0, 0, 1}},
        {"select ':no', \":no\" from t where x=:yes", {"yes"}, "select ':no', \":no\" from t where x=?", {0}},
        {"select 'it''s :no' , :p", {"p"}, "select 'it''s :no' , ?", {0}},
        {"select a::int, b from t -- :no\n where c=:c", {"c"}, "select a::int, b from t -- :no\n where c=?", {0}},
        {"/* :no */ begin x := :v; end", {"v"}, "/* :no */ begin x := ?; end", {0}},
        {"select $$ :no $$, $q$ :no $q$ from t where a=:a", {"a"}, "select $$ :no $$, $q$ :no $q$ from t where a=?", {0}},
        {"select :\"two words\", :_x1, :\u0418\u041c\u042f", {"two words", "_x1", "\u0418\u041c\u042f"}, "select ?, ?, ?", {0, 1, 2}},
        {"select 'unterminated :no", {}, "select 'unterminated :no", {}},
        {"a : b :1 :", {}, "a : b :1 :", {}},
    };
    for (const Case& c : cases) {
        // The one-argument overload scans with the default dialect.
        const TSQLParamScan s = ScanSQLParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(s.names, c.names) << c.sql;
        EXPECT_EQ(s.positionalText, QString::fromUtf8(c.positional)) << c.sql;
        EXPECT_EQ(s.placeholderParams, c.map) << c.sql;
    }
}

// The same text is read by the rules of the database it goes to: what is a
// literal, a quoted name or a comment there holds no parameter.
TEST(DatasetParamScan, ReadsTheTextAsItsDatabaseDoes) {
    const TSqlDialect pg = TSqlDialect::Postgres, backslashes = TSqlDialect::PostgresBackslashes,
                      lite = TSqlDialect::Sqlite;
    struct Case { const char* sql; TSqlDialect dialect; QStringList names; };
    // In plain Postgres a backslash does not escape a quote, so 'it\' closes the literal, ":no"
    // counts as a parameter and the quote after it opens a new literal that hides ":p".
    // PostgresBackslashes treats \' as an escape. Postgres nests block comments and SQLite does
    // not. A lone CR ends a "--" comment only for Postgres. Square brackets and backquotes quote
    // names only for SQLite.
    const Case cases[] = {
        {"select E'it\\'s :no', e'\\\\', :p", pg, {"p"}},
        {"select 'it\\'s :no', :p", pg, {"no"}},
        {"select 'it\\'s :no', :p", backslashes, {"p"}},
        {"select /* a /* :no */ :no */ :p", pg, {"p"}},
        {"select /* a /* :no */ :p", lite, {"p"}},
        {"select 1 -- :no\r, :p", pg, {"p"}},
        {"select 1 -- :no\r, :p", lite, {}},
        {"select a$b$, $1, $x$ :no $x$, $_$:no$_$ :p", pg, {"p"}},
        {"select $$ :p $$", lite, {"p"}},
        {"select [a:no], `b:no`, \"c:no\", :p from t", lite, {"p"}},
        {"select [a:b], :p", pg, {"b", "p"}},
        {"select U&'\\0041:no', B'1', X'1F', N':no', :p::int", pg, {"p"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanSQLParams(QString::fromUtf8(c.sql), c.dialect).names, c.names) << c.sql;
}

// Rebuilding the list keeps values by case-insensitive name while keepParamValues is on, and takes
// the name's spelling from the new text. A name new to the text starts null.
TEST(DatasetParams, NewTextKeepsValuesOfSurvivingNamesWhenAsked) {
    TDataSet ds;
    ds.setCommandText("select * from t where a = :A and b = :B");
    ASSERT_EQ(ds.params().count(), 2);
    ds.params().paramByName("a").setAsInteger(5);
    ds.params().paramByName("B").setValue("x");
    ds.setCommandText("select * from t where b = :b or c = :c");
    ASSERT_EQ(ds.params().count(), 2);
    EXPECT_EQ(ds.params().at(0).name(), "b");
    EXPECT_EQ(ds.params().at(0).value(), QVariant("x"));
    EXPECT_TRUE(ds.params().at(1).isNull());

    // With keeping off, a surviving name starts null again.
    ds.setKeepParamValues(false);
    ds.setCommandText("select :b");
    EXPECT_TRUE(ds.params().at(0).isNull());

    // With paramCheck off, setCommandText leaves the list as it was, and the positional text is
    // the command text unchanged.
    ds.setParamCheck(false);
    ds.setCommandText("select :q");
    EXPECT_EQ(ds.params().count(), 1);  // not rebuilt
    EXPECT_EQ(ds.paramScan().positionalText, "select :q");
}

TEST(DatasetParams, TypedWritersSetTypeAndConvert) {
    // Each setAs writer sets the data type and converts its argument to it. setAsCurrency rounds
    // to four decimals (1.234567 becomes 1.2346), setAsDate keeps only the date part, and
    // setAsTime only the time part.
    TParam p("P");
    p.setAsInteger("12");
    EXPECT_EQ(p.dataType(), ftInteger);
    EXPECT_EQ(p.value(), QVariant(12));
    p.setAsString(12);
    EXPECT_EQ(p.value(), QVariant("12"));
    p.setAsCurrency(1.234567);
    EXPECT_EQ(p.value(), QVariant(1.2346));
    p.setAsBCD(7);
    EXPECT_EQ(p.dataType(), ftBCD);
    EXPECT_EQ(p.asCurrency(), 7.0);
    p.setAsDate(QDateTime(QDate(2020, 2, 3), QTime(4, 5)));
    EXPECT_EQ(p.value(), QVariant(QDate(2020, 2, 3)));
    p.setAsTime(QDateTime(QDate(2020, 2, 3), QTime(4, 5)));
    EXPECT_EQ(p.value(), QVariant(QTime(4, 5)));
    p.setAsBlob(QByteArray("\x00\x01", 2));
    EXPECT_EQ(p.dataType(), ftBlob);
    EXPECT_EQ(p.asBytes().size(), 2);
    p.setAsMemo("long text");
    EXPECT_EQ(p.dataType(), ftMemo);
    // A failed conversion leaves the parameter as it was.
    EXPECT_THROW(p.setAsInteger("x1"), DatasetError);
    EXPECT_EQ(p.dataType(), ftMemo);
    EXPECT_EQ(p.asString(), "long text");
    p.clear();
    EXPECT_TRUE(p.isNull());

    // findParam ignores case and returns nullptr for an unknown name, while paramByName throws
    // with a localized message.
    TParams list;
    list.add("A");
    EXPECT_EQ(list.findParam("a"), &list.at(0));
    EXPECT_EQ(list.findParam("b"), nullptr);
    try {
        list.paramByName("b");
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Параметр 'b' не найден"));
    }
}

TEST(DatasetParams, ExecuteLetsTheProviderWriteOutValues) {
    test::MemProvider provider;
    TDataSet ds;
    ds.setCommandText("call proc(:IN1, :RESULT)");
    // RESULT is marked as output so that the provider may write into it.
    ds.params().at(1).setParamType(TParamType::ptOutput);
    // execute() needs a provider and throws without one.
    EXPECT_THROW(ds.execute(), DatasetError);  // nothing to run it
    ds.setProvider(&provider);
    // MemProvider counts its executes and writes 42 into the output parameter.
    ds.execute();
    EXPECT_EQ(provider.executes, 1);
    EXPECT_EQ(ds.params().paramByName("result").asInteger(), 42);
}
