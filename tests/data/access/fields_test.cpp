// Fields and parameters with every conversion selector, navigation, filters,
// locate, indexes and editing written back, on SQLite and PostgreSQL.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/textconvert.h"
#include "platform/dataset/fieldtypes.h"

#include <QDate>
#include <QSqlQuery>

using namespace tamsel::data;
using namespace tamsel::dataset;
using tamsel::test::AccessFixture;

namespace {

QVariant scalar(int connection, const QString& sql) {
    QSqlQuery q(DataMd().Connections[connection].Connection->database());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<failed: %1>").arg(sql);
    return q.value(0);
}

} // namespace

// Layer 3 (Advantage → SQLite, writes at once), 1 (BDE → SQLite, cached
// until ApplyUpdates), 4 (Oracle → PostgreSQL, declared variables).
class AccessFields : public AccessFixture, public ::testing::WithParamInterface<int> {
protected:
    int connect() {
        const int layer = GetParam();
        if (layer == 4)
            return pgConnection("main", "access_fields");
        QStringList lines = layer == 1 ? QStringList{"DATABASE NAME=" + sqliteFile()}
                                       : QStringList{"ConnectionPath=" + sqliteFile()};
        int c = CreateConnectionFromLines(layer, "main", "MAIN", lines);
        EXPECT_TRUE(ConnectDatabase(c, "", ""));
        return c;
    }
};

TEST_P(AccessFields, ReadWriteNavigateFilterLocateIndexEdit) {
    const int layer = GetParam();
    const bool pg = layer == 4;
    int c = connect();
    ASSERT_GE(c, 0);
    ExecSQL(pg ? "drop table if exists items; create table items(id integer primary key, code varchar(10), "
                 "price numeric(12,4), born date, flag boolean, data bytea)"
               : "create table items(id integer primary key, code varchar(10), price currency, born date, "
                 "flag boolean, data blob)",
            c);
    int ins = CreateSQL(c, oUniQuery, "ins", false);
    SetSQLText(ins, "insert into items(id, code, price, born, flag, data) values (:id, :code, :price, :born, :flag, :data)", false);
    struct Row { int id; const char* code; double price; QDate born; bool flag; };
    const Row rows[] = {{1, "b-one", 1.25, QDate(2020, 1, 2), true},
                        {2, "A-two", 2.5, QDate(2021, 3, 4), false},
                        {3, "a-three", 3.12345, QDate(2022, 5, 6), true},
                        {4, "c-four", 4, QDate(2023, 7, 8), false}};
    for (const Row& r : rows) {
        SetParamAs(ins, "id", r.id, vAsInteger);
        SetParamAs(ins, "code", QString(r.code), vAsString);
        SetParamAs(ins, "price", r.price, vAsCurrency);
        SetParamAs(ins, "born", r.born, vAsDate);
        SetParamAs(ins, "flag", r.flag, vAsBoolean);
        // Oracle assigns an existing variable its plain value: bytes then.
        if (pg)
            SetParamAs(ins, "data", QByteArray("\0\xffx", 3), vAsVariant);
        else
            SetParamAs(ins, "data", QString(QChar(0)) + QChar(255) + "x", vAsBlob);
        SQLExecute(ins);
    }
    if (pg) {
        EXPECT_EQ(md->SQLObjects[ins].DataSet->OracleTypeOf("id"), otInteger);
        EXPECT_EQ(md->SQLObjects[ins].DataSet->OracleTypeOf("data"), otLongRaw);
        EXPECT_EQ(SQLParamsCount(ins), 6);
        SetSQLText(ins, "select 1", false); // drops the variables
        EXPECT_EQ(SQLParamsCount(ins), 0);
        EXPECT_THROW(GetParamAs(ins, "id", 0), EDataError);
    } else {
        EXPECT_EQ(GetParamAs(ins, "id", vAsString).toString(), "4");
        EXPECT_FALSE(ParIsNull(ins, "code"));
        SetParamToNull(ins, "code");
        EXPECT_TRUE(ParIsNull(ins, "code"));
        EXPECT_THROW(SetParamAs(ins, "nope", 1, 0), std::exception);
    }
    EXPECT_EQ(scalar(c, "select count(*) from items").toInt(), 4);

    int q = CreateSQL(c, oUniQuery, "q", false);
    SetSQLText(q, "select id, code, price, born, flag, data from items order by id", false);
    SQLOpen(q);
    EXPECT_EQ(SQLFieldCount(q), 6);
    EXPECT_EQ(GetFieldType(q, "ID"), ftInteger);
    EXPECT_EQ(GetFieldType(q, "born"), ftDate);
    EXPECT_EQ(GetFieldType(q, "flag"), ftBoolean);
    EXPECT_EQ(GetFieldType(q, "data"), ftBlob);
    EXPECT_TRUE(SQLFindField(q, "Code"));
    EXPECT_FALSE(SQLFindField(q, "missing"));
    EXPECT_THROW(GetFieldAs(q, "missing", 0), std::exception);
    EXPECT_EQ(SQLRecordCount(q), 4);
    EXPECT_EQ(SQLRecNo(q), 1);
    EXPECT_EQ(GetFieldAs(q, "id", vAsString).toString(), "1");
    EXPECT_EQ(GetFieldAs(q, "code", vAsString).toString(), "b-one");
    EXPECT_DOUBLE_EQ(GetFieldAs(q, "price", vAsFloat).toDouble(), 1.25);
    EXPECT_EQ(GetFieldAs(q, "born", vAsDateTime).toDateTime().date(), QDate(2020, 1, 2));
    EXPECT_EQ(GetFieldAs(q, "born", vAsDate), GetFieldAs(q, "born", vAsVariant)); // 6..10 read plain
    EXPECT_TRUE(GetFieldAs(q, "flag", vAsBoolean).toBool());
    EXPECT_EQ(GetFieldAs(q, "data", vAsVariant).toByteArray(), QByteArray("\0\xffx", 3));
    EXPECT_EQ(GetFieldByNumberAs(q, 1, vAsString).toString(), "b-one");
    SQLNext(q);
    SQLNext(q);
    EXPECT_DOUBLE_EQ(GetFieldAs(q, "price", vAsCurrency).toDouble(), 3.1235); // 4 places
    SQLLast(q);
    EXPECT_EQ(SQLRecNo(q), 4);
    SQLNext(q);
    EXPECT_TRUE(SQLEof(q));
    SQLPrior(q);
    SQLSetRecNo(q, 2);
    EXPECT_EQ(GetFieldAs(q, "id", vAsInteger).toInt(), 2);

    // Filters, locate and indexes: the kinds that have them.
    SetFilter(q, "FLAG = TRUE");
    EXPECT_EQ(SQLRecordCount(q), 2);
    EXPECT_EQ(GetFilterExpr(q), layer == 1 ? "FLAG = TRUE" : ""); // Advantage and Oracle don't read it back
    CancelFilter(q);
    EXPECT_EQ(SQLRecordCount(q), 4);
    RestoreFilter(q);
    EXPECT_EQ(SQLRecordCount(q), 2);
    CancelFilter(q);
    EXPECT_TRUE(SQLLocate(q, "code", "A-TWO", true, false));
    EXPECT_EQ(GetFieldAs(q, "id", vAsInteger).toInt(), 2);
    EXPECT_FALSE(SQLLocate(q, "code", "A-TWO", false, true) && GetFieldAs(q, "id", 2).toInt() != 2);
    EXPECT_TRUE(SQLLocate(q, "code", "a-th", false, true));
    EXPECT_EQ(GetFieldAs(q, "id", vAsInteger).toInt(), 3);
    SetIndexFields(q, "code"); // a query: no index
    EXPECT_EQ(GetIndexFields(q), "");

    // Editing, written back.
    SQLEdit(q);
    SetFieldAs(q, "code", "edited", vAsString);
    SetFieldAs(q, "price", "7.5", vAsFloat);
    SQLPost(q);
    SQLAppend(q);
    SetFieldAs(q, "id", 9, vAsInteger);
    SetFieldAs(q, "code", "new", 0);
    SetFieldToNull(q, "born");
    EXPECT_TRUE(FieldIsNull(q, "born"));
    SQLPost(q);
    EXPECT_TRUE(SQLLocate(q, "id", 1, false, false));
    SQLDeleteRec(q);
    if (layer == 1) { // cached until applied
        EXPECT_EQ(scalar(c, "select code from items where id = 3").toString(), "a-three");
        SQLApplyUpdates(q);
    }
    EXPECT_EQ(scalar(c, "select code from items where id = 3").toString(), "edited");
    EXPECT_DOUBLE_EQ(scalar(c, "select price from items where id = 3").toDouble(), 7.5);
    EXPECT_EQ(scalar(c, "select code from items where id = 9").toString(), "new");
    EXPECT_EQ(scalar(c, "select count(*) from items").toInt(), 4);

    // A row changed by someone else is not overwritten blindly.
    ExecSQL("update items set id = 20 where id = 2", c);
    EXPECT_TRUE(SQLLocate(q, "id", 2, false, false));
    SQLEdit(q);
    SetFieldAs(q, "code", "lost", 0);
    if (layer == 1) {
        SQLPost(q);
        EXPECT_THROW(SQLApplyUpdates(q), std::exception);
        SQLCancelUpdates(q);
    } else {
        EXPECT_THROW(SQLPost(q), std::exception);
        SQLCancel(q);
    }
    EXPECT_EQ(scalar(c, "select count(*) from items where code = 'lost'").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, AccessFields, ::testing::Values(3, 1, 4));

TEST_F(AccessFixture, FieldsClientDatasetDefinitionsIndexesAndFilterText) {
    int m = CreateSQL(0, oClientDataSet, "mem", false);
    AddField(m, "NAME", ftString, 20);
    AddCalcField(m, "N", ftInteger, 0);
    CreateFields(m);
    EXPECT_TRUE(SQLActive(m));
    EXPECT_EQ(SQLFieldCount(m), 2);
    EXPECT_EQ(SQLRecordCount(m), 0);
    const char* names[] = {"b", "A", "c", "a"};
    for (int i = 0; i < 4; ++i) {
        SQLAppend(m);
        SetFieldAs(m, "NAME", QString(names[i]), 0);
        SetFieldByNumberAs(m, 1, i, vAsInteger);
        SQLPost(m);
    }
    AddIndex(m, "byName", "NAME", false, false, "");
    SetIndexName(m, "byName");
    EXPECT_EQ(GetIndexName(m), "byName");
    SQLFirst(m);
    EXPECT_EQ(GetFieldAs(m, "NAME", 1).toString(), "A"); // case-sensitive ascending
    AddIndex(m, "ci", "NAME", true, true, "");
    SetIndexName(m, "ci");
    SQLFirst(m);
    EXPECT_EQ(GetFieldAs(m, "NAME", 1).toString().toUpper(), "C");
    SetIndexFields(m, "N");
    EXPECT_EQ(GetIndexFields(m), "N");
    SetFilter(m, "N >= 2");
    EXPECT_EQ(GetFilterExpr(m), "N >= 2");
    EXPECT_EQ(SQLRecordCount(m), 2);
    CancelFilter(m);
    RestoreFilter(m);
    EXPECT_EQ(SQLRecordCount(m), 2);
    EXPECT_EQ(SQLParamsCount(m), 0);
    EXPECT_TRUE(ParIsNull(m, "X"));
    EXPECT_FALSE(GetParamAs(m, "X", 0).isValid());
    EXPECT_EQ(GetFieldType(400, "X"), 0);
    AddField(400, "X", 1, 1); // free slot: nothing
}

TEST_F(AccessFixture, FieldsUpdateQueryTextsAndStoredProcedures) {
    int c = sqliteConnection("main");
    ExecSQL("create table t(id integer primary key, name varchar(10)); insert into t values (1, 'a')", c);
    int bde = CreateConnectionFromLines(1, "bde", "BDE", {"DATABASE NAME=" + sqliteFile()});
    ASSERT_TRUE(ConnectDatabase(bde, "", ""));
    int u = CreateSQL(bde, oBDEUpdateQuery, "upd", false);
    SetUpdateSQL(u, 3, "update t set name = :NAME || '!' where id = :OLD_ID");
    EXPECT_EQ(GetUpdateSQL(u, 3), "update t set name = :NAME || '!' where id = :OLD_ID");
    EXPECT_EQ(GetUpdateSQL(u, 1), "");
    SetSQLText(u, "select * from t", false);
    SQLOpen(u);
    SQLEdit(u);
    SetFieldAs(u, "name", "b", 0);
    SQLPost(u);
    SQLApplyUpdates(u);
    EXPECT_EQ(scalar(c, "select name from t").toString(), "b!");
    int q = CreateSQL(bde, oBDEQuery, "", false);
    SetUpdateSQL(q, 3, "x");
    EXPECT_EQ(GetUpdateSQL(q, 3), "");
    int sp = CreateSQL(c, oADSStoredProc, "", false);
    SetSQLText(sp, "myproc", false);
    EXPECT_EQ(GetSQLTextType(sp), ctStoredProc);
    try {
        SQLExecute(sp);
        FAIL() << "a stored procedure ran on SQLite";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains("SQLite"));
    }
}

TEST_F(AccessFixture, FieldsPostgresStoredProceduresAndFunctions) {
    int c = pgConnection("main", "access_procs");
    ASSERT_GE(c, 0);
    ExecSQL("create or replace function addone(a integer) returns integer language sql as 'select a + 1';"
            "create or replace procedure twice(in a integer, inout b integer) language plpgsql as "
            "$$ begin b := a * 2; end $$",
            c);
    int ado = CreateConnectionFromLines(5, "ado", "ADO", {"MXQtDriver=QPSQL", "MXQtHost=127.0.0.1",
        QStringLiteral("MXQtPort=%1").arg(tamsel::test::PgServer::instance().port()), "MXQtDatabase=access_procs"});
    ASSERT_TRUE(ConnectDatabase(ado, tamsel::test::PgServer::instance().superUser(),
                                tamsel::test::PgServer::instance().superPassword()));
    int p = CreateSQL(ado, oADOStoredProc, "", false);
    SetSQLText(p, "twice", false);
    EXPECT_EQ(SQLParamsCount(p), 2);
    SetParamAs(p, "a", 21, 0);
    SQLExecute(p);
    EXPECT_EQ(GetParamAs(p, "b", 0).toInt(), 42);
    int f = CreateSQL(ado, oADOStoredProc, "", false);
    SetSQLText(f, "addone", false);
    SetParamByNumberAs(f, 0, 41, 0);
    SQLOpen(f);
    EXPECT_EQ(GetFieldByNumberAs(f, 0, vAsInteger).toInt(), 42);

    // A table object offers the table's own indexes by name.
    ExecSQL("drop table if exists people; create table people(id int primary key, name varchar(9));"
            "create index people_by_name on people(name, id); insert into people values (1, 'b'), (2, 'a')",
            c);
    int t = CreateSQL(ado, oADOTable, "", false);
    SetSQLText(t, "PEOPLE", false);
    SQLOpen(t);
    SetIndexName(t, "people_by_name");
    SQLFirst(t);
    EXPECT_EQ(GetFieldAs(t, "name", vAsString).toString(), "a");
    EXPECT_EQ(GetIndexName(t), "people_by_name");
}

TEST_F(AccessFixture, FieldsOracleVariablesAreDeclaredFromTheirValues) {
    int ora = CreateConnectionFromLines(4, "ora", "ORA", {"LogonDatabase=nowhere/none"});
    int h = CreateSQL(ora, oUniQuery, "", false);
    ASSERT_EQ(TypeOfSQL(h), oDOADataSet);
    SetSQLText(h, "select :A, :B, :C, :S from dual", false);
    EXPECT_EQ(SQLParamsCount(h), 0); // variables exist only once declared
    SetParamAs(h, "A", 5, 0);
    SetParamAs(h, "B", QString(2000, 'x'), 0);
    SetParamAs(h, "C", QString("ab"), vAsBlob);
    SetParamAs(h, "S", QString("abc"), 0);
    TSQLObject& o = SQLObjectOf(h);
    EXPECT_EQ(o.OracleTypeOf("A"), otInteger);
    EXPECT_EQ(o.OracleTypeOf("B"), otLong);
    EXPECT_EQ(o.OracleTypeOf("C"), otLongRaw);
    EXPECT_EQ(GetParamAs(h, "C", 0).toByteArray(), QByteArray("ab"));
    SetParamAs(h, "A", 6, 0); // assigned, not declared again
    EXPECT_EQ(SQLParamsCount(h), 4);
    EXPECT_EQ(GetParamByNumberAs(h, 0, vAsString).toInt(), 6);
    EXPECT_EQ(OracleTypeOfValue(QDate(2020, 1, 1)), otDate);
    EXPECT_EQ(OracleTypeOfValue(2.5), otFloat);
    EXPECT_EQ(OracleTypeOfValue(QVariant()), otString);

    // Strings read by name pass the from-database hook, by number they don't.
    SetTextConversion("ab", "xy", true, false);
    EXPECT_EQ(GetParamAs(h, "S", 0).toString(), "xyc");
    EXPECT_EQ(GetParamByNumberAs(h, 3, 0).toString(), "abc");
    ResetTextConversion();

    PrepareMacro(h); // keeps the variables
    EXPECT_EQ(SQLParamsCount(h), 4);
    SetSQLText(h, "select :A from dual", false); // a new text drops them
    EXPECT_EQ(SQLParamsCount(h), 0);
    SetParamToNull(h, "Z");
    EXPECT_EQ(o.OracleTypeOf("Z"), otString);
    EXPECT_TRUE(ParIsNull(h, "Z"));
    EXPECT_THROW(ParIsNull(h, "never"), EDataError);
}

TEST_F(AccessFixture, FieldsKindsThatRefuseOperations) {
    int c = sqliteConnection("main");
    ExecSQL("create table t(id integer, name varchar(5)); insert into t values (1, 'a'), (2, 'b')", c);
    int uni = CreateSQL(c, oSQLDataSet, "uni", false);
    SetSQLText(uni, "select * from t where id >= :MINID", false);
    EXPECT_EQ(SQLParamsCount(uni), 1);
    SetParamAs(uni, "minid", 1, vAsInteger);
    EXPECT_EQ(GetParamByNumberAs(uni, 0, vAsString).toString(), "1");
    SQLOpen(uni);
    SetFilter(uni, "ID = 2"); // a dbExpress dataset keeps no filter
    EXPECT_EQ(SQLRecordCount(uni), 2);
    SQLNext(uni);
    EXPECT_THROW(SQLPrior(uni), std::exception); // forward only
    EXPECT_THROW(SQLEdit(uni), std::exception);  // read only
    EXPECT_EQ(md->GetSQLFieldNamesText("UNI"), "id,name");
    EXPECT_EQ(md->GetSQLFieldNamesText("none"), "");

    int tab = CreateSQL(c, oADSTable, "tab", false);
    SetSQLText(tab, "t", false);
    SQLOpen(tab);
    EXPECT_EQ(SQLParamsCount(tab), 0);
    EXPECT_TRUE(ParIsNull(tab, "X"));
    AddIndex(tab, "x", "ID", false, false, ""); // tables take no new indexes
    EXPECT_THROW(SetIndexName(tab, "x"), std::exception);
    SetIndexFields(tab, "name");
    EXPECT_EQ(GetIndexFields(tab), "name");
    // ... but offer their own.
    ExecSQL("create index t_by_name on t(name, id)", c);
    SQLClose(tab);
    SQLOpen(tab);
    SetIndexName(tab, "t_by_name");
    EXPECT_EQ(GetIndexName(tab), "t_by_name");
    SQLFirst(tab);
    EXPECT_EQ(GetFieldAs(tab, "name", 1).toString(), "a");
    SetSQLText(tab, "t; drop table t", false);
    SQLClose(tab);
    EXPECT_THROW(SQLOpen(tab), std::exception); // a table name is a name, nothing more

    int ado = CreateConnectionFromLines(5, "ado", "ADO", {"MXQtDriver=QSQLITE", "MXQtDatabase=" + sqliteFile()});
    ASSERT_TRUE(ConnectDatabase(ado, "", ""));
    int aq = CreateSQL(ado, oUniQuery, "", false);
    SetSQLText(aq, "select * from t", false);
    SQLOpen(aq);
    SQLEdit(aq);
    SetFieldAs(aq, "name", "z", 0);
    SQLPost(aq);   // an ADO query writes at once ...
    SQLApplyUpdates(aq); // ... and has nothing to apply
    ExecADOCommand("update t set name = 'q' where id = 2", ado, 1);
    EXPECT_EQ(scalar(c, "select group_concat(name, '') from (select name from t order by id)").toString(), "zq");
}

TEST_F(AccessFixture, FieldsEveryParameterSelectorWritesAndReads) {
    int c = sqliteConnection("main");
    int h = CreateSQL(c, oADSQuery, "", false);
    SetSQLText(h, "select :P as v", false);
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    struct Case {
        int selector;
        QVariant in;
        int type;          // the parameter's type afterwards
        QVariant readBack; // GetParamAs with the same selector
    } cases[] = {
        {vAsVariant, 42, ftInteger, 42},
        {vAsString, 42, ftString, QString("42")},
        {vAsInteger, QString("17"), ftInteger, 17},
        {vAsFloat, QString("2.5"), ftFloat, 2.5},
        {vAsCurrency, 1.23456, ftCurrency, 1.2346},
        {vAsDateTime, when, ftDateTime, when},
        {vAsDate, when, ftDate, QDateTime(when.date(), QTime(0, 0))},
        {vAsBlob, QString("ab"), ftBlob, QString("ab")},
        {vAsMemo, QString("memo"), ftMemo, QString("memo")},
        {vAsBCD, 7, ftBCD, 7.0},
        {vAsBoolean, QString("true"), ftBoolean, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.selector);
        SetParamAs(h, "P", k.in, k.selector);
        EXPECT_EQ(SQLObjectOf(h).DataSet.params().at(0).dataType(), k.type);
        QVariant back = GetParamAs(h, "P", k.selector);
        if (k.readBack.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(back.toDouble(), k.readBack.toDouble());
        else if (k.readBack.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(back.toDateTime(), k.readBack.toDateTime());
        else
            EXPECT_EQ(back.toString(), k.readBack.toString());
    }
    SetParamAs(h, "P", QTime(8, 30), vAsTime);
    EXPECT_EQ(SQLObjectOf(h).DataSet.params().at(0).dataType(), ftTime);
    SetParamAs(h, "P", QString("x"), vAsInteger + 100); // unknown selectors: plain value
    EXPECT_EQ(GetParamAs(h, "P", 0).toString(), "x");
    EXPECT_THROW(SetParamAs(h, "P", QString("abc"), vAsInteger), std::exception);
    // A value goes to the database and back as bound.
    SetParamAs(h, "P", 5, vAsInteger);
    SQLOpen(h);
    EXPECT_EQ(GetFieldAs(h, "v", vAsInteger).toInt(), 5);
}
