// A laid-out pivot view against SQLite on the same rows: with a page
// filter, a column filter and a row filter, product groups expanded, the
// sub-functions (places, shares, differences and running sums by row and by
// column), a formula fact and the value sort of the rows.
//
// The labels the view lists (products of each group, the group totals, the
// months, the totals) are checked against the rows SQL finds; each label's
// rows are then written to SQL tables, so that SQL computes the cells with
// GROUP BY and the sub-functions with window functions partitioned by the
// labels' sibling groups.
#include "pivotfixture.h"

#include "olap/engine/cubenames.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sqlite3.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

#if defined(TAMSEL_SANITIZED)
// The sanitized build uses fewer rows. compare() still needs more valued cells than row labels, so
// the count cannot drop too far.
constexpr int kPivotRows = 1500;
#else
constexpr int kPivotRows = 5000;
#endif

// Each fact row draws one of these six regions; the test later hides Юг and Урал, matching the
// filter that builds table e.
const QStringList kRegions = {"Север", "Юг", "Запад", "Восток", "Центр", "Урал"};

using Value = std::optional<double>;

// The random rows, the lookup and the SQLite database are built once per suite and shared. The
// cube and the view are rebuilt from those same rows before each test, so the engine and SQL
// always see identical data.
class PivotDifferential : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The fixed seed gives the same rows on every run, so a failure can be reproduced.
        QRandomGenerator rng(20240701);
        std::vector<int> products;
        // Groups 100, 200 and 300 have no parent. Each group g gets products g+1 to g+4 with
        // parent g, which gives 12 product ids in products.
        for (int g = 100; g <= 300; g += 100) {
            lookup_.push_back({g, QStringLiteral("Группа %1").arg(g / 100), QVariant()});
            for (int k = 1; k <= 4; ++k) {
                lookup_.push_back({g + k, QStringLiteral("Товар %1").arg(g + k), g});
                products.push_back(g + k);
            }
        }
        // Each row holds a region, a product, a month 1–12, an X and a Y from 0 to 999. X is null
        // 8% of the time, otherwise (k − 300) / 4 for k in 0..800: k = 0 gives −75.0 and k = 800
        // gives 125.0.
        for (int i = 0; i < kPivotRows; ++i) {
            // A few rows are attached to a group itself.
            const int p = rng.bounded(100) < 4 ? int(rng.bounded(3) + 1) * 100 : products[rng.bounded(int(products.size()))];
            rows_.push_back({kRegions[int(rng.bounded(6))], p, int(rng.bounded(12)) + 1,
                             rng.bounded(100) < 8 ? QVariant() : QVariant((int(rng.bounded(801)) - 300) / 4.0),
                             int(rng.bounded(1000))});
        }
        // SQL mirrors the same data: facts with the rows, and lk with only the id and parent of
        // each lookup entry.
        sqlite3_open(":memory:", &db_);
        exec("create table facts(r text, p integer, m integer, x real, y integer)");
        exec("create table lk(id integer, parent integer)");
        InsertRows(db_, "facts", rows_);
        std::vector<QVariantList> lk;
        for (const QVariantList& l : lookup_)
            lk.push_back({l[0], l[2]});
        InsertRows(db_, "lk", lk);
        // The rows the view counts: regions Юг and Урал filtered out, month
        // 5 and product 203 hidden.
        exec("create table e as select * from facts where r not in ('Юг', 'Урал') and m <> 5 and p <> 203");
    }
    static void TearDownTestSuite() {
        sqlite3_close(db_);
        rows_.clear();
        lookup_.clear();
    }

    static void exec(const QString& sql) { ExecSql(db_, sql); }
    // Every column is read as a double and SQL NULL becomes an empty optional, so callers cast
    // label indexes back to int.
    static std::vector<std::vector<Value>> query(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        std::vector<std::vector<Value>> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Value> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.push_back(sqlite3_column_type(st, c) == SQLITE_NULL ? Value() : Value(sqlite3_column_double(st, c)));
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

    // The data sets are made from the same static rows as the SQL tables. R becomes the page
    // dimension, M the column dimension, and P takes the LK lookup for its group levels.
    void SetUp() override {
        facts_ = MakeDataSet({{"R", dataset::ftString},
                              {"P", dataset::ftInteger},
                              {"M", dataset::ftInteger},
                              {"X", dataset::ftFloat},
                              {"Y", dataset::ftInteger}},
                             rows_);
        lookupSet_ = MakeDataSet({{"ID", dataset::ftInteger}, {"NAME", dataset::ftString}, {"PARENT", dataset::ftInteger}},
                                 lookup_, QStringLiteral("LK"));
        Classify(cube_, *facts_, {"R", "P", "M"}, {"X", "Y"});
        cube_.DimensionMap.FindByFieldName("R")->DimGroup = dgPage;
        cube_.DimensionMap.FindByFieldName("M")->DimGroup = dgCol;
        SetLookup(cube_, "P", lookupSet_.get());
        cube_.SetActive(true);
        view_.SetCube(&cube_);
    }

    // These are the positions of R, P and M, in the order they were passed to Classify.
    static constexpr int kR = 0, kP = 1, kM = 2;

    // A label as SQL sees it: the lookup ids or months it covers and its
    // sibling group (0 for the top level, null for a grand total).
    struct Label {
        QString key;  // "p:203", "t:100" (a group's total), "t" (grand total), "m:4"
        // These are the lookup ids or months whose fact rows the label sums. They become the k
        // column of the rl or cl table that the cell query joins on.
        std::vector<int> covers;
        // The label's sibling group, which the window functions partition by. Products take their
        // parent's id, or 0 at the top level; group totals take 0; the grand total stays empty,
        // which becomes SQL null and is left out of every partition.
        std::optional<int> group;
    };

    // Walks the view's row nodes in display order. A non-total node is read as a product, a total
    // with a parent as that group's total, and a total without a parent as the grand total.
    std::vector<Label> rowLabels() const {
        const TDimension& p = *cube_.GetDimension(kP);
        std::vector<Label> out;
        for (const TLabelNode* n : view_.RowNodes()) {
            Label l;
            if (!n->IsTotal()) {
                const int id = p.Key(n->Member);
                l.key = QStringLiteral("p:%1").arg(id);
                l.covers = {id};
                l.group = n->Parent ? p.Key(n->Parent->Member) : 0;
            } else if (n->Parent) {
                const int g = p.Key(n->Parent->Member);
                l.key = QStringLiteral("t:%1").arg(g);
                // The range g to g+4 covers the group's own id plus its four products, so rows
                // attached to the group itself count only in its total. Hidden product 203 is
                // listed too, but it has no rows in e and so adds nothing.
                l.covers = {g, g + 1, g + 2, g + 3, g + 4};
                l.group = 0;
            } else {
                l.key = "t";
                for (const QVariantList& x : lookup_)
                    l.covers.push_back(x[0].toInt());
            }
            out.push_back(l);
        }
        return out;
    }

    // Month labels get group 0. The total column covers all twelve months and has no group; hidden
    // month 5 has no rows in e, so listing it changes nothing.
    std::vector<Label> columnLabels() const {
        const TDimension& m = *cube_.GetDimension(kM);
        std::vector<Label> out;
        for (const TLabelNode* n : view_.ColumnNodes()) {
            Label l;
            if (n->IsTotal()) {
                l.key = "t";
                for (int month = 1; month <= 12; ++month)
                    l.covers.push_back(month);
            } else {
                l.key = QStringLiteral("m:%1").arg(m.Key(n->Member));
                l.covers = {m.Key(n->Member)};
                l.group = 0;
            }
            out.push_back(l);
        }
        return out;
    }

    // Writes table T(i, k) with one row per covered key and table Tg(i, grp) with one row per
    // label. For example, label 3 keyed "t:100" adds (3,100) to (3,104) to rl and (3,0) to rlg.
    static void writeLabels(const QString& table, const std::vector<Label>& labels) {
        exec(QStringLiteral("drop table if exists %1; create table %1(i integer, k integer)").arg(table));
        exec(QStringLiteral("drop table if exists %1g; create table %1g(i integer, grp integer)").arg(table));
        for (size_t i = 0; i < labels.size(); ++i) {
            for (int k : labels[i].covers)
                exec(QStringLiteral("insert into %1 values (%2, %3)").arg(table).arg(i).arg(k));
            exec(QStringLiteral("insert into %1g values (%2, %3)")
                     .arg(table)
                     .arg(i)
                     .arg(labels[i].group ? QString::number(*labels[i].group) : QStringLiteral("null")));
        }
    }

    // Compares every cell of one (fact, function, sub-function) of the view
    // with SQL's values keyed by (row label, column label).
    void compare(int fact, int sub, const QString& sql, const char* what) {
        // The map is keyed by (row index, column index). The size check below makes sure SQL
        // returned exactly one row per view cell, since a missing or duplicate pair would change
        // the count.
        std::map<std::pair<int, int>, Value> expected;
        for (const auto& r : query(sql))
            expected[{int(*r[0]), int(*r[1])}] = r[2];
        const int rows = int(view_.RowNodes().size()), cols = int(view_.ColumnNodes().size());
        ASSERT_EQ(expected.size(), size_t(rows) * size_t(cols)) << what;
        int valued = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                double v = 0;
                // GetValue reports false for an empty cell, and the view's emptiness must agree
                // with SQL's null before any values are compared.
                const bool has = view_.Cells().GetValue(i, j, fact, FunctionSum, sub, v);
                const Value want = expected[{i, j}];
                ASSERT_EQ(has, want.has_value()) << what << " at row " << i << " column " << j;
                if (has) {
                    EXPECT_NEAR(v, *want, 1e-9 * std::max(1.0, std::fabs(*want))) << what << " at " << i << ", " << j;
                    ++valued;
                }
            }
        // Needing more valued cells than rows keeps the check from passing when nearly everything
        // is empty.
        EXPECT_GT(valued, rows) << what;
    }

    static sqlite3* db_;
    static std::vector<QVariantList> rows_;
    static std::vector<QVariantList> lookup_;
    std::unique_ptr<dataset::TDataSet> facts_;
    std::unique_ptr<dataset::TDataSet> lookupSet_;
    THierCube cube_;
    TGridInfo view_;
};

// Static members defined out of class; SetUpTestSuite fills them and TearDownTestSuite releases
// them.
sqlite3* PivotDifferential::db_ = nullptr;
std::vector<QVariantList> PivotDifferential::rows_;
std::vector<QVariantList> PivotDifferential::lookup_;

}  // namespace

TEST_F(PivotDifferential, SubFunctionsFiltersFormulasAndTheValueSort) {
    TGridInfo& view = view_;
    // Two levels of P are shown, the groups and their products. Every expandable group is then
    // opened so the products appear as rows.
    view.SetShownLevels(*view.DimensionState(kP), 2);
    // The group nodes are collected before any toggling, so the loop below walks a fixed list.
    std::vector<TLabelNode*> groups;
    for (const auto& group : *view.RowLabels())
        groups.push_back(group.get());
    for (TLabelNode* group : groups)
        if (group->Expandable)
            view.ToggleLabelNode(group, false);
    // Clears one member's visibility bit and applies the filter. Members go by index, which is why
    // the names and keys are looked up first.
    const auto hide = [&](int dimension, int member) {
        TDimensionState& s = *view.DimensionState(dimension);
        s.Visible.SetBit(member, false);
        view.ApplyDimensionFilter(s);
    };
    const TDimension& r = *cube_.GetDimension(kR);
    // These four hides match the WHERE clause that built table e.
    hide(kR, int(r.Captions->indexOf("Юг")));
    hide(kR, int(r.Captions->indexOf("Урал")));
    hide(kM, cube_.GetDimension(kM)->IndexOfKey(5));
    hide(kP, cube_.GetDimension(kP)->IndexOfKey(203));

    // X shows only the nine function-0 cells checked below. Y is hidden but still used by formula
    // F.
    TSummarySettings& facts = view.SummarySettings();
    ShowOnly(*facts.FindByFieldName("X"), {{0, SubFunctionValue},
                                           {0, SubFunctionRankByRow},
                                           {0, SubFunctionRankByCol},
                                           {0, SubFunctionPercentByRow},
                                           {0, SubFunctionPercentByCol},
                                           {0, SubFunctionCompareWithPrevByRow},
                                           {0, SubFunctionCompareWithPrevByCol},
                                           {0, SubFunctionCumulativeSumByRow},
                                           {0, SubFunctionCumulativeSumByCol}});
    facts.FindByFieldName("Y")->SetVisible(false);
    // A formula reads numbers with the system's decimal separator, so under
    // a comma locale "0," would be one number: the zero stands where no
    // argument comma follows it, and the formula means the same everywhere.
    facts.AddSummary("F", "IF(0 < \"X\", \"X\" / \"Y\".\"Колич\", \"Y\".\"Среднее\" - 1)");

    // The labels are the products, groups and months SQL finds rows for, in
    // member order, each group's products followed by its total.
    const std::vector<Label> rowsBefore = rowLabels(), columns = columnLabels();
    // For each group SQL finds (p = 203 maps to 200, and p = 200 stays 200), the group's products
    // come first in id order, then the group's total; the grand total goes last.
    QStringList expectedRows;
    for (const auto& g : query("select distinct (case when p % 100 = 0 then p else p - p % 100 end) from e order by 1")) {
        const int group = int(*g[0]);
        for (const auto& p : query(QStringLiteral("select distinct p from e where p > %1 and p < %2 order by p")
                                       .arg(group)
                                       .arg(group + 100)))
            expectedRows << QStringLiteral("p:%1").arg(int(*p[0]));
        expectedRows << QStringLiteral("t:%1").arg(group);
    }
    expectedRows << "t";
    QStringList actualRows, actualColumns, expectedColumns;
    for (const Label& l : rowsBefore)
        actualRows << l.key;
    EXPECT_EQ(actualRows, expectedRows);
    // The expected columns are the months present in e in ascending order, followed by the total.
    for (const auto& m : query("select distinct m from e order by m"))
        expectedColumns << QStringLiteral("m:%1").arg(int(*m[0]));
    expectedColumns << "t";
    for (const Label& l : columns)
        actualColumns << l.key;
    EXPECT_EQ(actualColumns, expectedColumns);

    writeLabels("rl", rowsBefore);
    writeLabels("cl", columns);
    // Each (row label, column label) pair with rows gets sx, the sum of X with nulls as 0, n, the
    // count of all rows including those with null X, and sy, the sum of Y.
    exec("drop table if exists cell; create table cell as"
         " select rl.i as i, cl.i as j, sum(coalesce(e.x, 0)) as sx, count(*) as n, sum(e.y) as sy"
         " from e join rl on rl.k = e.p join cl on cl.k = e.m group by rl.i, cl.i");
    // The cross join gives every label pair. The left join leaves sx null where a cell has no
    // rows, and each cell carries both its row and column groups.
    exec("drop table if exists grid; create table grid as"
         " select rlg.i as i, clg.i as j, rlg.grp as rgrp, clg.grp as cgrp, c.sx, c.n, c.sy"
         " from rlg cross join clg left join cell c on c.i = rlg.i and c.j = clg.i");
    const int x = facts.IndexOf(facts.FindByFieldName("X"));
    const int f = facts.IndexOf(facts.FindByFieldName("F"));
    compare(x, SubFunctionValue, "select i, j, sx from grid", "values");
    // Ranks run across the columns of one row group, largest first, and ties share a place. Empty
    // cells and the total column, whose group is null, get no rank.
    compare(x, SubFunctionRankByRow,
            "select i, j, case when sx is null or cgrp is null then null"
            " else rank() over (partition by i, cgrp order by sx desc) end from grid",
            "places by row");
    compare(x, SubFunctionRankByCol,
            "select i, j, case when sx is null or rgrp is null then null"
            " else rank() over (partition by j, rgrp order by sx desc) end from grid",
            "places by column");
    // A cell's share is its value against the row's total column, which is the last column label.
    // For example, 30 against a total of 120 gives 25; a zero total gives 0.
    compare(x, SubFunctionPercentByRow,
            "select g.i, g.j, case when g.sx is null then null when coalesce(t.sx, 0) = 0 then 0"
            " else g.sx * 100.0 / t.sx end from grid g join grid t on t.i = g.i and t.j = (select max(i) from clg)",
            "shares by row");
    compare(x, SubFunctionPercentByCol,
            "select g.i, g.j, case when g.sx is null then null when coalesce(t.sx, 0) = 0 then 0"
            " else g.sx * 100.0 / t.sx end from grid g join grid t on t.j = g.j and t.i = (select max(i) from rlg)",
            "shares by column");
    // lag() leaves the first column of each group null, and an empty neighbour makes the
    // difference null as well.
    compare(x, SubFunctionCompareWithPrevByRow,
            "select i, j, case when cgrp is null then null"
            " else sx - lag(sx) over (partition by i, cgrp order by j) end from grid",
            "differences by row");
    compare(x, SubFunctionCompareWithPrevByCol,
            "select i, j, case when rgrp is null then null"
            " else sx - lag(sx) over (partition by j, rgrp order by i) end from grid",
            "differences by column");
    // sum() skips empty cells. An empty cell after valued ones in the same group therefore carries
    // the sum so far, while one before any valued cell stays null.
    compare(x, SubFunctionCumulativeSumByRow,
            "select i, j, case when cgrp is null then null else sum(sx) over (partition by i, cgrp order by j"
            " rows between unbounded preceding and current row) end from grid",
            "running sums by row");
    compare(x, SubFunctionCumulativeSumByCol,
            "select i, j, case when rgrp is null then null else sum(sx) over (partition by j, rgrp order by i"
            " rows between unbounded preceding and current row) end from grid",
            "running sums by column");
    // When sx > 0 the formula gives sx / n; otherwise it gives the mean of Y minus 1. For example,
    // sx = 50 and n = 4 give 12.5, while sx = −10, sy = 300 and n = 3 give 99. Multiplying by 1.0
    // keeps the mean from being integer division.
    compare(f, SubFunctionValue,
            "select i, j, case when sx is null then null when sx > 0 then sx / n else sy * 1.0 / n - 1 end from grid",
            "the formula");

    // Sorted by the total column, descending: groups by their totals, each
    // group's products by theirs, totals last.
    std::map<QString, double> totals;
    const int lastColumn = int(columns.size()) - 1;
    // Each row label's total-column value of X, keyed by label, is the quantity the value sort
    // orders by.
    for (const auto& row : query(QStringLiteral("select i, sx from grid where j = %1").arg(lastColumn)))
        totals[rowsBefore[size_t(*row[0])].key] = *row[1];
    // The sort path is the last column node, the grand total column, and the rows are ordered by X
    // descending.
    TValueSortData& sort = view.ValueSort();
    sort.Fact = x;
    sort.SetPath(view.ColumnNodes().back());
    sort.Direction = sdDescending;
    view.ApplyValueSort();
    QStringList groupTotals;
    for (const QString& key : expectedRows)
        if (key.startsWith("t:"))
            groupTotals << key;
    // stable_sort keeps member order among equal totals. Within each group the products are sorted
    // the same way and followed by the group's total, and the grand total stays last.
    std::stable_sort(groupTotals.begin(), groupTotals.end(),
                     [&](const QString& a, const QString& b) { return totals[a] > totals[b]; });
    QStringList expectedOrder;
    for (const QString& g : groupTotals) {
        QStringList products;
        for (const QString& key : expectedRows)
            if (key.startsWith("p:") && key.mid(2).toInt() / 100 * 100 == g.mid(2).toInt())
                products << key;
        std::stable_sort(products.begin(), products.end(),
                         [&](const QString& a, const QString& b) { return totals[a] > totals[b]; });
        expectedOrder << products << g;
    }
    expectedOrder << "t";
    QStringList sorted;
    // The labels are read again after ApplyValueSort, so the new order is the one compared.
    for (const Label& l : rowLabels())
        sorted << l.key;
    EXPECT_EQ(sorted, expectedOrder);
}
