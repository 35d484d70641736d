/*
 * Builds the Shop fixture: a six-row fact data set with columns G, C, V and Q, plus a five-row
 * look-up that gives G a two-level hierarchy. A cube puts G on the rows, C on the columns and V
 * and Q as facts, and a TGridInfo view shows it. The steps run in order: the data set is attached,
 * the dimension map is updated, the fields are assigned, G's look-up fields are set, and the view
 * is bound before the cube becomes active. member() and total() let tests find members by caption
 * and read V's grand total.
 */
#include "dialogfixture.h"

#include "cubefixture.h"
#include "olap/engine/summarysettings.h"

using namespace tamsel;
using namespace tamsel::olap;

namespace dlgtest {

Shop::Shop(bool statistics) {
    // V sums to 210. By G: 4 gives 10+30, 5 gives 20+50 and 6 gives 40+60. By colour: blue gives
    // 30+40 = 70, red 10+60, Grey 20 and green 50.
    facts = cubetest::MakeDataSet(
        {{"G", dataset::ftInteger}, {"C", dataset::ftString}, {"V", dataset::ftFloat}, {"Q", dataset::ftInteger}},
        {{4, "red", 10.0, 1},
         {5, "Grey", 20.0, 2},
         {4, "blue", 30.0, 3},
         {6, "blue", 40.0, 4},
         {5, "green", 50.0, 5},
         {6, "red", 60.0, 6}},
        QString());
    // IDs 2 and 3 are roots with a null PARENT. IDs 4 and 5 hang under 2 and ID 6 under 3, so the
    // G values 4, 5 and 6 appear as А-1, А-2 and Б-1.
    lookup = cubetest::MakeDataSet(
        {{"ID", dataset::ftInteger}, {"NAME", dataset::ftString}, {"PARENT", dataset::ftInteger}},
        {{2, "А", QVariant()}, {3, "Б", QVariant()}, {4, "А-1", 2}, {5, "А-2", 2}, {6, "Б-1", 3}}, QString());
    cube.Options.ShowProgressBar = false;
    // The statistics flag decides whether each source fact lists 11 functions or 3.
    cube.Options.SetUseStatisticFunctions(statistics);
    cube.SetDataSet(facts.get());
    // Runs before the UseFieldAs calls and before the FindByFieldName lookup, which both work on
    // this map.
    cube.UpdateDimensionMap();
    cube.UseFieldAsDimension("G", dgRow);
    cube.UseFieldAsDimension("C", dgCol);
    cube.UseFieldAsSummary("V");
    cube.UseFieldAsSummary("Q");
    TDimSum* g = cube.DimensionMap.FindByFieldName("G");
    g->SetLookupDataSet(lookup.get());
    g->ID_Field = "ID";
    g->Name_Field = "NAME";
    g->ParentID_Field = "PARENT";
    // The view is bound to the cube before SetActive(true).
    view.SetCube(&cube);
    cube.SetActive(true);
}

// Scans the members linearly with an exact, case-sensitive caption comparison and returns the
// first match, or -1.
int Shop::member(int dimension, const QString& caption) const {
    const TDimension* d = cube.GetDimension(dimension);
    for (int i = 0; i < d->GetMemberCount(); ++i)
        if (d->GetMemberCaption(i) == caption)
            return i;
    return -1;
}

// The vector holds one -1 per active dimension, one for each axis, which is how the grand total
// cell is asked for. The function returns -1 when V is absent or CalcValue reports failure.
double Shop::total() {
    TSummaryInfo* v = view.SummarySettings().FindByFieldName("V");
    double value = 0;
    const std::vector<int> grand(view.ActiveDimensions().size(), -1);
    return v && v->CalcValue(grand, 0, value) ? value : -1;
}

}  // namespace dlgtest
