/*
 * Tests filters given as text. TFilterExpr parses the text against the dataset's fields, and once
 * filtering is on, only records for which the expression is true stay in view. The fixture is the
 * five-person PeopleDataSet without a writer, and Ids reads the visible IDs. TFilterExpr is also
 * tested on its own, with resolver lambdas in place of a dataset: nesting limits, long flat
 * chains, and SQL-like values with Null as unknown.
 */
#include "platform/dataset/dataset.h"
#include "platform/dataset/filterexpr.h"
#include "memprovider.h"

#include <gtest/gtest.h>

using namespace tamsel::dataset;
using namespace tamsel::dataset::test;

namespace {

// Inheriting PeopleDataSet puts ds directly in scope of each test; false leaves out the writer.
class DatasetFilter : public ::testing::Test, protected PeopleDataSet {
protected:
    DatasetFilter() : PeopleDataSet(false) {}
};

}  // namespace

TEST_F(DatasetFilter, GrammarSelectsRecords) {
    struct Case { const char* filter; std::vector<int> ids; };
    const Case cases[] = {
        {"ID > 2", {3, 4, 5}},
        {"id >= 2 and ID <= 3", {2, 3}},
        {"ID = 1 OR ID = 5", {1, 5}},
        {"NOT (ID < 4)", {4, 5}},
        {"PRICE IS NULL", {3}},
        {"PRICE IS NOT NULL AND BORN IS NOT NULL", {1, 2, 5}},
        {"PRICE <> 3.25", {1, 4}},  // Null is neither equal nor unequal
        {"NAME LIKE 'a%'", {1}},
        {"UPPER(NAME) LIKE 'A%'", {1, 4}},
        {"NAME NOT LIKE '%a%'", {2, 5}},
        {"LOWER(NAME) = 'anna'", {1, 4}},
        {"NAME = 'cl*'", {3}},
        {"ID IN (2, 4, 9)", {2, 4}},
        {"ID NOT IN (1, 2, 3)", {4, 5}},
        {"ID * 2 + 1 = 7", {3}},
        {"(ID - 1) / 2 = 1", {3}},
        {"-ID < -4", {5}},
        {"PRICE * 2 = 6.5", {2, 5}},
        {"BORN = '05.01.1990'", {1, 5}},
        {"BORN > '1995-01-01'", {3}},
        {"YEAR(BORN) = 1985", {2}},
        {"SUBSTRING(NAME, 2, 3) = 'nna'", {1, 4}},
        {"TRIM('  x ') = 'x' AND ID = 1", {1}},
        {"[NAME] = 'Boris' or \"ID\" = 5", {2, 5}},
        {"NAME + '!' = 'Boris!'", {2}},
        {"LENGTH(NAME) = 6", {5}},
        {"ID = '3'", {3}},
        {"PRICE = NULL", {}},
    };
    for (const Case& c : cases) {
        // The filter text is replaced on each case; setFiltered(true) is repeated so every case
        // runs with filtering on.
        ds.setFilter(c.filter);
        ds.setFiltered(true);
        EXPECT_EQ(Ids(ds), c.ids) << c.filter;
        // recordCount must count only the records the filter lets through.
        EXPECT_EQ(ds.recordCount(), int(c.ids.size())) << c.filter;
    }
}

// The text is kept apart from the switch: setting it does nothing until filtering is on, turning
// filtering off keeps the text, and an empty text shows every record.
TEST_F(DatasetFilter, SwitchesOnAndOffKeepingText) {
    ds.setFilter("ID > 3");
    EXPECT_EQ(ds.recordCount(), 5);  // not filtered yet
    ds.setFiltered(true);
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5}));
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.filter(), "ID > 3");
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 2);
    ds.setFilter("");
    EXPECT_EQ(ds.recordCount(), 5);
}

// A bad text raises with a 1-based character position and leaves the previous filter in force. In
// "ID >" the position is 5, one past the end; in "NAME = 'x" it is 8, where the open quote starts.
TEST_F(DatasetFilter, BadTextRaisesAClearErrorAndKeepsTheOldFilter) {
    ds.setFilter("ID > 3");
    ds.setFiltered(true);
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"ID >", "Filter expression error at 5: unexpected end of expression"},
        {"NAME = 'x", "Filter expression error at 8: unterminated text"},
        {"NOPE = 1", "Filter expression error at 1: field 'NOPE' not found"},
        {"ID = 1 1", "Filter expression error at 8: unexpected '1'"},
        {"FOO(ID) = 1", "Filter expression error at 1: unknown function 'FOO'"},
        {"UPPER(ID, 2) = 1", "Filter expression error at 1: wrong number of arguments for UPPER"},
        {"ID IS 5", "Filter expression error at 7: NULL expected"},
        {"ID # 5", "Filter expression error at 4: unexpected character '#'"},
        {"(ID = 1", "Filter expression error at 8: ')' expected"},
    };
    for (const Case& c : cases) {
        try {
            ds.setFilter(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const DatasetError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
    // The filter "ID > 3" still shows IDs 4 and 5.
    EXPECT_EQ(ds.filter(), "ID > 3");
    EXPECT_EQ(ds.recordCount(), 2);
}

// The resolver maps every name to column 0, so only the syntax matters here. Five thousand nested
// parentheses or NOTs are refused with DatasetError, while fifty levels parse.
TEST(DatasetFilterExpr, DeepNestingIsRefusedNotOverflowed) {
    const auto anyField = [](const QString&, TFieldDataType*) { return 0; };
    QString deep = QString("(").repeated(5000) + "1" + QString(")").repeated(5000);
    EXPECT_THROW(TFilterExpr::parse(deep, anyField), DatasetError);
    QString nots = QString("NOT ").repeated(5000) + "1=1";
    EXPECT_THROW(TFilterExpr::parse(nots, anyField), DatasetError);
    EXPECT_NO_THROW(TFilterExpr::parse(QString("(").repeated(50) + "1" + QString(")").repeated(50), anyField));
}

// A flat chain of one operator is no nesting: hundreds of OR terms (a filter
// built from a list of chosen ids) or a long sum parse and evaluate.
TEST(DatasetFilterExpr, LongChainsOfOneOperatorHaveNoDepthLimit) {
    // Only ID (in any case) resolves, to column 0 as an integer; any other name gets -1.
    const auto idField = [](const QString& name, TFieldDataType* type) {
        *type = ftInteger;
        return name.compare("ID", Qt::CaseInsensitive) == 0 ? 0 : -1;
    };
    QStringList terms;
    // The terms are ID = 2, ID = 4, up to ID = 2000.
    for (int i = 1; i <= 1000; ++i) terms << QString("ID = %1").arg(i * 2);
    const auto ors = TFilterExpr::parse(terms.join(" OR "), idField);
    // A single QVariant serves as the row, since ID is column 0.
    const QVariant even(40), odd(41), null;
    EXPECT_TRUE(ors->matches(&even));
    EXPECT_FALSE(ors->matches(&odd));
    // With ID Null every comparison is unknown, and an OR of unknowns stays unknown, which
    // evaluate returns as an invalid QVariant.
    EXPECT_FALSE(ors->evaluate(&null).isValid()); // unknown, as SQL has it
    // A thousand "ID > 0 AND" terms before "ID < 41", so 40 passes and 41 fails.
    const auto ands = TFilterExpr::parse(QString("ID > 0 AND ").repeated(1000) + "ID < 41", idField);
    EXPECT_TRUE(ands->matches(&even));
    EXPECT_FALSE(ands->matches(&odd));
    // 1 - 1 - ... - 1 still counts from the left; a real nesting stays limited.
    EXPECT_EQ(TFilterExpr::parse("10" + QString(" - 1").repeated(5000), idField)->evaluate(&null).toLongLong(), -4990);
    // 2 * 3 + 1 + ... + 1 * 2 is 6, plus 299 ones, plus 2, giving 307, so precedence holds along a
    // long flat chain.
    EXPECT_EQ(TFilterExpr::parse("2 * 3" + QString(" + 1").repeated(300) + " * 2", idField)->evaluate(&null).toLongLong(),
              307);
    // Each "-(" opens a real nesting level, so 300 of them exceed the limit.
    EXPECT_THROW(TFilterExpr::parse(QString("-(").repeated(300) + "1" + QString(")").repeated(300), idField),
                 DatasetError);
}

TEST(DatasetFilterExpr, ValuesFollowSqlRules) {
    // No field resolves, so each text uses only constants and evaluates with no row.
    const auto none = [](const QString&, TFieldDataType*) { return -1; };
    struct Case { const char* text; QVariant value; };
    const Case cases[] = {
        {"1 + 2 * 3", QVariant(qlonglong(7))},
        {"7 / 2", QVariant(3.5)},
        {"1 / 0", QVariant()},
        {"NULL = NULL", QVariant()},
        {"NULL OR TRUE", QVariant(true)},
        {"NULL AND FALSE", QVariant(false)},
        {"NOT NULL IS NULL", QVariant(false)},
        {"'a' + 'b'", QVariant("ab")},
        {"9223372036854775807 + 1", QVariant(9223372036854775808.0)},
        {"SUBSTRING('abcdef', 3)", QVariant("cdef")},
        {"SUBSTRING('abc', 0, 2)", QVariant("a")},
        {"SUBSTRING('abc', 5, 2)", QVariant("")},
        {"'abc' LIKE 'a_c'", QVariant(true)},
        {"'a%c' LIKE 'a%%'", QVariant(true)},
        {"1 IN (2, NULL)", QVariant()},
        {"'b' > 'B'", QVariant(true)},
    };
    for (const Case& c : cases) {
        auto e = TFilterExpr::parse(c.text, none);
        const QVariant v = e->evaluate(nullptr);
        // Validity is checked first because an invalid result has no value to compare.
        EXPECT_EQ(v.isValid(), c.value.isValid()) << c.text;
        if (c.value.isValid()) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // The third argument makes text comparisons ignore case.
    auto ci = TFilterExpr::parse("'abc' = 'ABC'", none, true);
    EXPECT_TRUE(ci->matches(nullptr));
}
