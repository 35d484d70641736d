/*
 * Builds the shared pieces of the pivot tests. Shop makes a seven-row fact set and a two-level
 * lookup, where ids 4 and 5 hang under 2 and id 6 under 3. It classifies G, C, M and S as
 * dimensions and V and Q as facts, gives each dimension the caller's group, hangs the lookup on G
 * and activates the cube. The other helpers read captions and cell values from a laid-out view,
 * turning empty cells into NaN, which ExpectValues then accepts only where NaN is expected.
 */
#include "pivotfixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tamsel;
using namespace tamsel::olap;

namespace cubetest {

// groups is indexed 0 to 3 for G, C, M and S in that order, so it needs at least four entries. The
// row with G = 3 sits on the group Б itself rather than on one of its children.
Shop::Shop(std::vector<TDimGroup> groups) {
    using dataset::ftFloat;
    using dataset::ftInteger;
    using dataset::ftString;
    facts = MakeDataSet({{"G", ftInteger}, {"C", ftString}, {"M", ftInteger}, {"S", ftString}, {"V", ftFloat},
                         {"Q", ftInteger}},
                        {{4, "red", 1, "x", 10.0, 1},
                         {5, "red", 2, "y", 20.0, 2},
                         {4, "blue", 1, "x", 30.0, 3},
                         {6, "blue", 3, "y", 40.0, 4},
                         {5, "green", 2, "x", 50.0, 5},
                         {6, "red", 1, "y", 60.0, 6},
                         {3, "green", 3, "x", 70.0, 7}});
    lookup = MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}, {"PARENT", ftInteger}},
                         {{2, "А", QVariant()}, {3, "Б", QVariant()}, {4, "А-1", 2}, {5, "А-2", 2}, {6, "Б-1", 3}},
                         QStringLiteral("LK"));
    Classify(cube, *facts, {"G", "C", "M", "S"}, {"V", "Q"});
    const char* names[] = {"G", "C", "M", "S"};
    for (int i = 0; i < 4; ++i)
        cube.DimensionMap.FindByFieldName(names[i])->DimGroup = groups[size_t(i)];
    SetLookup(cube, "G", lookup.get());
    cube.SetActive(true);
}

QStringList CaptionsOf(const std::vector<TLabelNode*>& nodes) {
    QStringList out;
    for (const TLabelNode* n : nodes)
        out << n->GetCaption();
    return out;
}

// A null node list gives an empty caption list instead of failing.
QStringList CaptionsOf(const TLabelNodes* nodes) {
    QStringList out;
    if (nodes)
        for (const auto& n : *nodes)
            out << n->GetCaption();
    return out;
}

// Returns the first node whose caption matches, or nullptr when none does, so callers must check
// before using the result.
TLabelNode* NodeNamed(const std::vector<TLabelNode*>& nodes, const QString& caption) {
    for (TLabelNode* n : nodes)
        if (n->GetCaption() == caption)
            return n;
    return nullptr;
}

// Reads one column of data cells top to bottom; a cell with no value becomes quiet NaN, so empty
// and zero stay distinct.
std::vector<double> ColumnValues(const TGridInfo& view, int col) {
    std::vector<double> out;
    for (int r = 0; r < view.GetDataRowCount(); ++r) {
        double v = 0;
        out.push_back(view.GetCellValue(r, col, v) ? v : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

std::vector<double> RowValues(const TGridInfo& view, int row) {
    std::vector<double> out;
    for (int c = 0; c < view.GetDataColCount(); ++c) {
        double v = 0;
        out.push_back(view.GetCellValue(row, c, v) ? v : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

// Hides the whole fact first, then turns on just the listed (function, sub-function) pairs, so the
// fact shows exactly those cells.
void ShowOnly(TSummaryInfo& fact, std::vector<std::pair<int, int>> switches) {
    fact.SetVisible(false);
    for (auto [function, sub] : switches)
        fact.Function(function).SubFunction(sub).Visible = true;
}

// A NaN in expected demands an empty cell. Other values are compared with a tolerance of 1e-9
// relative to the expected value, or absolute when its size is below 1.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " [" << i << "] = " << actual[i] << ", expected empty";
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << what << " [" << i << "]";
    }
}

}  // namespace cubetest
