// Stored templates with report dataset components, run as the report
// module runs them, on SQLite and on PostgreSQL: a customers query bound to
// a connection by name with a parameter from a report variable, and an
// orders query on its master, give the rows of the equivalent SQL join;
// the PDF shows them; a misspelt connection name stops the report.
#include "dsfixture.h"

#include "platform/report/repexport.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/repformat.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "support/pgserver.h"
#include "support/reporttexts.h"

#include <QProcess>
#include <QRegularExpression>

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;

namespace {

class PrepareTest : public ::testing::TestWithParam<HostDb>, public DataSetComponentFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUp(GetParam()));
        if (GetParam() == HostDb::SQLite) {
            shopConnection(2, "SHOP");
        } else {
            // The shop in the test's database on the server, reached through a
            // dbExpress connection of its own.
            CreateShop(database());
            PgServer& pg = PgServer::instance();
            connect(2, "SHOP",
                    {"DriverName=PostgreSQL", "HostName=" + pg.host(), QStringLiteral("MXQtPort=%1").arg(pg.port()),
                     "Database=" + md->Connections[0].Connection->params().database},
                    pg.superUser(), pg.superPassword());
        }
        previousTarget = SetReportPrintTarget([this](const report::TRepPreparedReport& pages, int, bool) {
            printed = test::MemoTexts(pages);
            report::TRepPdfExport pdf;
            ASSERT_TRUE(report::RepExport(pages, pdf, dir.filePath("orders.pdf")));
        });
    }
    void TearDown() override {
        SetReportPrintTarget(previousTarget);
        tearDown();
    }

    // The template: customers from MINID on, each with their orders.
    QByteArray ordersTemplate(const QString& connection) {
        report::TRepReport rep;
        auto* customers = add<TfrMXDBXQuery>(rep, "Customers");
        customers->SetProp("Database", connection);
        customers->SetProp("SQL", "select ID, NAME from CUST\nwhere ID >= :MINID\norder by ID");
        customers->DataSet().params().at(0).setDataType(dataset::ftInteger);
        customers->QuerySql()->SetParamBound(0, true);
        customers->QuerySql()->SetParamExpression(0, "[MINID]");
        customers->SetProp("Active", true);
        auto* orders = add<TfrMXDBXQuery>(rep, "Orders");
        orders->SetProp("Database", connection);
        orders->SetProp("SQL", "select ID, AMOUNT from ORDERS where CUSTID = :ID order by ID");
        orders->SetProp("DataSource", "Customers");

        auto page = std::make_unique<report::TRepPage>();
        addBand(*page, report::TRepBandType::MasterData, 0, "Customers", "Клиент [Customers.NAME]", "CustomersMemo");
        addBand(*page, report::TRepBandType::DetailData, 30, "Orders", "[Customers.NAME]|[Orders.ID]|[Orders.AMOUNT]",
                "OrdersMemo");
        rep.Pages.push_back(std::move(page));
        return rep.SaveToXml();
    }

    // The same rows by the SQL join.
    QStringList joinRows(int minId) {
        QSqlQuery q(md->Connections[data::FindConnectionByName("SHOP")].Connection->database());
        q.prepare("select c.NAME, o.ID, o.AMOUNT from CUST c join ORDERS o on o.CUSTID = c.ID "
                  "where c.ID >= ? order by c.ID, o.ID");
        q.addBindValue(minId);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + "|" + q.value(1).toString() + "|" +
                       report::RepValueToText(q.value(2).toDouble());
        return out;
    }

    void run(int id, int minId) {
        reports->CurrentReportId = id;
        reports->SetVar("MINID", minId);
        reports->PrintReport();
    }

    QStringList printed;
    TReportPrintTarget previousTarget;
};

TEST_P(PrepareTest, StoredTemplateGivesTheRowsOfTheJoin) {
    storeTemplate(1, "Заказы", ordersTemplate("shop"));
    for (int minId : {2, 1}) {
        run(reports->FindReportByName("Заказы"), minId);
        const QStringList join = joinRows(minId);
        QStringList details = printed.filter("|");
        EXPECT_EQ(details, join) << minId;
        EXPECT_EQ(printed.filter("Клиент ").size(), 5 - minId); // customer 4 has no orders, but prints
    }
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", dir.filePath("orders.pdf"), "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString pdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& row : joinRows(1))
        EXPECT_TRUE(pdf.contains(row)) << row.toStdString() << "\n" << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("Клиент Denis"));
}

TEST_P(PrepareTest, MisspeltConnectionStopsTheReportNamingIt) {
    storeTemplate(2, "Опечатка", ordersTemplate("SHOPP"));
    try {
        run(2, 1);
        FAIL() << "printed: " << printed.join("\n").toStdString();
    } catch (const report::ERepError& e) {
        EXPECT_EQ(e.message(), "Customers: нет соединения dbExpress с именем \"SHOPP\"");
    }
}

// A query on the dialog page under a script's SQL object: its DataSource
// names the object as bands do (IMPORT.X_SCRIPT) or as itself (IMPORT.X),
// and either way each customer gets their orders; a name that finds
// nothing stops the report naming the query and the name.
TEST_P(PrepareTest, DetailQueryOfAScriptsSqlObjectFindsItByEitherName) {
    const int cust = data::CreateSQL(data::FindConnectionByName("SHOP"), 0, "cust", false);
    ASSERT_GE(cust, 0);
    data::SetSQLText(cust, "select ID, NAME from CUST order by ID", true);
    data::SQLOpen(cust);
    reports->ImportSQL(cust);
    auto templateNaming = [&](const QString& master) {
        report::TRepReport rep;
        auto* orders = add<TfrMXDBXQuery>(rep, "Orders");
        orders->SetProp("Database", "SHOP");
        orders->SetProp("SQL", "select ID, AMOUNT from ORDERS where CUSTID = :ID order by ID");
        orders->SetProp("DataSource", master);
        auto page = std::make_unique<report::TRepPage>();
        addBand(*page, report::TRepBandType::MasterData, 0, "IMPORT.CUST_SCRIPT", "Клиент [NAME]", "CustomersMemo");
        addBand(*page, report::TRepBandType::DetailData, 30, "Orders", "[IMPORT.CUST_SCRIPT.\"NAME\"]|[Orders.ID]|[Orders.AMOUNT]",
                "OrdersMemo");
        rep.Pages.push_back(std::move(page));
        return rep.SaveToXml();
    };
    int id = 10;
    for (const QString master : {"IMPORT.CUST_SCRIPT", "import.cust"}) {
        storeTemplate(++id, master, templateNaming(master));
        run(id, 1);
        EXPECT_EQ(printed.filter("|"), joinRows(1)) << master.toStdString();
    }
    storeTemplate(++id, "missing", templateNaming("IMPORT.NOSUCH_SCRIPT"));
    try {
        run(id, 1);
        FAIL() << "printed: " << printed.join("\n").toStdString();
    } catch (const report::ERepError& e) {
        EXPECT_EQ(e.message(), "Orders: нет набора данных \"IMPORT.NOSUCH_SCRIPT\", названного в DataSource");
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, PrepareTest, ::testing::Values(HostDb::SQLite, HostDb::PostgreSQL), HostDbName);

// A preparation leaves the components as it found them, whether it comes to
// an end or fails on a detail query that cannot open: the queries it opened
// are closed again (a template saved afterwards keeps them closed), and one
// that was open stays open.
TEST_F(DataSetComponentTest, APreparationLeavesItsComponentsAsItFoundThem) {
    shopConnection(2, "SHOP");
    report::TRepReport rep;
    auto* cust = add<TfrMXDBXQuery>(rep, "Cust");
    auto* orders = add<TfrMXDBXQuery>(rep, "Orders");
    auto* cities = add<TfrMXDBXQuery>(rep, "Cities");
    for (TMxRepDataSet* q : {static_cast<TMxRepDataSet*>(cust), static_cast<TMxRepDataSet*>(orders),
                             static_cast<TMxRepDataSet*>(cities)})
        q->SetProp("Database", "SHOP");
    cust->SetProp("SQL", "select ID, NAME from CUST order by ID");
    orders->SetProp("SQL", "select ID from ORDERS where CUSTID = :ID");
    orders->SetProp("DataSource", "Cust");
    cities->SetProp("SQL", "select distinct CITY from CUST");
    cities->SetProp("Active", true);
    auto page = std::make_unique<report::TRepPage>();
    addBand(*page, report::TRepBandType::MasterData, 0, "DialogForm._Cust", "[Cust.\"NAME\"]", "CustMemo");
    addBand(*page, report::TRepBandType::DetailData, 30, "DialogForm._Orders", "[Orders.\"ID\"]", "OrdersMemo");
    rep.Pages.push_back(std::move(page));
    ASSERT_TRUE(cities->DataSet().active());
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "coming to an end");
        if (fails) {
            orders->SetProp("SQL", "select ID from NOSUCH where CUSTID = :ID");
            EXPECT_THROW(rep.Prepare(), report::ERepError);
        } else {
            EXPECT_EQ(test::MemoTexts(*rep.Prepare()).size(), 10);
        }
        EXPECT_FALSE(cust->DataSet().active());
        EXPECT_FALSE(orders->DataSet().active());
        EXPECT_TRUE(cities->DataSet().active());
        report::TRepReport saved;
        saved.LoadFromXml(rep.SaveToXml());
        EXPECT_FALSE(dynamic_cast<TMxRepDataSet*>(saved.FindDialogObject("Cust"))->DataSet().active());
    }
}

} // namespace

namespace {

// The Oracle layer runs on PostgreSQL: connection 0 of the host fixture is one.
class OracleQueryTest : public ::testing::Test, public DataSetComponentFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUp(HostDb::PostgreSQL));
        CreateShop(database());
    }
    void TearDown() override { tearDown(); }
};

TEST_F(OracleQueryTest, VariablesAndTheMasterVariablesReachTheSession) {
    report::TRepReport rep;
    auto* customers = add<TfrMxDOAQuery>(rep, "Customers");
    customers->SetProp("DatabaseName", "main"); // the connection MAIN, named in another case
    customers->SetProp("SQL", "select ID, NAME from CUST where ID > :MINID order by ID");
    customers->DeclareVariable("MINID", 3).setValue(1);
    customers->SetProp("StringFieldsOnly", true);
    auto* orders = add<TfrMxDOAQuery>(rep, "Orders");
    orders->SetProp("DatabaseName", "MAIN");
    orders->SetProp("SQL", "select ID from ORDERS where CUSTID = :ID order by ID");
    orders->DeclareVariable("ID", 3);
    orders->SetProp("MasterField", "ID");
    orders->SetProp("Master", "Customers");
    QList<report::TRepPropDecl> props;
    orders->DeclareProps(props);
    for (const auto& p : props) {
        if (p.Name == "Master") {
            EXPECT_EQ(p.Values, QStringList({"Customers"})); // other Oracle queries only
        }
    }
    customers->SetProp("Active", true);
    orders->SetProp("Active", true);

    report::TRepReport loaded;
    loaded.LoadFromXml(rep.SaveToXml());
    auto* c = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Customers"));
    auto* o = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Orders"));
    ASSERT_TRUE(c && o);
    ASSERT_TRUE(c->DataSet().active() && o->DataSet().active());
    EXPECT_EQ(c->DataSet().fieldByName("ID").dataType(), dataset::ftString);
    QStringList seen;
    for (c->DataSet().first(); !c->DataSet().eof(); c->DataSet().next())
        seen << c->DataSet().fieldByName("NAME").asString() + ":" + rows(*o).join(",");
    EXPECT_EQ(seen, QStringList({"Борис:10,12,15", "Clara:13", "Denis:"}));
    // A Master that names a dataset of another class is refused.
    auto* table = add<TfrMXDBXTable>(loaded, "T");
    EXPECT_THROW(o->SetProp("Master", table->Name), report::ERepError);
}

} // namespace
