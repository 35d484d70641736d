// Binding a cube definition to a cube over the script's SQL objects: the
// main data source, the roles and order of the fields, look-ups and the
// facts with their switches; then the cube builds from it.
#include "olap/cubedefapply.h"

#include "data/datamd.h"
#include "data/sqlobject.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

// The two SQL objects the definitions refer to by name. md is declared first, so it is constructed
// before the constructor body creates the objects.
struct Objects {
    data::TDataMd md;
    int sales = -1;
    int regions = -1;

    Objects() {
        sales = data::CreateSQL(0, data::oClientDataSet, "SALES", false);
        dataset::TDataSet& ds = data::SQLObjectOf(sales).DataSet;
        for (const char* name : {"A", "B", "C", "D", "REG"})
            ds.fieldDefs().add(name, dataset::ftInteger);
        ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
        ds.beginLoad();
        // Six rows. A to D hold (i + c) % 2, so each column alternates 0 and 1 with neighbouring
        // columns out of step. REG runs 1, 2, 1, 2, … and AMOUNT runs 10, 20, … 60, which totals
        // 210.
        for (int i = 0; i < 6; ++i) {
            QVariant* cells = ds.appendLoadRow();
            for (int c = 0; c < 4; ++c)
                cells[c] = (i + c) % 2;
            cells[4] = 1 + i % 2;
            cells[5] = 10.0 * (i + 1);
        }
        ds.endLoad();
        regions = data::CreateSQL(0, data::oClientDataSet, "REGIONS", false);
        dataset::TDataSet& r = data::SQLObjectOf(regions).DataSet;
        r.fieldDefs().add("ID", dataset::ftInteger);
        r.fieldDefs().add("NAME", dataset::ftString, 20);
        r.beginLoad();
        // IDs 1 and 2 match the two REG values, so each sales row finds its region.
        for (int i = 1; i <= 2; ++i) {
            QVariant* cells = r.appendLoadRow();
            cells[0] = i;
            cells[1] = QStringLiteral("Область %1").arg(i);
        }
        r.endLoad();
    }
    dataset::TDataSet* salesSet() { return &data::SQLObjectOf(sales).DataSet; }
};

// The SQL objects, a cube that builds without its progress dialog, and its view.
struct Bound {
    Objects objects;
    THierCube cube;
    TGridInfo view;
    Bound() {
        cube.Options.ShowProgressBar = false;
        view.SetCube(&cube);
    }
};

// VidField carries the role. The type defaults to Integer, and tests override TypeField where a
// field is a float.
TCubeFieldDef field(const char* name, int role) {
    TCubeFieldDef f;
    f.FieldName = QString::fromLatin1(name);
    f.VidField = role;
    f.TypeField = QStringLiteral("Integer");
    return f;
}

// The third value marks a main source. DATASET_2 is the first marked one, so SALES becomes the
// cube's data set even though DATASET_3 (REGIONS) is marked as well.
TCubeDefinition definition() {
    TCubeDefinition d;
    d.DataSources = {{QStringLiteral("DATASET_1"), QStringLiteral("REGIONS"), 0, QString()},
                     {QStringLiteral("DATASET_2"), QStringLiteral("SALES"), 1, QString()},
                     {QStringLiteral("DATASET_3"), QStringLiteral("REGIONS"), 1, QString()}};
    return d;
}

// Only entries of type dsDimension, in map order. Summaries and unknown entries are left out, so
// the result shows only how dimensions were placed.
QStringList mapOrder(const THierCube& cube) {
    QStringList out;
    for (int i = 0; i < cube.DimensionMap.Count(); ++i)
        if (cube.DimensionMap.Items(i)->DimSumType == dsDimension)
            out << cube.DimensionMap.Items(i)->BaseFieldName;
    return out;
}

}  // namespace

TEST(CubeDefinitionApply, MainDataSourceIsTheFirstMarkedOne) {
    Bound bound;
    Objects& objects = bound.objects;
    THierCube& cube = bound.cube;
    TGridInfo& view = bound.view;
    ApplyCubeDefinition(definition(), cube, view);
    EXPECT_EQ(cube.DataSet(), objects.salesSet());

    struct Case {
        std::vector<TCubeDataSourceDef> sources;
        const char* message;
    };
    // The first case shows that the first marked source is taken without falling back. NOSUCH does
    // not exist, and the message names DS_X even though DS_Y after it is valid. The other two
    // cases, one with nothing marked and one with no sources, give the message without a name.
    const Case cases[] = {
        {{{QStringLiteral("DS_X"), QStringLiteral("NOSUCH"), 1, QString()},
          {QStringLiteral("DS_Y"), QStringLiteral("SALES"), 1, QString()}},
         "Основной источник данных не найден: DS_X"},
        {{{QStringLiteral("DS_Y"), QStringLiteral("SALES"), 0, QString()}}, "Основной источник данных не найден."},
        {{}, "Основной источник данных не найден."},
    };
    for (const Case& c : cases) {
        TCubeDefinition d;
        d.DataSources = c.sources;
        try {
            ApplyCubeDefinition(d, cube, view);
            // Reached only when the apply throws nothing.
            ADD_FAILURE() << c.message;
        } catch (const ECubeError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(CubeDefinitionApply, GroupsKeepTheirTextOrderHoweverTheyInterleave) {
    Bound bound;
    THierCube& cube = bound.cube;
    TGridInfo& view = bound.view;
    TCubeDefinition d = definition();
    // Rows D, B, columns C, filter A, interleaved, with titles and types.
    d.Fields = {field("D", frRow), field("C", frColumn), field("B", frRow), field("A", frFilter),
                field("AMOUNT", frFact), field("REG", frNone), field("REG", 9)};
    d.Fields[0].Title = QStringLiteral("Дэ");
    d.Fields[4].TypeField = QStringLiteral("Float");
    ApplyCubeDefinition(d, cube, view);
    const QStringList order = mapOrder(cube);
    auto before = [&](const char* x, const char* y) { return order.indexOf(x) < order.indexOf(y); };
    EXPECT_TRUE(before("D", "B")) << qPrintable(order.join(','));
    EXPECT_EQ(order.mid(0, 4).size(), 4);
    for (const char* f : {"A", "B", "C", "D"})
        EXPECT_LT(order.indexOf(f), 4) << f;  // the definition's dimensions lead the map
    const TDimSum* dd = cube.DimensionMap.FindByFieldName("D");
    EXPECT_EQ(dd->DimGroup, dgRow);
    EXPECT_EQ(dd->DisplayName, "Дэ");
    // With an empty Title the display name falls back to the field name.
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("B")->DisplayName, "B");  // no title: the field name
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("A")->DimGroup, dgPage);
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("C")->DimGroup, dgCol);
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("AMOUNT")->DimSumType, dsSummary);
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("AMOUNT")->BaseFieldType, dataset::ftFloat);
    // REG is listed once with frNone and once with role 9. Neither makes it a dimension or a
    // summary, so it stays dsUnknown.
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("REG")->DimSumType, dsUnknown);

    // The same fields written group after group: each group in the same order.
    THierCube again;
    TGridInfo view2;
    view2.SetCube(&again);
    TCubeDefinition grouped = definition();
    grouped.Fields = {field("A", frFilter), field("D", frRow), field("B", frRow), field("C", frColumn)};
    ApplyCubeDefinition(grouped, again, view2);
    const QStringList grouped4 = mapOrder(again).mid(0, 4);
    EXPECT_LT(grouped4.indexOf("D"), grouped4.indexOf("B")) << qPrintable(grouped4.join(','));
    EXPECT_EQ(grouped4.size(), 4);
    for (const char* f : {"A", "B", "C", "D"})
        EXPECT_GE(grouped4.indexOf(f), 0) << f;
}

TEST(CubeDefinitionApply, LookupsFactsAndTheBuild) {
    Bound bound;
    Objects& objects = bound.objects;
    THierCube& cube = bound.cube;
    TGridInfo& view = bound.view;
    TCubeDefinition d = definition();
    TCubeFieldDef reg = field("REG", frRow);
    reg.LookupDbName = QStringLiteral("REGIONS");
    reg.LookupId = QStringLiteral("ID");
    reg.LookupName = QStringLiteral("NAME");
    TCubeFieldDef b = field("B", frColumn);
    b.LookupDbName = QStringLiteral("NOSUCH");  // left unset
    b.LookupId = QStringLiteral("ID");
    d.Fields = {reg, b, field("AMOUNT", frFact)};
    TCubeFactDef sum;
    sum.Caption = QStringLiteral("Сумма продаж");
    sum.Name = QStringLiteral("AMOUNT");
    sum.Functions = {{0, {{3, QStringLiteral("0.0")}}}, {4, {{0, QStringLiteral("#")}}}};
    TCubeFactDef user;
    user.Caption = QStringLiteral("Двойная");
    user.Name = QStringLiteral("ДВОЙНАЯ");
    // The formula refers to the other fact by its caption in double quotes, not by its Name.
    user.Formula = QStringLiteral("\"Сумма продаж\"*2");
    user.IsUser = true;
    user.Functions = {{0, {{1, QString()}}}, {2, {{0, QString()}}}};
    d.Facts = {sum, user};
    ApplyCubeDefinition(d, cube, view);

    const TDimSum* r = cube.DimensionMap.FindByFieldName("REG");
    EXPECT_EQ(r->LookupDataSet(), &data::SQLObjectOf(objects.regions).DataSet);
    EXPECT_EQ(r->ID_Field, "ID");
    EXPECT_EQ(r->Name_Field, "NAME");
    EXPECT_EQ(cube.DimensionMap.FindByFieldName("B")->LookupDataSet(), nullptr);

    TSummarySettings& facts = view.SummarySettings();
    TSummaryInfo* s = facts.FindByFieldName("AMOUNT");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->DisplayName(), "Сумма продаж");
    // Default switches stay; the listed ones are added with their formats.
    EXPECT_TRUE(s->Function(0).SubFunction(0).Visible);
    EXPECT_TRUE(s->Function(0).SubFunction(3).Visible);
    EXPECT_EQ(s->Function(0).SubFunction(3).FormatString, "0.0");
    EXPECT_TRUE(s->Function(4).SubFunction(0).Visible);
    EXPECT_EQ(s->Function(4).SubFunction(0).FormatString, "#");
    // A user fact is found by its caption, not by its Name.
    TSummaryInfo* u = facts.FindByFieldName("Двойная");
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->IsUserFact());
    EXPECT_EQ(u->Formula(), "\"Сумма продаж\"*2");
    EXPECT_TRUE(u->Function(0).SubFunction(1).Visible);
    EXPECT_FALSE(u->Function(2).Visible());  // a user fact takes its first function only

    cube.SetActive(true);
    ASSERT_TRUE(cube.Active());
    // The fact that sums AMOUNT is now linked with the cube's fact.
    EXPECT_EQ(facts.Count(), 2);
    EXPECT_FALSE(s->IsUserFact());
    double total = 0, doubled = 0;
    // Minus one for every active dimension asks for the grand total. With the fixture rows that is
    // 10+20+30+40+50+60 = 210, and the user fact doubles it to 420.
    const std::vector<int> grand(view.ActiveDimensions().size(), -1);
    ASSERT_TRUE(s->CalcValue(grand, 0, total));
    EXPECT_DOUBLE_EQ(total, 210);
    ASSERT_TRUE(u->CalcValue(grand, 0, doubled));
    EXPECT_DOUBLE_EQ(doubled, 420);
}

TEST(CubeDefinitionApply, FieldsTheDataSetLacksAreReported) {
    Bound bound;
    THierCube& cube = bound.cube;
    TGridInfo& view = bound.view;
    // Every role gets the same message. Each field is checked against the main source's fields,
    // whatever its role.
    for (const int role : {frFilter, frRow, frColumn, frFact}) {
        TCubeDefinition d = definition();
        d.Fields = {field("NOPE", role)};
        try {
            ApplyCubeDefinition(d, cube, view);
            ADD_FAILURE() << role;
        } catch (const ECubeError& e) {
            EXPECT_EQ(e.message(), "Поле не найдено в основном источнике данных: NOPE");
        }
    }
}
