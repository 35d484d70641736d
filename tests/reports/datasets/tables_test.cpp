// Tables and queries across layers: ADO through ODBC reads what dbExpress
// reads on the same file, a stored Advantage scope re-opens with the rows of
// a BETWEEN on the index field, and tables follow their master.
#include "dsfixture.h"

#include "../scriptededitors.h"

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;

namespace {

// Every field of every record, as texts.
QStringList records(TMxRepDataSet& c) {
    QStringList out;
    dataset::TDataSet& ds = c.DataSet();
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList fields;
        for (int i = 0; i < ds.fieldCount(); ++i)
            fields << ds.field(i).asString();
        out << fields.join("|");
    }
    return out;
}

TEST_F(DataSetComponentTest, AdoThroughOdbcReadsTheRowsDbExpressReads) {
    shopConnection(2, "SHOPDBX");
    shopConnection(5, "SHOPADO");
    report::TRepReport rep;
    auto open = [&](TMxRepDataSet* c, const QString& connection, const QString& prop, const QString& text) {
        c->SetProp(c->ConnectionProperty(), connection);
        c->SetProp(prop, text);
        c->SetProp("Active", true);
        EXPECT_TRUE(c->DataSet().active()) << c->Name.toStdString();
        return records(*c);
    };
    const QStringList adoTable = open(add<TMxfrADOTable>(rep, "AT"), "SHOPADO", "TableName", "CUST");
    const QStringList dbxTable = open(add<TfrMXDBXTable>(rep, "DT"), "SHOPDBX", "TableName", "CUST");
    EXPECT_EQ(adoTable.size(), 4);
    EXPECT_EQ(adoTable, dbxTable);
    const QString sql = "select ID, CUSTID, AMOUNT from ORDERS where AMOUNT > 1.5 order by ID";
    const QStringList adoQuery = open(add<TMxfrADOQuery>(rep, "AQ"), "SHOPADO", "SQL", sql);
    const QStringList dbxQuery = open(add<TfrMXDBXQuery>(rep, "DQ"), "SHOPDBX", "SQL", sql);
    EXPECT_EQ(adoQuery, QStringList({"10|2|5.5", "11|1|7.25", "13|3|2", "14|1|4", "15|2|3"}));
    EXPECT_EQ(adoQuery, dbxQuery);

    // A parameter from a report expression reaches the ODBC statement as a typed value.
    auto* q = add<TMxfrADOQuery>(rep, "AP");
    q->SetProp("Database", "SHOPADO");
    q->SetProp("SQL", "select NAME from CUST where ID = :ID");
    q->DataSet().params().at(0).setDataType(dataset::ftInteger);
    q->QuerySql()->SetParamBound(0, true);
    q->SetProp("Active", true); // outside a preparation: the placeholder 0
    EXPECT_TRUE(records(*q).isEmpty());
}

TEST_F(DataSetComponentTest, StoredAdvantageScopeReopensWithTheRowsOfABetween) {
    const int h = shopConnection(3, "SHOPADS");
    report::TRepReport rep;
    auto* t = add<TfrMXADSTable>(rep, "Scope");
    t->SetProp("DatabaseName", "SHOPADS");
    t->SetProp("TableName", "ORDERS");
    t->SetProp("IndexName", "ORDERS_CUST");
    t->SetProp("ScopeBegin", "2");
    t->SetProp("ScopeEnd", "3");
    t->SetProp("Scoped", true);
    t->SetProp("Active", true);
    report::TRepReport loaded;
    loaded.LoadFromXml(rep.SaveToXml());
    auto* again = dynamic_cast<TfrMXADSTable*>(loaded.FindDialogObject("Scope"));
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->DataSet().active());
    EXPECT_EQ(again->GetProp("Scoped"), QVariant(true));

    QSqlQuery q(md->Connections[h].Connection->database());
    ASSERT_TRUE(q.exec("select ID from ORDERS where CUSTID between 2 and 3 order by CUSTID, ID"));
    QStringList between;
    while (q.next())
        between << q.value(0).toString();
    EXPECT_EQ(between.size(), 4);
    EXPECT_EQ(rows(*again, "ID"), between);

    // Narrowing the scope on the open table, then dropping it.
    again->SetProp("ScopeEnd", "2");
    EXPECT_EQ(rows(*again, "ID"), QStringList({"10", "12", "15"}));
    again->SetProp("Scoped", false);
    EXPECT_EQ(again->DataSet().recordCount(), 6);
}

TEST_F(DataSetComponentTest, TablesFollowTheirMasterThroughTheLinkedFields) {
    shopConnection(1, "SHOPBDE");
    report::TRepReport rep;
    auto* orders = add<TfrMXBDETable>(rep, "Orders");
    auto* cust = add<TfrMXBDETable>(rep, "Cust"); // the master comes later in the template
    cust->SetProp("DatabaseName", "SHOPBDE");
    cust->SetProp("TableName", "CUST");
    orders->SetProp("DatabaseName", "SHOPBDE");
    orders->SetProp("TableName", "ORDERS");
    orders->SetProp("IndexName", "ORDERS_CUST");
    orders->SetProp("MasterSource", "Cust");
    QStringList offered, keys;
    {
        TScriptedEditors editors;
        editors.FieldsLink = [&](const QString&, const QStringList& detail, const QStringList& master,
                                 QList<report::TRepFieldLink>& links) {
            keys = detail;
            offered = master;
            links = {{"CUSTID", "ID"}};
            return true;
        };
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
    }
    EXPECT_EQ(keys, QStringList{"CUSTID"}); // the fields of the index ORDERS_CUST
    EXPECT_TRUE(offered.contains("ID")) << offered.join(",").toStdString();
    cust->SetProp("Active", true);
    orders->SetProp("Active", true);
    EXPECT_EQ(idsPerMaster(*cust, *orders), QStringList({"11,14", "10,12,15", "13", ""}));

    // The link survives a stored template: after-load finds the later master.
    report::TRepReport loaded;
    loaded.LoadFromXml(rep.SaveToXml());
    auto* o = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Orders"));
    auto* c = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Cust"));
    ASSERT_TRUE(o && c);
    EXPECT_EQ(o->DataSet().master(), &c->DataSet());
    c->DataSet().last();
    c->DataSet().prior();
    EXPECT_EQ(rows(*o, "ID"), QStringList({"13"}));
}

// The links the field-link editor gives, on a table without an index: a
// dbExpress table takes linked fields that are not its key's leading ones
// as its key (and keeps them in its record); a link by name needs no key;
// a BDE table, whose record keeps only an index name, refuses a link it
// cannot keep and keeps the link it had.
TEST_F(DataSetComponentTest, LinksOfAnyFieldAreKeptOrRefusedWithAnError) {
    shopConnection(2, "SHOPDBX");
    shopConnection(1, "SHOPBDE");
    struct Case {
        int layer;
        QList<report::TRepFieldLink> links;
        QString indexFieldNames; // after the edit
        QStringList seen;        // the detail's IDs per customer 1..4
        bool refused;
    };
    const QStringList byCustomer = {"11,14", "10,12,15", "13", ""};
    const QList<Case> cases = {
        {2, {{"CUSTID", "ID"}}, "CUSTID", byCustomer, false},
        {2, {{"ID", "ID"}}, "", {"", "", "", ""}, false}, // order IDs are no customer's: by name, nothing
        {2, {}, "", {}, false},                           // no link: the table follows no master
        {1, {{"CUSTID", "ID"}}, "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        report::TRepReport rep;
        TMxRepDataSet* cust = c.layer == 2 ? static_cast<TMxRepDataSet*>(add<TfrMXDBXTable>(rep, "Cust"))
                                           : add<TfrMXBDETable>(rep, "Cust");
        TMxRepDataSet* orders = c.layer == 2 ? static_cast<TMxRepDataSet*>(add<TfrMXDBXTable>(rep, "Orders"))
                                             : add<TfrMXBDETable>(rep, "Orders");
        for (TMxRepDataSet* t : {cust, orders})
            t->SetProp(t->ConnectionProperty(), c.layer == 2 ? "SHOPDBX" : "SHOPBDE");
        cust->SetProp("TableName", "CUST");
        orders->SetProp("TableName", "ORDERS");
        orders->SetProp("MasterSource", "Cust");
        QStringList offered;
        TScriptedEditors editors;
        editors.FieldsLink = [&](const QString&, const QStringList& detail, const QStringList&,
                                 QList<report::TRepFieldLink>& links) {
            offered = detail;
            links = c.links;
            return true;
        };
        if (c.refused) {
            EXPECT_THROW(orders->EditProperty("MasterFields"), report::ERepError);
            continue;
        }
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
        EXPECT_EQ(offered, QStringList({"ID", "CUSTID", "AMOUNT", "ODATE"}));
        EXPECT_EQ(orders->GetProp("IndexFieldNames").toString(), c.indexFieldNames);
        if (c.links.isEmpty()) {
            EXPECT_EQ(orders->DataSet().master(), nullptr);
            continue;
        }
        report::TRepReport loaded;
        loaded.LoadFromXml(rep.SaveToXml());
        auto* o = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Orders"));
        auto* m = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Cust"));
        ASSERT_TRUE(o && m);
        m->SetProp("Active", true);
        o->SetProp("Active", true);
        EXPECT_EQ(idsPerMaster(*m, *o), c.seen);
        // Opened again, the editor shows the link it made.
        editors.FieldsLink = [&](const QString&, const QStringList&, const QStringList&,
                                 QList<report::TRepFieldLink>& links) {
            EXPECT_EQ(links, c.links);
            return false;
        };
        EXPECT_TRUE(o->EditProperty("MasterFields"));
    }
}

// Links cleared in the field-link editor of a dbExpress table: the key the
// links made (IndexFieldNames) loses the fields no longer linked, while an
// index the table names (IndexName) stays and only the master's fields go.
TEST_F(DataSetComponentTest, ClearedLinksLeaveTheKeyTheyMadeButNotANamedIndex) {
    shopConnection(2, "SHOPDBX");
    struct Case {
        const char* indexName;
        QList<report::TRepFieldLink> before, after;
        QString indexNameAfter, indexFieldNamesAfter;
    };
    const Case cases[] = {
        {"", {{"CUSTID", "ID"}, {"AMOUNT", "ID"}}, {{"CUSTID", "ID"}}, "", "CUSTID"},
        {"", {{"CUSTID", "ID"}, {"AMOUNT", "ID"}}, {}, "", ""},
        {"ORDERS_CUST", {{"CUSTID", "ID"}}, {}, "ORDERS_CUST", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.after.size()) + " links left, index " + c.indexName);
        report::TRepReport rep;
        auto* cust = add<TfrMXDBXTable>(rep, "Cust");
        auto* orders = add<TfrMXDBXTable>(rep, "Orders");
        for (TMxRepDataSet* t : {static_cast<TMxRepDataSet*>(cust), static_cast<TMxRepDataSet*>(orders)})
            t->SetProp("Database", "SHOPDBX");
        cust->SetProp("TableName", "CUST");
        orders->SetProp("TableName", "ORDERS");
        orders->SetProp("IndexName", c.indexName);
        orders->SetProp("MasterSource", "Cust");
        TScriptedEditors editors;
        QList<report::TRepFieldLink> next = c.before, shown;
        editors.FieldsLink = [&](const QString&, const QStringList&, const QStringList&,
                                 QList<report::TRepFieldLink>& links) {
            shown = links;
            links = next;
            return true;
        };
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
        next = c.after;
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
        EXPECT_EQ(shown, c.before);
        EXPECT_EQ(orders->GetProp("IndexName").toString(), c.indexNameAfter);
        EXPECT_EQ(orders->GetProp("IndexFieldNames").toString(), c.indexFieldNamesAfter);
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
        EXPECT_EQ(shown, c.after);
    }
}

} // namespace
