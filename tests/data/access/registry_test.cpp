// The 501-slot registries, their naming rules and the main data module's
// lookups and clean-up.
#include "accessfixture.h"
#include "data/memstream.h"
#include "data/sqlobject.h"

using namespace tamsel::data;
using tamsel::test::AccessFixture;

namespace {

// Counts its live instances through a shared counter, so a test can see that every object a
// registry held was destroyed once the counter is back at 0.
struct Counted : TScriptObject {
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    ~Counted() override { --*alive_; }
    int* alive_;
};

// An object that could not keep what was written to it.
struct Lost : TScriptObject {
    // Gives back a non-empty text on release, which FreeAllObjects collects into the list it
    // returns.
    QString Release() override { return QStringLiteral("lost: the disk is full"); }
};

} // namespace

// RegistryName trims and upper-cases Latin letters only; AutoObjectName puts an underscore before
// the handle.
TEST(AccessRegistryNames, TrimAndUpperCaseLatinOnly) {
    EXPECT_EQ(RegistryName("  orders "), "ORDERS");
    EXPECT_EQ(RegistryName("заказы"), "заказы"); // Cyrillic keeps its case
    EXPECT_EQ(AutoObjectName(7), "_7");
    EXPECT_EQ(AutoObjectName(500), "_500");
}

TEST_F(AccessFixture, RegistryGeneratedNamesReuseFreedSlots) {
    EXPECT_EQ(StreamCreate(""), 0);
    // A blank name trims to empty, so it gets the generated name of its slot, "_1".
    EXPECT_EQ(StreamCreate(" "), 1);
    EXPECT_EQ(StreamCreate(""), 2);
    EXPECT_EQ(md->Streams[1].Name, "_1");
    EXPECT_TRUE(StreamFree(1));
    // Freeing a slot that is already free still reports success.
    EXPECT_TRUE(StreamFree(1)); // a free slot: still True
    // The lowest free slot is reused, so handle 1 comes back and gets the same generated name.
    EXPECT_EQ(StreamCreate(""), 1);
    EXPECT_EQ(md->Streams[1].Name, "_1");
    // Reserved and duplicate names.
    EXPECT_EQ(StreamCreate("_3"), -1);
    // Trimmed and upper-cased to "BLOBS", so "BLOBS" next is a duplicate and "Blobs" finds slot 3.
    EXPECT_EQ(StreamCreate(" blobs "), 3);
    EXPECT_EQ(StreamCreate("BLOBS"), -1);
    EXPECT_EQ(StreamFindByName("Blobs"), 3);
    EXPECT_EQ(StreamCreate("поток"), 4);
    EXPECT_EQ(StreamCreate("ПОТОК"), 5); // Cyrillic case makes another name
    // Names of the generated form are refused in the SQL registry too, even when that slot is
    // empty.
    EXPECT_EQ(CreateSQL(0, oClientDataSet, "_3", false), -1);
}

TEST_F(AccessFixture, RegistryFullTableRefusesTheNextObject) {
    // Slots fill in order, so the handles run from 0 to RegistrySize - 1.
    for (int i = 0; i < RegistrySize; ++i)
        ASSERT_EQ(CreateSQL(0, oClientDataSet, QString(), false), i);
    EXPECT_EQ(FindFreeSlot(rkSQLObjects), -1);
    EXPECT_EQ(CreateSQL(0, oClientDataSet, "MORE", false), -1);
    // Kind 8 lies past the last kind freed below (0 to 7), so no slot is found.
    EXPECT_EQ(FindFreeSlot(8), -1);
    // Each registry keeps its own slots: filling the SQL registry leaves the plugin one empty at
    // slot 0.
    EXPECT_EQ(FindFreeSlot(rkPluginObjects), 0);
}

TEST_F(AccessFixture, RegistryListsAndFieldTypeNames) {
    QStringList l;
    ListConnectionNames(l, 0, false);
    // Without the filter the list has one entry per slot, 501, even when every slot is empty.
    EXPECT_EQ(l.size(), 501);
    ListConnectionNames(l, 0, true);
    EXPECT_EQ(l[0], "=none");
    int c = CreateConnectionFromLines(3, "ads1", "ads1", {"ConnectionPath=" + sqliteFile()});
    ListConnectionNames(l, 3, true);
    EXPECT_EQ(l, QStringList{"ADS1=ADS"});
    ListDbExpressConnectionNames(l);
    EXPECT_TRUE(l.isEmpty());
    CreateSQL(c, oADSQuery, "orders", false);
    CreateSQL(0, oClientDataSet, "", false);
    ListSQLObjectNames(l);
    // Names come in handle order; the unnamed object took slot 1 because ORDERS holds 0.
    EXPECT_EQ(l, (QStringList{"ORDERS", "_1"}));
    EXPECT_EQ(md->GetSQLObjectNamesText(), "ORDERS,_1");
    // The lookup trims and ignores case as the registry names do.
    EXPECT_NE(md->FindSQLDataSet(" orders"), nullptr);
    EXPECT_EQ(md->FindSQLDataSet("none"), nullptr);

    // Type names are trimmed and matched without case, and an unknown name gives 0; 37 is the last
    // type with a name, so 0 and 38 both read "Unknown".
    EXPECT_EQ(TDataMd::FieldTypeFromName(" boolean "), 5);
    EXPECT_EQ(TDataMd::FieldTypeFromName("blob"), 15);
    EXPECT_EQ(TDataMd::FieldTypeFromName("nonsense"), 0);
    EXPECT_EQ(TDataMd::FieldTypeName(0), "Unknown");
    EXPECT_EQ(TDataMd::FieldTypeName(38), "Unknown");
    EXPECT_EQ(TDataMd::FieldTypeName(37), "FMTBcd");
    EXPECT_TRUE(TDataMd::GetFieldTypeNamesText().startsWith("Unknown,String,Smallint"));
}

TEST_F(AccessFixture, FreeAllObjectsEmptiesEveryRegistryAndSurvivesFailures) {
    md->FreeAllObjects(); // empty registries: nothing happens
    int alive = 0;
    md->StringLists[0] = {"LIST", std::make_unique<Counted>(&alive)};
    md->PluginObjects[4] = {"PLUG", std::make_unique<Counted>(&alive)};
    md->FileAreas[1] = {"AREA", std::make_unique<Lost>()};
    int failures = 0;
    // Throws only for a live INI slot, so FreeAllObjects must catch the failure and go on to the
    // other registries.
    md->SetFreeRoutine(rkIniObjects, [&](int h) {
        if (md->IniObjects.isLive(h)) {
            ++failures;
            throw std::runtime_error("refused");
        }
    });
    md->IniObjects[2].Name = "INI";
    int c = sqliteConnection("main");
    CreateSQL(c, oADSQuery, "q", false);
    StreamCreate("s");
    // What an object could not keep is answered, for the user to be told.
    EXPECT_EQ(md->FreeAllObjects(), QStringList{"lost: the disk is full"});
    EXPECT_FALSE(md->FileAreas.isLive(1));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(failures, 1);
    // A free that threw leaves its entry in place.
    EXPECT_EQ(md->IniObjects[2].Name, "INI"); // a failing free leaves its slot
    EXPECT_EQ(FindSQL("q"), -1);
    EXPECT_EQ(FindConnectionByName("main"), -1);
    EXPECT_EQ(StreamFindByName("s"), -1);
    md->SetFreeRoutine(rkIniObjects, nullptr);
}

// The clean-up frees registry after registry, SQL objects first (before the
// connections they run on), each from handle 0 upward.
TEST_F(AccessFixture, FreeAllObjectsFreesRegistryAfterRegistryInOrder) {
    // Collects "kind:handle" for each live slot, in the order FreeAllObjects reaches them.
    QStringList freed;
    for (int kind = 0; kind < RegistryKindCount; ++kind)
        md->SetFreeRoutine(kind, [&, kind](int h) {
            const bool live = kind == rkSQLObjects    ? md->SQLObjects.isLive(h)
                              : kind == rkConnections ? md->Connections.isLive(h)
                              : kind == rkStreams     ? md->Streams.isLive(h)
                                                      : md->ObjectRegistry(kind)->isLive(h);
            if (!live)
                return;
            freed << QString("%1:%2").arg(kind).arg(h);
            if (kind == rkSQLObjects)
                FreeSQL(h);
            else if (kind == rkConnections)
                FreeConnection(h);
            else if (kind == rkStreams)
                StreamFree(h);
            else
                (*md->ObjectRegistry(kind))[h] = TObjectEntry();
        });
    // Names are given from the last kind down and handle 9 before 2, so the ascending order
    // expected below comes from the clean-up, not from how the slots were filled.
    for (int kind = RegistryKindCount - 1; kind >= rkFileAreas; --kind)
        for (int h : {9, 2})
            (*md->ObjectRegistry(kind))[h].Name = QString("K%1H%2").arg(kind).arg(h);
    StreamCreate("");
    StreamCreate("");
    int c = sqliteConnection("main");
    sqliteConnection("second");
    CreateSQL(c, oADSQuery, "", false);
    CreateSQL(c, oADSQuery, "", false);
    md->FreeAllObjects();
    EXPECT_EQ(freed, QStringList({"0:0", "0:1", "1:0", "1:1", "2:0", "2:1", "3:2", "3:9", "4:2", "4:9", "5:2", "5:9",
                                  "6:2", "6:9", "7:2", "7:9"}));
    for (int kind = 0; kind < RegistryKindCount; ++kind)
        md->SetFreeRoutine(kind, nullptr);
}

// The handler runs the procedure named by the data set's slot; a null data set, or one whose tag
// 501 lies past the last slot, runs nothing.
TEST_F(AccessFixture, CalcFieldsHandlerRunsTheSlotsProcedure) {
    QStringList calls;
    md->SetProcedureCaller([&](const QString& p) { calls << p; });
    int h = CreateSQL(0, oClientDataSet, "calc", false);
    md->SQLObjects[h].CalcProcName = "Unit1.DoCalc";
    md->Table1CalcFields(&SQLObjectOf(h).DataSet);
    md->Table1CalcFields(nullptr);
    tamsel::dataset::TDataSet outside;
    outside.tag = 501;
    md->Table1CalcFields(&outside);
    EXPECT_EQ(calls, QStringList{"Unit1.DoCalc"});
}
