// The cube's figures against the same figures computed by SQLite on the
// same rows: every cell, every total line and the grand total of all eleven
// functions, for views with and without hidden members and with a filter
// dimension.
//
// Data: a string dimension S (months), an integer dimension B (1..20 and
// NULL), an integer dimension H from a lookup table with three levels (some
// rows attached to inner members), a real fact X (with NULLs) and an integer
// fact Y. SQL expands H to every ancestor with a recursive CTE, groups the
// rows per total mask (GROUP BY), and gives each row its group's mean and
// rank with window functions, from which the deviations and the median
// follow.
#include "cubefixture.h"

#include "olap/engine/cubenames.h"

#include <QHash>
#include <QRandomGenerator>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

#if defined(TAMSEL_SANITIZED)
constexpr int kRows = 20000;
#else
constexpr int kRows = 100000;
#endif

const QStringList kMonths = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                             "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

struct LookupRow {
    int id;
    QString name;
    int parent;  // 0: none
};

// Figures of one vector as SQL computes them, per function.
using Figures = std::array<double, kFunctionCount>;

class Differential : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QRandomGenerator rng(20240615);
        // H: 3 roots, 4 children each, 3 grandchildren each.
        std::vector<int> leaves, inner;
        for (int r = 1; r <= 3; ++r) {
            const int root = r * 100;
            lookup_.push_back({root, QStringLiteral("Группа %1").arg(r), 0});
            inner.push_back(root);
            for (int c = 1; c <= 4; ++c) {
                const int child = root + c * 10;
                lookup_.push_back({child, QStringLiteral("Подгруппа %1").arg(child), root});
                inner.push_back(child);
                for (int g = 1; g <= 3; ++g) {
                    lookup_.push_back({child + g, QStringLiteral("Товар %1").arg(child + g), child});
                    leaves.push_back(child + g);
                }
            }
        }
        for (int i = 0; i < kRows; ++i) {
            QVariantList row;
            row << kMonths[int(rng.bounded(12))];
            row << (rng.bounded(100) < 3 ? QVariant() : QVariant(int(rng.bounded(20)) + 1));
            row << (rng.bounded(100) < 6 ? inner[rng.bounded(int(inner.size()))] : leaves[rng.bounded(int(leaves.size()))]);
            row << (rng.bounded(100) < 10 ? QVariant() : QVariant((int(rng.bounded(801)) - 400) / 4.0));
            row << int(rng.bounded(1001));
            rows_.push_back(row);
        }

        sqlite3_open(":memory:", &db_);
        exec("create table facts(s text, b integer, h integer, x real, y integer)");
        exec("create table lk(id integer, name text, parent integer)");
        InsertRows(db_, "facts", rows_);
        InsertRows(db_, "lk", lookupRows());
        // Every member with each of its ancestors and itself.
        exec("create table closure as with recursive walk(id, anc) as ("
             "  select id, id from lk"
             "  union all"
             "  select w.id, l.parent from walk w join lk l on l.id = w.anc"
             "  where l.parent is not null and l.parent in (select id from lk))"
             " select id, anc from walk");
        exec("create index closure_id on closure(id)");
    }
    static void TearDownTestSuite() {
        sqlite3_close(db_);
        rows_.clear();
        lookup_.clear();
    }

    static void exec(const char* sql) { ExecSql(db_, sql); }

    static std::vector<QVariantList> lookupRows() {
        std::vector<QVariantList> lk;
        for (const LookupRow& l : lookup_)
            lk.push_back({l.id, l.name, l.parent ? QVariant(l.parent) : QVariant()});
        return lk;
    }

    void SetUp() override {
        facts_ = MakeDataSet({{"S", dataset::ftString},
                              {"B", dataset::ftInteger},
                              {"H", dataset::ftInteger},
                              {"X", dataset::ftFloat},
                              {"Y", dataset::ftInteger}},
                             rows_);
        lookupSet_ = MakeDataSet({{"ID", dataset::ftInteger}, {"NAME", dataset::ftString}, {"PARENT", dataset::ftInteger}},
                                 lookupRows(), QStringLiteral("LK"));
        Classify(cube_, *facts_, {"S", "B", "H"}, {"X", "Y"});
        SetLookup(cube_, "H", lookupSet_.get());
        cube_.SetActive(true);
        ASSERT_TRUE(cube_.GetDimension(kH)->HierarchyBuilt);
    }

    static constexpr int kS = 0, kB = 1, kH = 2;

    // The SQL column (or join) of a dimension's member key.
    static QString keyColumn(int dim) {
        switch (dim) {
        case kS: return "f.s";
        case kB: return "coalesce(f.b, -2147483648)";
        default: return "c.anc";
        }
    }

    // The SQL text of a member key as it appears in the result, and its
    // member in the engine.
    int memberOf(int dim, sqlite3_stmt* st, int column) const {
        const TDimension& d = *cube_.GetDimension(dim);
        if (dim == kS) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
            return d.Captions->indexOf(text);
        }
        return d.IndexOfKey(sqlite3_column_int(st, column));
    }

    // SQL text restricting the rows to those whose members are visible.
    QString visibleRows(const TCubeView& view, const std::vector<int>& dims) const {
        QStringList where{"1 = 1"};
        for (int dim : dims) {
            const TBitArray* bits = view.Visible(dim);
            if (!bits)
                continue;
            const TDimension& d = *cube_.GetDimension(dim);
            QStringList hidden;
            for (int m = 0; m < d.GetMemberCount(); ++m)
                if (!bits->GetBit(m))
                    hidden << (dim == kS ? "'" + d.GetMemberCaption(m) + "'" : QString::number(d.Key(m)));
            const QString column = dim == kS ? "f.s" : dim == kB ? "coalesce(f.b, -2147483648)" : "f.h";
            if (!hidden.isEmpty())
                where << column + " not in (" + hidden.join(", ") + ")";
        }
        return where.join(" and ");
    }

    // Every vector of one total mask, with SQL's figures of one fact, keyed
    // by the engine's key of the vector.
    QHash<qint64, Figures> sqlFigures(TCubeView& view, quint64 mask, const QString& fact) {
        const std::vector<int>& active = view.ActiveDimensions();
        QStringList keys, joins;
        for (size_t i = 0; i < active.size(); ++i) {
            const bool total = (mask >> i) & 1;
            keys << (total ? QString("-1") : keyColumn(active[i])) + QString(" as k%1").arg(i);
            if (!total && active[i] == kH)
                joins << "join closure c on c.id = f.h";
        }
        while (keys.size() < 3)
            keys << QString("-1 as k%1").arg(keys.size());
        std::vector<int> filtered = active;
        filtered.insert(filtered.end(), view.FilterDimensions().begin(), view.FilterDimensions().end());
        // One window pass per group gives each row its group's count, sum
        // (hence mean) and rank; the deviations and the two middle values
        // are then summed per group.
        const QString sql = QStringLiteral(
            "with e as (select %1, coalesce(f.%2, 0) as v from facts f %3 where %4),"
            " w as (select k0, k1, k2, v, row_number() over byvalue as rn, count(*) over whole as c,"
            "       sum(v) over whole as t, v - (sum(v) over whole) * 1.0 / count(*) over whole as dv from e"
            "       window byvalue as (partition by k0, k1, k2 order by v),"
            "              whole as (byvalue rows between unbounded preceding and unbounded following)),"
            " g as (select k0, k1, k2, count(*) as n, sum(v) as s, min(v) as mn, max(v) as mx,"
            "       sum(dv) as sd, sum(dv * dv) as sd2, sum(dv * dv * dv) as sd3, sum(dv * dv * dv * dv) as sd4,"
            "       sum(abs(dv)) as sa, avg(case when rn in ((c + 1) / 2, (c + 2) / 2) then v end) as md"
            "       from w group by k0, k1, k2),"
            " st as (select *, case when n < 2 then 0 else (sd2 - sd * sd / n) / (n - 1) end as var from g)"
            " select k0, k1, k2, s, n, s * 1.0 / n, mn, mx, var, sqrt(var),"
            "        case when n < 2 then 0 else sa / n end,"
            "        case when n < 2 or var = 0 then 0 else sd3 / (sqrt(var) * (n * var)) end,"
            "        case when n < 2 or var = 0 then 0 else sd4 / (n * var * var) - 3 end,"
            "        md from st")
                                .arg(keys.join(", "), fact, joins.join(" "), visibleRows(view, filtered));
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db_, text.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        QHash<qint64, Figures> out;
        std::vector<int> v(active.size());
        while (sqlite3_step(st) == SQLITE_ROW) {
            bool visible = true;
            for (size_t i = 0; i < active.size(); ++i) {
                v[i] = (mask >> i) & 1 ? -1 : memberOf(active[i], st, int(i));
                EXPECT_TRUE((mask >> i) & 1 || v[i] >= 0);
            }
            // Vectors holding a hidden member are empty cells in the view.
            if (!view.IsVectorVisible(v.data()))
                visible = false;
            if (!visible)
                continue;
            Figures f;
            for (int fn = 0; fn < kFunctionCount; ++fn)
                f[size_t(fn)] = sqlite3_column_double(st, 3 + fn);
            out.insert(view.EncodeKey(v.data()), f);
        }
        sqlite3_finalize(st);
        return out;
    }

    // Compares every vector of the view (members first, or totals first)
    // with SQL's figures; returns the number of cells compared.
    int compareAll(TCubeView& view, int fact, const QString& factColumn, bool totalsFirst) {
        const std::vector<int>& active = view.ActiveDimensions();
        const int k = int(active.size());
        QHash<quint64, QHash<qint64, Figures>> expected;
        for (quint64 mask = 0; mask < (quint64(1) << k); ++mask)
            expected.insert(mask, sqlFigures(view, mask, factColumn));
        int compared = 0;
        std::vector<int> v(size_t(k), totalsFirst ? -1 : 0);
        std::vector<int> first(static_cast<size_t>(k)), last(static_cast<size_t>(k));
        for (int i = 0; i < k; ++i) {
            const int n = cube_.GetDimension(active[size_t(i)])->GetMemberCount();
            first[size_t(i)] = totalsFirst ? -1 : 0;
            last[size_t(i)] = totalsFirst ? n - 1 : -1;
        }
        // An odometer over every vector; in "members first" order -1 comes
        // after the last member.
        const auto advance = [&](int i) {
            if (totalsFirst)
                return ++v[size_t(i)] <= last[size_t(i)];
            const int n = cube_.GetDimension(active[size_t(i)])->GetMemberCount();
            if (v[size_t(i)] == -1)
                return false;
            v[size_t(i)] = v[size_t(i)] + 1 == n ? -1 : v[size_t(i)] + 1;
            return true;
        };
        for (;;) {
            const quint64 mask = view.TotalMask(v.data());
            const auto& line = expected[mask];
            const auto it = line.constFind(view.EncodeKey(v.data()));
            for (int fn = 0; fn < kFunctionCount; ++fn) {
                double value = 0;
                const bool has = view.GetAggregateValue(fact, v, value, fn);
                if (it == line.constEnd()) {
                    EXPECT_FALSE(has) << "cell without rows answers, function " << fn << " mask " << mask;
                    continue;
                }
                EXPECT_TRUE(has) << "cell with rows is empty, function " << fn;
                const double want = (*it)[size_t(fn)];
                const double tolerance = 1e-9 * std::max({1.0, std::fabs(value), std::fabs(want)});
                EXPECT_NEAR(value, want, tolerance)
                    << GetFunctionCaption(fn).toStdString() << " of fact " << fact << " at mask " << mask;
                ++compared;
            }
            int i = k - 1;
            while (i >= 0 && !advance(i)) {
                v[size_t(i)] = first[size_t(i)];
                --i;
            }
            if (i < 0)
                break;
        }
        return compared;
    }

    static sqlite3* db_;
    static std::vector<QVariantList> rows_;
    static std::vector<LookupRow> lookup_;
    std::unique_ptr<dataset::TDataSet> facts_;
    std::unique_ptr<dataset::TDataSet> lookupSet_;
    THierCube cube_;
};

sqlite3* Differential::db_ = nullptr;
std::vector<QVariantList> Differential::rows_;
std::vector<LookupRow> Differential::lookup_;

}  // namespace

TEST_F(Differential, EveryCellOfThreeActiveDimensions) {
    TCubeView view(&cube_);
    view.SetActiveDimensions({kS, kB, kH});
    view.ComputeTotals();
    EXPECT_EQ(view.ActiveDimensions(), (std::vector<int>{kH, kB, kS}));
    EXPECT_GT(compareAll(view, 0, "x", true), 100000);
    EXPECT_GT(compareAll(view, 1, "y", false), 100000);
}

TEST_F(Differential, HiddenMembersOfActiveDimensions) {
    TCubeView view(&cube_);
    view.SetActiveDimensions({kS, kB, kH});
    const TDimension& s = *cube_.GetDimension(kS);
    const TDimension& h = *cube_.GetDimension(kH);
    view.EnsureVisible(kS).SetBit(int(s.Captions->indexOf("Март")), false);
    view.EnsureVisible(kS).SetBit(int(s.Captions->indexOf("Июль")), false);
    view.EnsureVisible(kB).SetBit(cube_.GetDimension(kB)->IndexOfKey(7), false);
    view.EnsureVisible(kH).SetBit(h.IndexOfKey(112), false);  // a leaf
    view.EnsureVisible(kH).SetBit(h.IndexOfKey(220), false);  // an inner member, its children stay
    view.ComputeTotals();
    EXPECT_GT(compareAll(view, 0, "x", false), 50000);
}

TEST_F(Differential, FilterDimensionAndTwoActive) {
    TCubeView view(&cube_);
    view.SetActiveDimensions({kB, kH});
    view.SetFilterDimensions({kS});
    const TDimension& s = *cube_.GetDimension(kS);
    for (const char* month : {"Январь", "Май", "Август", "Декабрь"})
        view.EnsureVisible(kS).SetBit(int(s.Captions->indexOf(QString::fromUtf8(month))), false);
    view.ComputeTotals();
    EXPECT_GT(compareAll(view, 0, "x", false), 5000);
}
