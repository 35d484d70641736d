// The SQL-object factory, texts and macros, execution and the transaction
// policies, on SQLite and PostgreSQL.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/transaction.h"

#include <QSqlQuery>
#include <functional>

using namespace tamsel::data;
using tamsel::test::AccessFixture;

namespace {

// Counts through a QSqlQuery on the connection's own database, so no SQL object or registry slot
// is used; a failed query or an empty result gives -1 instead of raising.
int count(int connection, const QString& table) {
    QSqlQuery q(DataMd().Connections[connection].Connection->database());
    if (!q.exec("select count(*) from " + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

TEST_F(AccessFixture, SqlFactoryResolvesKindsAndKeepsTheRegistryRules) {
    int dbx = CreateConnectionFromLines(2, "dbx", "DBX", {"DriverName=SQLite", "Database=" + sqliteFile()});
    // On an empty registry the first object takes slot 0 and, with no name given, is named "_0";
    // oUniQuery on a layer-2 connection resolves to that layer's own kind, oSQLDataSet, and takes
    // the connection's DriverType.
    int h = CreateSQL(dbx, oUniQuery, "", false);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(md->SQLObjects[0].Name, "_0");
    EXPECT_EQ(TypeOfSQL(0), oSQLDataSet);
    EXPECT_EQ(md->SQLObjects[0].DriverType, 2);
    EXPECT_EQ(CreateSQL(77, oClientDataSet, "mem", false), 1);   // the connection is not used
    // A kind the connection's layer does not offer, an unknown kind and a negative kind all return
    // -1 rather than raising.
    EXPECT_EQ(CreateSQL(dbx, oADOCommand, "", false), -1);
    EXPECT_EQ(CreateSQL(dbx, 17, "", false), -1);
    EXPECT_EQ(CreateSQL(dbx, -1, "", false), -1);
    // An empty connection slot in range returns -1, while connection 600 raises EDataError.
    EXPECT_EQ(CreateSQL(99, oUniQuery, "", false), -1);         // no connection there
    EXPECT_THROW(CreateSQL(600, oBDEQuery, "", false), EDataError);
    // Slots 0 and 1 are taken; none of the refused calls above took a slot.
    EXPECT_EQ(FindFreeSlot(rkSQLObjects), 2);
    // A bad component name is refused before the slot is taken.
    EXPECT_THROW(CreateSQL(dbx, oSQLDataSet, "1abc", false), EDataError);
    EXPECT_EQ(FindFreeSlot(rkSQLObjects), 2);
    EXPECT_EQ(FindSQL("1ABC"), -1);

    int orders = CreateSQL(dbx, oSQLDataSet, "orders", false);
    // A name that differs from an existing one only by case and surrounding spaces is a duplicate
    // and returns -1.
    EXPECT_EQ(CreateSQL(dbx, oSQLDataSet, " ORDERS ", false), -1);
    EXPECT_TRUE(FreeSQL(orders));
    // FreeSQL returns false for a slot already freed, a negative handle and one past the
    // registry's end.
    EXPECT_FALSE(FreeSQL(orders));
    EXPECT_FALSE(FreeSQL(-1));
    EXPECT_FALSE(FreeSQL(501));
    // The freed slot 2 is the lowest free one, so the next object takes it again.
    EXPECT_EQ(CreateSQL(dbx, oSQLDataSet, "Orders", false), orders);
    EXPECT_EQ(CreateSQL(dbx, oBDEUpdateQuery, "_internal", true), 3);
    // An empty name is always unique, so any number of unnamed objects can exist side by side.
    EXPECT_TRUE(IsNameUnique(""));

    EXPECT_EQ(GetSQLTypeName(0), "cUniQuery");
    EXPECT_EQ(GetSQLTypeName(16), "cAdoTable");
    // Kinds outside the name table map to "none" and text types outside it to "unknown", with no
    // error.
    EXPECT_EQ(GetSQLTypeName(17), "none");
    EXPECT_EQ(GetSQLTextTypeName(2), "StoredProc");
    EXPECT_EQ(GetSQLTextTypeName(9), "unknown");
    // A free or negative handle gives -1 as its kind.
    EXPECT_EQ(TypeOfSQL(400), -1);
    EXPECT_EQ(TypeOfSQL(-5), -1);
    EXPECT_EQ(GetSQLTextType(3), ctQuery);   // kind 7
    EXPECT_EQ(GetSQLTextType(1), ctTable);   // plain client dataset
}

TEST_F(AccessFixture, SqlMacrosReplaceWholeWordsAndPrepareMacroRestores) {
    int c = sqliteConnection("main");
    int h = CreateSQL(c, oUniQuery, "", false);
    // The text mixes a whole-word #ID, a lowercase #id and a #IDX inside a literal, to show which
    // occurrences a macro replaces.
    const QString t = "select #ID as a, '#IDX' as b, #NAME as n, #id as c from (select 1) x where 1 = #ID";
    SetSQLText(h, t, false);
    SetMacroInt(h, "ID", -5);
    SetMacroStr(h, "name", "O'Brien's");
    // Both #ID and #id become -5, so names match without case; the string macro is quoted with
    // each inner apostrophe doubled.
    EXPECT_EQ(GetSQLText(h), "select -5 as a, '#IDX' as b, 'O''Brien''s' as n, -5 as c from (select 1) x where 1 = -5");
    SQLOpen(h);
    EXPECT_TRUE(SQLActive(h));
    SQLClose(h);
    EXPECT_FALSE(SQLActive(h));
    // PrepareMacro puts the stored template back as the text, undoing every replacement.
    PrepareMacro(h);
    EXPECT_EQ(GetSQLText(h), t);
    EXPECT_EQ(md->SQLObjects[h].Template, t);
    // A macro setter changes only the current text; the template stays the original.
    SetMacroAsIs(h, "ID", "2");
    EXPECT_EQ(md->SQLObjects[h].Template, t);
    // A handle that holds no object ends every operation with "invalid
    // handle N" (a text set on it would be lost without a word); only the
    // question whether it is open has an answer.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"SetSQLText", [] { SetSQLText(300, "x", false); }},
        {"GetSQLText", [] { GetSQLText(300); }},
        {"GetSQLTextType", [] { GetSQLTextType(300); }},
        {"SQLClose", [] { SQLClose(300); }},
        {"SQLExecute", [] { SQLExecute(300); }},
        {"SetMacroInt", [] { SetMacroInt(300, "ID", 1); }},
        {"PrepareMacro", [] { PrepareMacro(300); }},
        {"ExecSQL", [] { ExecSQL("select 1", 300); }},
        {"CommitTransaction", [] { CommitTransaction(300); }},
        {"RollbackTransaction", [] { RollbackTransaction(300); }},
    };
    for (const auto& [name, operation] : operations) {
        try {
            operation();
            // Reaching this line means the operation returned normally on a free handle.
            ADD_FAILURE() << name << " passed on a free handle";
        } catch (const EDataError& e) {
            EXPECT_EQ(e.message(), "invalid handle 300") << name;
        }
    }
    // -1, what a failed CreateSQL returns, is refused as an invalid handle too.
    EXPECT_THROW(SetSQLText(-1, "x", false), EDataError); // after a failed CreateSQL
    EXPECT_FALSE(SQLActive(500));
    try {
        SQLOpen(301);
    } catch (const EDataError& e) {
        EXPECT_EQ(e.message(), "invalid handle 301");
    }
}

TEST_F(AccessFixture, NewTextOnAnOpenObjectClosesItSoTheNextOpenRunsIt) {
    int c = sqliteConnection("main");
    // Both kinds run the same cycle, so the rule does not depend on the layer's dataset type.
    for (int kind : {int(oADSQuery), int(oSQLClientDataSet)}) {
        int h = CreateSQL(c, kind, "", false);
        SetSQLText(h, "select 1 as v", false);
        SQLOpen(h);
        ASSERT_EQ(SQLObjectOf(h).DataSet.fieldByName("V").asInteger(), 1);
        // Setting text on an open object closes it; without that, the next SQLOpen would keep the
        // old result 1.
        SetSQLText(h, "select 2 as v", false);
        EXPECT_FALSE(SQLActive(h)) << kind;
        SQLOpen(h);
        EXPECT_EQ(SQLObjectOf(h).DataSet.fieldByName("V").asInteger(), 2) << kind;
        // The macro cycle without SQLClose: the setters put new text too.
        SetSQLText(h, "select #N as v", false);
        SetMacroInt(h, "N", 3);
        SQLOpen(h);
        // PrepareMacro also closes the object, so the macro value 4 set next takes effect at the
        // following open.
        PrepareMacro(h);
        EXPECT_FALSE(SQLActive(h)) << kind;
        SetMacroInt(h, "N", 4);
        SQLOpen(h);
        EXPECT_EQ(SQLObjectOf(h).DataSet.fieldByName("V").asInteger(), 4) << kind;
        FreeSQL(h);
    }
}

TEST_F(AccessFixture, SqlExecuteAndExecSqlOnSqlite) {
    int c = sqliteConnection("main");
    // One ExecSQL call runs several statements separated by a semicolon.
    ExecSQL("create table t(id integer primary key, name varchar(20)); insert into t(name) values ('a')", c);
    int freeBefore = FindFreeSlot(rkSQLObjects);
    // ExecSQL takes no slot for good: the first free slot is the same before and after.
    ExecSQL("insert into t(name) values ('b')", c); // an Advantage connection uses a temporary object
    EXPECT_EQ(FindFreeSlot(rkSQLObjects), freeBefore);
    int h = CreateSQL(c, oADSQuery, "ins", false);
    SetSQLText(h, "insert into t(name) values ('c'); insert into t(name) values ('d')", false);
    SQLExecute(h);
    // One SQLExecute also runs both statements: a, b, c and d make four rows.
    EXPECT_EQ(count(c, "t"), 4);
    SetSQLText(h, "insert into nowhere values (1)", false);
    EXPECT_THROW(SQLExecute(h), std::exception);
    int table = CreateSQL(c, oADSTable, "tab", false);
    SetSQLText(table, "t", false);
    // On a table kind the text is a table name, so executing it does nothing and raises nothing.
    SQLExecute(table); // a table: nothing
    EXPECT_THROW(ExecSQL("x", -1), EDataError);
    // An ADO command on a SQLite connection raises EDataError.
    EXPECT_THROW(ExecADOCommand("select 1", c, 1), EDataError);
    SetSQLText(h, "select 1", false);
    SQLOpen(h);
    EXPECT_THROW({ SetSQLText(h, "create table z(x int)", false); SQLClose(h); SQLOpen(h); }, std::exception);
}

// Every layer's transaction policy, on the database that stands in for it.
class AccessTransactions : public AccessFixture, public ::testing::WithParamInterface<int> {};

TEST_P(AccessTransactions, RolledBackIsGoneCommittedIsSeenBySecondSession) {
    const int layer = GetParam();
    int a, b;
    if (layer == 4) {
        a = pgConnection("a", "access_tx");
        b = pgConnection("b", "access_tx");
        ASSERT_GE(a, 0);
        ExecSQL("drop table if exists tx; create table tx(x int)", a);
    } else {
        // Layers 1 to 3 reach the same SQLite file, each with the connection line its layer reads;
        // layer 4 uses PostgreSQL.
        QStringList lines = layer == 2   ? QStringList{"DriverName=SQLite", "Database=" + sqliteFile()}
                            : layer == 1 ? QStringList{"DATABASE NAME=" + sqliteFile()}
                                         : QStringList{"ConnectionPath=" + sqliteFile()};
        a = CreateConnectionFromLines(layer, "a", "A", lines);
        b = CreateConnectionFromLines(layer, "b", "B", lines);
        ASSERT_TRUE(ConnectDatabase(a, "", ""));
        ASSERT_TRUE(ConnectDatabase(b, "", ""));
        ExecSQL("create table tx(x int)", a);
    }
    StartTransaction(a);
    // InTransaction is a flag, not a depth: a second start leaves it 1, and one rollback ends the
    // whole transaction.
    StartTransaction(a); // twice: still one transaction
    EXPECT_EQ(md->Connections[a].InTransaction, 1);
    ExecSQL("insert into tx values (1)", a);
    RollbackTransaction(a);
    EXPECT_EQ(md->Connections[a].InTransaction, 0);
    // The second session b sees only committed rows, so 0 here and 1 after the commit.
    EXPECT_EQ(count(b, "tx"), 0);
    RollbackTransaction(a); // nothing open: clears the flag, raises nothing
    StartTransaction(a);
    ExecSQL("insert into tx values (2)", a);
    CommitTransaction(a);
    EXPECT_EQ(md->Connections[a].InTransaction, 0);
    CommitTransaction(a); // nothing open: nothing happens
    EXPECT_EQ(count(b, "tx"), 1);
    // A refused start raises instead of letting statements commit one by one.
    DisconnectDatabase(a);
    // On a disconnected connection the start raises and the flag stays 0.
    EXPECT_THROW(StartTransaction(a), std::exception);
    EXPECT_EQ(md->Connections[a].InTransaction, 0);
    EXPECT_THROW(StartTransaction(300), EDataError);
    EXPECT_THROW(RollbackTransaction(300), EDataError);
    EXPECT_THROW(StartTransaction(-1), EDataError);
}

INSTANTIATE_TEST_SUITE_P(Layers, AccessTransactions, ::testing::Values(1, 2, 3, 4));

TEST_F(AccessFixture, SqlEveryKindWithItsLayerAndTextType) {
    // One connection per layer (none logged on: creating opens nothing).
    int layerConnection[6] = {-1};
    for (int layer = 1; layer <= 5; ++layer)
        layerConnection[layer] = CreateConnectionFromLines(layer, QStringLiteral("c%1").arg(layer), "X",
                                                           {"MXQtDriver=QSQLITE", "MXQtDatabase=" + sqliteFile()});
    struct Kind {
        int kind, driverType, textType;
    } kinds[] = {{1, 2, 1}, {2, 2, 1}, {3, 2, 3}, {4, 1, 1}, {5, 1, 3}, {6, 1, 2}, {7, 1, 1}, {8, 3, 1},
                 {9, 3, 3}, {10, 3, 2}, {11, 4, 1}, {12, 5, 1}, {14, 5, 2}, {15, 5, 1}, {16, 5, 3}};
    for (const Kind& k : kinds) {
        int h = CreateSQL(layerConnection[k.driverType], k.kind, "", false);
        ASSERT_GE(h, 0) << k.kind;
        EXPECT_EQ(TypeOfSQL(h), k.kind);
        EXPECT_EQ(md->SQLObjects[h].DriverType, k.driverType) << k.kind;
        EXPECT_EQ(GetSQLTextType(h), k.textType) << k.kind;
        // The dataset's tag is its handle and its name is the registry name, tying the component
        // to its slot.
        EXPECT_EQ(SQLObjectOf(h).DataSet.tag, h);
        EXPECT_EQ(SQLObjectOf(h).DataSet.name, md->SQLObjects[h].Name);
        EXPECT_TRUE(FreeSQL(h));
    }
    // Index 0 is a placeholder; index n is the kind oUniQuery resolves to on layer n.
    const int native[6] = {0, oBDEQuery, oSQLDataSet, oADSQuery, oDOADataSet, oADOQuery};
    for (int layer = 1; layer <= 5; ++layer) {
        int h = CreateSQL(layerConnection[layer], oUniQuery, "", false);
        EXPECT_EQ(TypeOfSQL(h), native[layer]) << layer;
        FreeSQL(h);
    }
    int dbx = CreateSQL(layerConnection[2], oSQLDataSet, "", false);
    // On layer 2 the text type can be set, and 3 gives ctTable.
    SetSQLTextType(dbx, 3);
    EXPECT_EQ(GetSQLTextType(dbx), ctTable);
    SetSQLTextType(dbx, 7); // not a text type: ignored
    EXPECT_EQ(GetSQLTextType(dbx), ctTable);
    int bde = CreateSQL(layerConnection[1], oBDEQuery, "", false);
    // On layer 1 a set text type is ignored and the object keeps ctQuery.
    SetSQLTextType(bde, 3); // other layers: ignored
    EXPECT_EQ(GetSQLTextType(bde), ctQuery);
}
