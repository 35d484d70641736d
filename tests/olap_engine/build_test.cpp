// Building cubes: members of plain and lookup dimensions, hierarchies, the
// build's failures, activation and the cube's clients and data sets.
#include "cubefixture.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubeprogress.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;
using dataset::ftFloat;
using dataset::ftInteger;
using dataset::ftLargeint;
using dataset::ftString;
using dataset::ftDate;

namespace {

// Runs f and returns the engine Exception's message, or "other: " plus what() for any other
// std::exception, or "no failure" when nothing is thrown. Tests can then compare failures as plain
// values. Exception is caught first so an engine error yields its own message.
QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
}

// Four rows: "Юг" and "юг" differ only in letter case, and the last row has a NULL YEAR.
std::unique_ptr<dataset::TDataSet> Sales() {
    return MakeDataSet({{"REGION", ftString}, {"YEAR", ftInteger}, {"AMOUNT", ftFloat}},
                       {{"Юг", 2001, 10.0}, {"Север", 2000, 5.0}, {"юг", 2000, 1.5}, {"Север", QVariant(), 2.0}});
}

// Records every notification it gets.
struct CubeRecorder : TCubeClient {
    // Each notification as a (code, cube) pair, in arrival order.
    std::vector<std::pair<int, THierCube*>> got;
    void CubeNotify(int code, THierCube* cube) override { got.emplace_back(code, cube); }
};

}  // namespace

TEST(CubeBuild, StringMembersMergeLetterCaseAndSortRussianFirst) {
    auto ds = MakeDataSet({{"NAME", ftString}, {"X", ftFloat}},
                          {{"Яблоко", 1.0}, {"apple", 2.0}, {"банан", 3.0}, {"Apple", 4.0}, {"Банан", 5.0},
                           {"абрикос", 6.0}, {QVariant(), 7.0}, {"10", 8.0}, {"9", 9.0}});
    THierCube cube;
    // The fixture's Build uses NAME as the only dimension and X as the fact, then activates the
    // cube.
    Build(cube, *ds, {"NAME"}, {"X"});
    // Case-insensitive Russian order; the spelling met first names the
    // member; NULL reads as the empty text.
    EXPECT_EQ(Captions(cube, 0), (QStringList{"", "10", "9", "абрикос", "банан", "Яблоко", "apple"}));
    const TFactTable& t = *cube.FactTable();
    std::vector<int> members;
    for (int r = 0; r < t.Count(); ++r)
        members.push_back(t.DimAt(r, 0));
    // Row by row: "Яблоко" is member 5, "apple" 6, "банан" 4, "Apple" again 6, "Банан" again 4,
    // "абрикос" 3, NULL 0, "10" 1 and "9" 2. Digits compare as text, so "10" precedes "9".
    EXPECT_EQ(members, (std::vector<int>{5, 6, 4, 6, 4, 3, 0, 1, 2}));
}

TEST(CubeBuild, IntegerMembersAscendWithNullAsAMemberOfItsOwn) {
    auto ds = Sales();
    THierCube cube;
    Build(cube, *ds, {"REGION", "YEAR"}, {"AMOUNT"});
    // The NULL year becomes member 0 with an empty caption, ahead of the ascending years.
    EXPECT_EQ(Captions(cube, 1), (QStringList{"", "2000", "2001"}));
    EXPECT_EQ(cube.GetDimension(1)->Key(0), kNullMemberKey);
    // Row 3, with the NULL year, maps to member 0; row 0, year 2001, maps to member 2.
    EXPECT_EQ(cube.FactTable()->DimAt(3, 1), 0);
    EXPECT_EQ(cube.FactTable()->DimAt(0, 1), 2);
}

TEST(CubeBuild, KeysOutsideThirtyTwoBitsAreRefused) {
    auto ds = MakeDataSet({{"BIG", ftLargeint}, {"X", ftLargeint}},
                          {{qlonglong(5), qlonglong(1) << 40}, {qlonglong(1) << 33, qlonglong(2)}});
    THierCube cube;
    const QString message = failureOf([&] { Build(cube, *ds, {"BIG"}, {"X"}); });
    EXPECT_TRUE(message.contains(QStringLiteral("32-битный ключ"))) << message.toStdString();
    // The message quotes the offending key, 1 << 33 = 8589934592.
    EXPECT_TRUE(message.contains(QStringLiteral("8589934592"))) << message.toStdString();
    // A refused build leaves the cube inactive.
    EXPECT_FALSE(cube.Active());
}

TEST(CubeBuild, FailuresOfTheBuild) {
    // Every cube closes its data set when it goes, so each case gets fresh
    // ones.
    std::vector<std::unique_ptr<dataset::TDataSet>> keep;
    // Each call makes a new data set and keeps it alive in keep until the test ends. The cube that
    // uses it closes it when destroyed, and the data set must still exist at that moment.
    const auto sales = [&] { return keep.emplace_back(Sales()).get(); };
    const auto dates = [&] {
        return keep.emplace_back(MakeDataSet({{"D", ftDate}, {"X", ftFloat}}, {{QDate(2020, 1, 1), 1.0}})).get();
    };
    // A data set whose open fails, used by the "fails to open" case in both passes.
    ProvidedDataSet refusing({{"A", ftInteger}, {"X", ftFloat}}, {{1, 1.0}}, QStringLiteral("Q"));
    refusing.failOpen = true;
    struct Case {
        const char* name;
        std::function<void(THierCube&)> setUp;
        QString message;
    };
    const Case cases[] = {
        {"empty map", [](THierCube&) {}, QStringLiteral("Dimension map isn't defined")},
        {"no dimension", [&](THierCube& c) { Classify(c, *sales(), {}, {"AMOUNT"}); },
         QStringLiteral("Не определены измерения")},
        {"no fact", [&](THierCube& c) { Classify(c, *sales(), {"YEAR"}, {}); }, QStringLiteral("Не определены факты")},
        {"no data set",
         [&](THierCube& c) {
             // Clearing the data set after Classify leaves a complete map but no source.
             Classify(c, *sales(), {"YEAR"}, {"AMOUNT"});
             c.SetDataSet(nullptr);
         },
         QStringLiteral("Не определен источник данных для Куба.\r\nУстановите свойство DataSet")},
        {"data set fails to open",
         [&](THierCube& c) {
             c.Options.ShowProgressBar = false;
             c.SetDataSet(&refusing);
             // This case builds the map by hand, with dimension A and summary X, so the build
             // reaches the open of the data set.
             TDimSum* a = c.DimensionMap.Add();
             a->BaseFieldName = "A";
             a->BaseFieldType = ftInteger;
             a->DimSumType = dsDimension;
             TDimSum* x = c.DimensionMap.Add();
             x->BaseFieldName = "X";
             x->BaseFieldType = ftFloat;
             x->DimSumType = dsSummary;
         },
         QStringLiteral("Нет соединения с базой данных")},
        {"date dimension", [&](THierCube& c) { Classify(c, *dates(), {"D"}, {"X"}); },
         QStringLiteral("Неверный тип измерения: Date")},
        {"text fact", [&](THierCube& c) { Classify(c, *sales(), {"YEAR"}, {"REGION"}); },
         QStringLiteral("Неподдерживаемый тип данных: String")},
    };
    // Each case runs twice. With the progress dialog the failure arrives as ECacheError, without
    // it as another Exception. ECacheError is caught first so the two paths can be told apart.
    for (const Case& c : cases) {
        for (bool dialog : {false, true}) {
            THierCube cube;
            c.setUp(cube);
            cube.Options.ShowProgressBar = dialog;
            int before = 0, after = 0;
            cube.BeforeOpen = [&](THierCube*) { ++before; };
            cube.AfterOpen = [&](THierCube*) { ++after; };
            CubeRecorder client;
            // Registering a client sends it one notification at once; that is the single entry
            // expected below.
            cube.AddGridInfo(&client);
            try {
                cube.SetActive(true);
                ADD_FAILURE() << c.name;
            } catch (const ECacheError& e) {
                EXPECT_TRUE(dialog) << c.name;
                EXPECT_EQ(e.message(), c.message) << c.name;
            } catch (const Exception& e) {
                EXPECT_FALSE(dialog) << c.name;
                EXPECT_EQ(e.message(), c.message) << c.name;
            }
            // Whatever failed, the cube ends inactive with no cached dimensions. BeforeOpen has
            // fired exactly once and AfterOpen never.
            EXPECT_FALSE(cube.Active()) << c.name;
            EXPECT_EQ(cube.Cache.Dimensions, nullptr) << c.name;
            EXPECT_EQ(before, 1) << c.name;
            EXPECT_EQ(after, 0) << c.name;
            EXPECT_EQ(client.got.size(), 1u) << c.name;  // only the registration
        }
    }
}

TEST(CubeBuild, ActivationEventsAndClientNotifications) {
    auto ds = Sales();
    THierCube cube;
    Classify(cube, *ds, {"YEAR"}, {"AMOUNT"});
    std::vector<QString> events;
    cube.BeforeOpen = [&](THierCube*) { events.push_back("BeforeOpen"); };
    cube.AfterOpen = [&](THierCube*) { events.push_back("AfterOpen"); };
    cube.BeforeClose = [&](THierCube*) { events.push_back("BeforeClose"); };
    cube.AfterClose = [&](THierCube*) { events.push_back("AfterClose"); };
    CubeRecorder client;
    cube.AddGridInfo(&client);
    // Deactivating an inactive cube fires no event and sends no notification.
    cube.SetActive(false);  // inactive already: nothing
    cube.SetActive(true);
    cube.SetActive(true);  // builds once
    cube.SetActive(false);
    EXPECT_EQ(events, (std::vector<QString>{"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose"}));
    // Registration notifies code 2 with a null cube while the cube is closed, opening notifies
    // code 2 with the cube, and the close sends the third.
    ASSERT_EQ(client.got.size(), 3u);
    EXPECT_EQ(client.got[0], std::make_pair(2, static_cast<THierCube*>(nullptr)));
    EXPECT_EQ(client.got[1], std::make_pair(2, &cube));
    EXPECT_EQ(cube.Cache.Dimensions, nullptr);
    EXPECT_NE(cube.FactTable(), nullptr);  // the fact table stays until the next build
}

TEST(CubeBuild, ClientsLeaveTheCubeAndTheCubeLeavesItsClients) {
    auto ds = Sales();
    auto cube = std::make_unique<THierCube>();
    Classify(*cube, *ds, {"YEAR"}, {"AMOUNT"});
    CubeRecorder kept;
    {
        // shortLived is registered first and destroyed at the end of the block. It must leave the
        // cube's client list, which brings the count to 1.
        CubeRecorder shortLived;
        cube->AddGridInfo(&shortLived);
        cube->AddGridInfo(&kept);
    }  // destroyed first: it must not be called any more
    EXPECT_EQ(cube->ClientCount(), 1);
    cube->SetActive(true);
    // kept has the registration notice plus the one sent on opening.
    EXPECT_EQ(kept.got.size(), 2u);
    cube->RemoveGridInfo(&kept);
    // After RemoveGridInfo, closing the cube no longer reaches kept.
    cube->SetActive(false);
    EXPECT_EQ(kept.got.size(), 2u);
    // Registered again, so that destroying the cube must clear kept's link to it.
    cube->AddGridInfo(&kept);
    cube.reset();
    EXPECT_EQ(kept.Cube(), nullptr);  // its destructor must not reach the dead cube
}

TEST(CubeBuild, AFreedDataSetLeavesTheCubeInactiveAndAFreedLookupItsSettingsEmpty) {
    auto ds = Sales();
    auto lookup = MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}}, {{2000, "a"}, {2001, "b"}});
    THierCube cube;
    Build(cube, *ds, {"YEAR"}, {"AMOUNT"});
    TDimSum* year = cube.DimensionMap.FindByFieldName("year");
    year->SetLookupDataSet(lookup.get());
    year->ID_Field = "ID";
    // Freeing the lookup data set clears both the dimension's link to it and its ID_Field.
    lookup.reset();
    EXPECT_EQ(year->LookupDataSet(), nullptr);
    EXPECT_TRUE(year->ID_Field.isEmpty());
    CubeRecorder client;
    cube.AddGridInfo(&client);
    // Freeing the fact data set detaches it, deactivates the cube and sends clients code 2 with
    // the cube.
    ds.reset();
    EXPECT_EQ(cube.DataSet(), nullptr);
    EXPECT_FALSE(cube.Active());
    EXPECT_EQ(client.got.back(), std::make_pair(2, &cube));
}

TEST(CubeBuild, DestroyingTheCubeClosesItsDataSet) {
    auto ds = Sales();
    {
        THierCube cube;
        Build(cube, *ds, {"YEAR"}, {"AMOUNT"});
        // The build leaves the data set open; the cube's destructor closes it.
        EXPECT_TRUE(ds->active());
    }
    EXPECT_FALSE(ds->active());
}

TEST(CubeBuild, UpdateDimensionMapKeepsSettingsOfFieldsThatStay) {
    ProvidedDataSet first({{"A", ftInteger}, {"B", ftString}, {"C", ftFloat}}, {{1, "x", 1.0}}, "Q");
    THierCube cube;
    cube.SetDataSet(&first);
    // Builds one map entry per field of the data set, opening it to read the fields and closing it
    // again.
    cube.UpdateDimensionMap();
    // The field name matches without regard to case.
    cube.UseFieldAsDimension("b", dgCol);
    cube.DimensionMap.FindByFieldName("B")->DisplayName = "Bee";
    EXPECT_FALSE(first.active());  // read, then closed again as it was
    ProvidedDataSet second({{"B", ftString}, {"C", ftInteger}, {"D", ftFloat}}, {{"x", 1, 1.0}}, "Q");
    cube.SetDataSet(&second);
    // Against the new fields, entries whose name and type both survive keep their settings (B's
    // DisplayName and DimGroup). C changed type from Float to Integer and so gets a new entry, D
    // is added as dsUnknown, and A is dropped.
    cube.UpdateDimensionMap();
    ASSERT_EQ(cube.DimensionMap.Count(), 3);
    EXPECT_EQ(cube.DimensionMap.Items(0)->BaseFieldName, "B");
    EXPECT_EQ(cube.DimensionMap.Items(0)->DisplayName, "Bee");
    EXPECT_EQ(cube.DimensionMap.Items(0)->DimGroup, dgCol);
    EXPECT_EQ(cube.DimensionMap.Items(1)->BaseFieldName, "C");  // type changed: new entry
    EXPECT_EQ(cube.DimensionMap.Items(1)->BaseFieldType, ftInteger);
    EXPECT_EQ(cube.DimensionMap.Items(2)->DimSumType, dsUnknown);
    EXPECT_EQ(cube.UseFieldAsSummary("nope"), nullptr);
    THierCube unbound;
    // With no data set bound, there are no fields to read and the call throws.
    EXPECT_THROW(unbound.UpdateDimensionMap(), Exception);
}

TEST(CubeBuild, OptionsThatCannotChangeWhileActive) {
    auto ds = Sales();
    THierCube cube;
    Build(cube, *ds, {"YEAR"}, {"AMOUNT"});
    // While the cube is active, both setters are ignored and the values stay lvException and true.
    cube.Options.SetLookupHasntTheValue(lvIgnoreSumValue);
    cube.Options.SetUseStatisticFunctions(false);
    EXPECT_EQ(cube.Options.LookupHasntTheValue(), lvException);
    EXPECT_TRUE(cube.Options.UseStatisticFunctions());
    cube.SetActive(false);
    // Once inactive, the same setter takes effect.
    cube.Options.SetLookupHasntTheValue(lvIgnoreSumValue);
    EXPECT_EQ(cube.Options.LookupHasntTheValue(), lvIgnoreSumValue);
}

// ---- lookup tables ---------------------------------------------------------

namespace {

// Facts keyed by K with fact X, and a lookup "GOODS" with ID, NAME and PARENT bound to K. The data
// sets are declared before cube, so the cube is destroyed first and its close still finds them
// alive.
struct LookupCube {
    std::unique_ptr<dataset::TDataSet> facts;
    std::unique_ptr<ProvidedDataSet> lookup;
    THierCube cube;

    LookupCube(const std::vector<QVariantList>& lookupRows, const std::vector<QVariantList>& factRows,
               dataset::TFieldDataType keyType = ftInteger) {
        facts = MakeDataSet({{"K", keyType}, {"X", ftFloat}}, factRows);
        lookup = std::make_unique<ProvidedDataSet>(
            std::vector<Column>{{"ID", keyType}, {"NAME", ftString}, {"PARENT", keyType}}, lookupRows,
            QStringLiteral("GOODS"));
        Classify(cube, *facts, {"K"}, {"X"});
        TDimSum* k = cube.DimensionMap.FindByFieldName("K");
        k->SetLookupDataSet(lookup.get());
        k->ID_Field = "ID";
        k->Name_Field = "NAME";
        k->ParentID_Field = "PARENT";
    }
    TDimension& dim() { return *cube.GetDimension(0); }
    // Copies the Count items of an integer array into a vector for comparison.
    std::vector<int> ints(const TIntegerArray* a) { return std::vector<int>(a->items(), a->items() + a->Count()); }
};

}  // namespace

TEST(CubeLookup, HierarchyWithRepeatedIdsAndForeignParents) {
    LookupCube c({{10, "Все", QVariant()},
                  {20, "Фрукты", 10},
                  {30, "Яблоки", 20},
                  {20, "повтор", 30},  // a repeated id: skipped
                  {40, "Груши", 20},
                  {50, "Сироты", 99}},  // a parent that is no member: a root
                 {{30, 1.0}, {40, 2.0}, {50, 3.0}});
    // The second id 20 is dropped, and 50's parent 99 is no member, so 50 is a root. Members
    // follow lookup order: parents -1, 0, 1, 1, -1; levels count from 1. Each node's leaf count is
    // 1 for a leaf, 2 for the nodes above Яблоки and Груши.
    c.cube.SetActive(true);
    TDimension& d = c.dim();
    EXPECT_EQ(Captions(c.cube, 0), (QStringList{"Все", "Фрукты", "Яблоки", "Груши", "Сироты"}));
    EXPECT_EQ(c.ints(d.Parents.get()), (std::vector<int>{-1, 0, 1, 1, -1}));
    EXPECT_EQ(c.ints(d.Levels.get()), (std::vector<int>{1, 2, 3, 3, 1}));
    EXPECT_EQ(c.ints(d.Roots.get()), (std::vector<int>{0, 4}));
    EXPECT_EQ(c.ints(d.LeafCounts.get()), (std::vector<int>{2, 2, 1, 1, 1}));
    EXPECT_EQ(c.ints((*d.Children)[1].get()), (std::vector<int>{2, 3}));
    EXPECT_EQ(d.MaxLevel, 3);
    EXPECT_TRUE(d.HierarchyBuilt);
    EXPECT_FALSE(c.lookup->active());  // opened by the build, closed again
}

TEST(CubeLookup, ParentCyclesAreRefusedNamingTheLookup) {
    // 1 → 3 → 2 → 1 is a cycle while 4 is a plain root; the message mentions the cycle and names
    // the lookup source.
    LookupCube c({{1, "a", 3}, {2, "b", 1}, {3, "c", 2}, {4, "d", QVariant()}}, {{4, 1.0}});
    const QString message = failureOf([&] { c.cube.SetActive(true); });
    EXPECT_TRUE(message.contains(QStringLiteral("цикл"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("GOODS"))) << message.toStdString();
    // A member that is its own parent counts as a cycle too, raised as ECubeError.
    LookupCube self({{1, "a", 1}}, {{1, 1.0}});
    EXPECT_THROW(self.cube.SetActive(true), ECubeError);
}

TEST(CubeLookup, StringKeysMatchWithoutRegardToCase) {
    LookupCube c({{"b", "Бэ", "a"}, {"A", "А", QVariant()}, {"c", "Цэ", "A"}}, {{"B", 1.0}, {"a", 2.0}, {"C", 4.0}},
                 ftString);
    c.cube.SetActive(true);
    // Keys keep the lookup's spelling and sort case-insensitively; captions come from NAME.
    EXPECT_EQ(*c.dim().StringValues, (QStringList{"A", "b", "c"}));
    EXPECT_EQ(Captions(c.cube, 0), (QStringList{"А", "Бэ", "Цэ"}));
    // "b"'s parent "a" matches "A", and so does "c"'s parent, so both hang under member 0.
    EXPECT_EQ(c.ints(c.dim().Parents.get()), (std::vector<int>{-1, 0, 0}));
    std::vector<int> members;
    for (int r = 0; r < c.cube.FactTable()->Count(); ++r)
        members.push_back(c.cube.FactTable()->DimAt(r, 0));
    // Fact keys "B", "a" and "C" find members 1, 0 and 2 despite the different case.
    EXPECT_EQ(members, (std::vector<int>{1, 0, 2}));
}

TEST(CubeLookup, ValuesMissingFromTheLookup) {
    const std::vector<QVariantList> lookup{{1, "one", QVariant()}, {2, "two", 1}};
    LookupCube strict(lookup, {{1, 1.0}, {7, 2.0}});
    // By default a fact key missing from the lookup, here 7, fails the build, and the message ends
    // with that key.
    const QString message = failureOf([&] { strict.cube.SetActive(true); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The Lookup table hasn't the value"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("The dimension value: 7"))) << message.toStdString();

    // Ignored: the row leaves no record, no fact value and no raw value in
    // the plain dimension read before the rejecting one; members it added
    // there stay.
    auto facts = MakeDataSet({{"P", ftInteger}, {"K", ftInteger}, {"X", ftFloat}},
                             {{100, 1, 1.0}, {200, 7, 2.0}, {100, 2, 4.0}});
    auto table = MakeDataSet({{"ID", ftInteger}, {"NAME", ftString}}, {{1, "one"}, {2, "two"}});
    THierCube cube;
    // P is a plain dimension read before K, the lookup-bound one.
    Classify(cube, *facts, {"P", "K"}, {"X"});
    cube.Options.SetLookupHasntTheValue(lvIgnoreSumValue);
    TDimSum* k = cube.DimensionMap.FindByFieldName("K");
    k->SetLookupDataSet(table.get());
    k->ID_Field = "ID";
    // The row (200, 7) is dropped, so two records remain. P still shows member 200 from that row,
    // and record 1 is the row (100, 2) with member 0 and value 4.0.
    cube.SetActive(true);
    EXPECT_EQ(cube.FactTable()->Count(), 2);
    EXPECT_EQ(Captions(cube, 0), (QStringList{"100", "200"}));
    EXPECT_EQ(cube.FactTable()->DimAt(1, 0), 0);
    EXPECT_EQ(cube.FactTable()->ValueAt(1, 0), 4.0);
    EXPECT_FALSE(cube.GetDimension(1)->HierarchyBuilt);  // no parent column: flat
    EXPECT_TRUE(table->active());  // it was open before the build and stays so
}

TEST(CubeLookup, EmptyLookupAndWrongIdColumn) {
    LookupCube empty({}, {{1, 1.0}});
    EXPECT_EQ(failureOf([&] { empty.cube.SetActive(true); }),
              QStringLiteral("Пустая таблица поиска\r\nТаблица: GOODS"));
    LookupCube wrong({{1, "a", QVariant()}}, {{1, 1.0}});
    // CODE is no column of the lookup; the message names the source and the field.
    wrong.cube.DimensionMap.FindByFieldName("K")->ID_Field = "CODE";
    EXPECT_EQ(failureOf([&] { wrong.cube.SetActive(true); }),
              QStringLiteral("The Lookup table has a wrong ID Field\r\nLookup Source: GOODS\r\nID Field: CODE"));
    // The failed build still closes the lookup it opened.
    EXPECT_FALSE(wrong.lookup->active());
}

// ---- progress ---------------------------------------------------------------

namespace {

// Records what the build shows and cancels at a chosen step.
class RecordingProgress : public TCubeProgress {
public:
    using TCubeProgress::TCubeProgress;
    // Each progress text, in the order shown.
    QStringList texts;
    // Each caption passed to SetCaption.
    QStringList captions;
    int steps = 0;
    // Threshold against pumps * 100; -1 never cancels. 300 cancels on the third pump.
    int cancelAt = -1;
    // How many times ProcessMessages was called.
    int pumps = 0;
    // Records the caption, then passes it on so the base class still handles it.
    void SetCaption(const QString& text) override {
        captions << text;
        TCubeProgress::SetCaption(text);
    }

protected:
    void TextChanged(const QString& text) override { texts << text; }
    // Each call counts as 100 units and cancels once the total reaches cancelAt.
    void ProcessMessages() override {
        ++pumps;
        if (cancelAt >= 0 && pumps * 100 >= cancelAt)
            Cancel();
    }
};

// While it exists, every progress the engine makes is a RecordingProgress carrying cancelAt and
// remembered in last. The destructor removes the factory so later tests get the default one.
struct ProgressFactory {
    RecordingProgress* last = nullptr;
    int cancelAt = -1;
    ProgressFactory() {
        SetCubeProgressFactory([this](bool bar) {
            auto p = std::make_unique<RecordingProgress>(bar);
            p->cancelAt = cancelAt;
            last = p.get();
            return p;
        });
    }
    ~ProgressFactory() { SetCubeProgressFactory(nullptr); }
};

// n fact rows with keys cycling 0..6 and X equal to the row number.
std::vector<QVariantList> rows(int n) {
    std::vector<QVariantList> out;
    for (int i = 0; i < n; ++i)
        out.push_back({i % 7, double(i)});
    return out;
}

}  // namespace

TEST(CubeProgressTest, ShowsCaptionsAndFormattedTotalsAndCancels) {
    auto ds = MakeDataSet({{"K", ftInteger}, {"X", ftFloat}}, rows(1250));
    QStringList texts, captions;
    SetCubeProgressFactory([&](bool bar) {
        // The progress object is gone once the build returns, so Spy copies its recordings into
        // the test's lists in its destructor.
        struct Spy : RecordingProgress {
            QStringList* t;
            QStringList* c;
            Spy(bool bar, QStringList* t, QStringList* c) : RecordingProgress(bar), t(t), c(c) {}
            ~Spy() override {
                *t = texts;
                *c = captions;
            }
        };
        return std::make_unique<Spy>(bar, &texts, &captions);
    });
    THierCube cube;
    Classify(cube, *ds, {"K"}, {"X"});
    cube.Options.ShowProgressBar = true;
    // With UseRecordCount off, a text is shown per 100 rows read: 1250 rows give texts at 100,
    // 200, ... 1200, twelve in all.
    cube.UseRecordCount = false;
    cube.SetActive(true);
    // Removes the spy factory before the locale checks and later tests.
    SetCubeProgressFactory(nullptr);
    EXPECT_EQ(captions, (QStringList{"Построение данных Куба", "Чтение таблицы фактов"}));
    ASSERT_EQ(texts.size(), 12);
    EXPECT_EQ(texts.first(), TCubeProgress::FormatCount(QStringLiteral("Прочитано строк: %.0n"), 100));
    EXPECT_EQ(texts.last(), TCubeProgress::FormatCount(QStringLiteral("Прочитано строк: %.0n"), 1200));
    // Every three digits grouped, in ASCII digits, in every locale.
    const QLocale previous;
    for (const char* name : {"ru_RU", "be_BY", "es_ES", "ar_EG"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QString group = QLocale().groupSeparator(), point = QLocale().decimalPoint();
        // "%.0n" prints with no decimals, grouped by the locale's separator; "%n" gives two
        // decimals, so 1234.5 becomes 1, group, 234, point, 50.
        EXPECT_EQ(TCubeProgress::FormatCount(QStringLiteral("n = %.0n!"), 1234567),
                  "n = 1" + group + "234" + group + "567!") << name;
        EXPECT_EQ(TCubeProgress::FormatCount(QStringLiteral("%n"), 1234.5), "1" + group + "234" + point + "50") << name;
    }
    QLocale::setDefault(previous);
}

TEST(CubeProgressTest, CancelStopsTheBuildEvenDuringTheLookupPhase) {
    ProgressFactory factory;
    // Cancels on the third pump; the 1000 lookup rows give the lookup phase room to reach it.
    factory.cancelAt = 300;
    std::vector<QVariantList> lookupRows;
    for (int i = 0; i < 1000; ++i)
        lookupRows.push_back({i, QStringLiteral("m%1").arg(i), QVariant()});
    LookupCube c(lookupRows, {{1, 1.0}});
    c.cube.Options.ShowProgressBar = true;
    const QString message = failureOf([&] { c.cube.SetActive(true); });
    EXPECT_EQ(message, QStringLiteral("Обработка прервана пользователем"));
    EXPECT_FALSE(c.cube.Active());
    // A cancelled build leaves no fact table, whereas a normal close keeps it.
    EXPECT_EQ(c.cube.FactTable(), nullptr);
}
