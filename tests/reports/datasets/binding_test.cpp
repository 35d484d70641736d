// Binding by connection name per layer, Active, the frame's properties and
// methods, and the companions' names.
#include "dsfixture.h"

#include "reports/datasets/repdsfinder.h"

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;

namespace {

// Opens: Active opens the dataset. StaysClosed: no error, but nothing opens. Raises: setting
// Active throws ERepError.
enum class Outcome { Opens, StaysClosed, Raises };

} // namespace

// Queries made for the cases: a new name, a connection and a text each.
class BindingTest : public DataSetComponentTest {
public:
    // The new name comes from NewObjectName with prefix "Q", so repeated calls never clash. The
    // connection goes through the component's own ConnectionProperty, which differs by layer.
    template <class T> T* addFor(report::TRepReport& rep, const QString& connection) {
        T* q = add<T>(rep, rep.NewObjectName("Q"));
        q->SetProp(q->ConnectionProperty(), connection);
        q->SetProp("SQL", "select NAME from CUST order by ID");
        return q;
    }
};

TEST_F(BindingTest, EachLayerAcceptsOnlyItsOwnConnectionsByName) {
    shopConnection(2, "SHOPDBX");
    shopConnection(1, "SHOPBDE");
    shopConnection(3, "SHOPADS");
    shopConnection(5, "SHOPADO");
    report::TRepReport rep;
    rep.Designing = true;
    // The probe is a typed null pointer used only to pick the component class. On a raise, the
    // message must start with the component's name and the dataset must stay closed.
    auto run = [&](auto probe, const QString& connection, Outcome outcome, const QString& message = {}) {
        using T = std::remove_pointer_t<decltype(probe)>;
        T* q = addFor<T>(rep, connection);
        try {
            q->SetProp("Active", true);
            EXPECT_EQ(q->DataSet().active(), outcome == Outcome::Opens)
                << q->ClassName().toStdString() << " " << connection.toStdString();
            EXPECT_NE(outcome, Outcome::Raises) << q->ClassName().toStdString() << " " << connection.toStdString();
        } catch (const report::ERepError& e) {
            EXPECT_EQ(outcome, Outcome::Raises) << e.what();
            EXPECT_TRUE(e.message().contains(message)) << e.what();
            EXPECT_TRUE(e.message().startsWith(q->Name)) << e.what();
            EXPECT_FALSE(q->DataSet().active());
        }
        if (outcome == Outcome::Opens) {
            EXPECT_EQ(rows(*q).first(), "Анна");
        }
        // The name stays as given (a BDE component reads its database name).
        if (q->Layer() != TRepDsLayer::Bde) {
            EXPECT_EQ(q->GetProp(q->ConnectionProperty()).toString(), connection);
        }
    };
    run((TfrMXDBXQuery*)nullptr, "SHOPDBX", Outcome::Opens);
    // The lowercase name with a leading space still opens, because the look-up trims and
    // upper-cases it.
    run((TfrMXDBXQuery*)nullptr, " shopdbx", Outcome::Opens); // the look-up trims and upper-cases
    run((TfrMXDBXQuery*)nullptr, "SHOPADO", Outcome::StaysClosed);
    run((TfrMXDBXQuery*)nullptr, "NOSUCH", Outcome::StaysClosed);
    run((TMxfrADOQuery*)nullptr, "SHOPADO", Outcome::Opens);
    run((TMxfrADOQuery*)nullptr, "SHOPDBX", Outcome::StaysClosed);
    run((TfrMXBDEQuery*)nullptr, "SHOPBDE", Outcome::Opens);
    run((TfrMXBDEQuery*)nullptr, "SHOPDBX", Outcome::Raises, "нет базы данных BDE с именем \"SHOPDBX\"");
    run((TfrMXADSQuery*)nullptr, "SHOPADS", Outcome::Opens);
    run((TfrMXADSQuery*)nullptr, "SHOPDBX", Outcome::Raises, "нет соединения Advantage с именем \"SHOPDBX\"");
    // The Oracle query raises whatever name it is given.
    run((TfrMxDOAQuery*)nullptr, "SHOPDBX", Outcome::Raises, "нет сессии Oracle");

    // The inspector offers the layer's names only, sorted, as the table keeps them.
    auto offered = [](TMxRepDataSet& c) {
        QList<report::TRepPropDecl> props;
        c.DeclareProps(props);
        for (const auto& p : props)
            if (p.Name == c.ConnectionProperty())
                return p.Values;
        return QStringList{QStringLiteral("(none)")};
    };
    // A name added later is still offered in sorted order, ADBX before SHOPDBX.
    shopConnection(2, "ADBX");
    TfrMXDBXTable table;
    EXPECT_EQ(offered(table), QStringList({"ADBX", "SHOPDBX"}));
    TMxfrADOTable ado;
    EXPECT_EQ(offered(ado), QStringList({"SHOPADO"}));
    TfrMxDOAQuery oracle;
    EXPECT_EQ(offered(oracle), QStringList());
}

// The component keeps its bound connection after closing. Once that connection is freed, OPEN
// raises instead of using it, while Active looks the name up again.
TEST_F(BindingTest, FreedConnectionRaisesInsteadOfDangling) {
    const int h = shopConnection(2, "SHOPDBX");
    report::TRepReport rep;
    auto* q = addFor<TfrMXDBXQuery>(rep, "SHOPDBX");
    q->SetProp("Active", true);
    q->SetProp("Active", false);
    ASSERT_TRUE(data::FreeConnection(h));
    try {
        q->DoMethod("OPEN", {}, {}, {});
        FAIL() << "opened on a freed connection";
    } catch (const report::ERepError& e) {
        EXPECT_TRUE(e.message().contains("уже освобождено")) << e.what();
    }
    // Active binds by the name again: nothing of that name now, so it stays closed.
    q->SetProp("Active", true);
    EXPECT_FALSE(q->DataSet().active());
    // A new connection of the name is found.
    shopConnection(2, "SHOPDBX");
    q->SetProp("Active", true);
    EXPECT_TRUE(q->DataSet().active());
}

// Renaming to Q1 renames the dataset and its companions, SQ1 and _Q1. The report finds the report
// dataset by either "_Q1" or "DialogForm.Q1", and FindReferencedDataSet refuses the data-source
// name.
TEST_F(BindingTest, FilterMethodsAndExpressionsReachTheDataset) {
    shopConnection(3, "SHOPADS");
    report::TRepReport rep;
    auto* q = addFor<TfrMXADSQuery>(rep, "SHOPADS");
    q->SetProp("Name", "Q1");
    EXPECT_EQ(q->DataSet().name, "Q1");
    EXPECT_EQ(q->DataSourceName(), "SQ1");
    EXPECT_EQ(q->ReportDataSetName(), "_Q1");
    EXPECT_EQ(rep.FindDataSet("_Q1"), q->ReportDataSet());
    EXPECT_EQ(rep.FindDataSet("DialogForm.Q1"), q->ReportDataSet());
    EXPECT_THROW(FindReferencedDataSet(&rep, "SQ1"), report::ERepError); // a data source is no dataset
    EXPECT_EQ(FindReferencedDataSet(&rep, "Q1"), &q->DataSet());

    q->SetProp("SQL", "select NAME, CITY from CUST order by ID");
    q->SetProp("Filter", "CITY = 'Тула'");
    q->SetProp("Active", true);
    EXPECT_EQ(rows(*q), QStringList({"Анна", "Denis"}));
    // A filter of blanks is kept and read back but filters nothing, so all 4 rows count.
    q->SetProp("Filter", "   ");
    EXPECT_EQ(q->GetProp("Filter"), QVariant(QString("   ")));
    EXPECT_FALSE(q->DataSet().filtered());
    EXPECT_EQ(q->GetProp("RecordCount").toInt(), 4);

    // Methods and properties from report expressions.
    EXPECT_EQ(rep.Calc("Q1.FIELDS['NAME']"), QVariant(QString("Анна")));
    rep.Calc("Q1.Last()");
    EXPECT_EQ(rep.Calc("Q1.FIELDS['NAME']"), QVariant(QString("Denis")));
    rep.Calc("Q1.Prior()");
    EXPECT_EQ(rep.Calc("Q1.FIELDS['CITY']"), QVariant(QString("Omsk")));
    EXPECT_EQ(rep.Calc("Q1.EOF"), QVariant(false));
    try {
        rep.Calc("Q1.FIELDS['NOPE']");
        FAIL();
    } catch (const report::ERepError& e) {
        EXPECT_TRUE(e.message().contains("Field 'NOPE' not found")) << e.what();
    }
    // The SQL list is edited in place from expressions. An index past the end raises, and changing
    // the text closes the query until Open runs it again.
    rep.Calc("Q1.SQL.Clear()");
    rep.Calc("Q1.SQL.Add('select ID from ' + 'CUST')");
    EXPECT_EQ(rep.Calc("Q1.SQL.Count"), QVariant(1));
    EXPECT_EQ(rep.Calc("Q1.SQL[0]"), QVariant(QString("select ID from CUST")));
    EXPECT_EQ(rep.Calc("Q1.SQL.IndexOf('select ID from CUST')"), QVariant(qint64(0)));
    EXPECT_THROW(rep.Calc("Q1.SQL[3]"), report::ERepError);
    EXPECT_FALSE(q->DataSet().active()); // a new text closes the query
    rep.Calc("Q1.Open()");
    EXPECT_EQ(rows(*q), QStringList({"1", "2", "3", "4"}));

    // dbExpress components have no Filter: the name is ignored and reads Null.
    auto* d = addFor<TfrMXDBXQuery>(rep, "SHOPDBX");
    d->SetProp("Filter", "ID = 1");
    EXPECT_TRUE(d->GetProp("Filter").isNull());
    EXPECT_TRUE(d->DataSet().filter().isEmpty());
}

// A table's choice lists depend on its connection. TableName stays empty until the connection is
// named, IndexName until a table is named, and MasterSource lists every other dataset in the
// report.
TEST_F(BindingTest, TablesListTablesAndIndexesOfTheirConnection) {
    shopConnection(5, "SHOPADO");
    shopConnection(3, "SHOPADS");
    report::TRepReport rep;
    auto declared = [](TMxRepDataSet& c, const QString& name) {
        QList<report::TRepPropDecl> props;
        c.DeclareProps(props);
        for (const auto& p : props)
            if (p.Name == name)
                return p;
        return report::TRepPropDecl{};
    };
    auto* ado = add<TMxfrADOTable>(rep, "T1");
    EXPECT_TRUE(declared(*ado, "TableName").Values.isEmpty()); // nothing until Database names an ADO connection
    ado->SetProp("Database", "SHOPADO");
    EXPECT_EQ(declared(*ado, "TableName").Values, QStringList({"CUST", "ORDERS"}));

    auto* ads = add<TfrMXADSTable>(rep, "T2");
    ads->SetProp("DatabaseName", "SHOPADS");
    // The symbolic type name is stored as its code, 2. Either type value lists the same two
    // tables.
    ads->SetProp("TableType", "ttAdsADT"); // the file-type mask has nothing to select on SQLite
    EXPECT_EQ(ads->GetProp("TableType"), QVariant(2));
    EXPECT_EQ(declared(*ads, "TableName").Values, QStringList({"CUST", "ORDERS"}));
    ads->SetProp("TableType", 0);
    EXPECT_EQ(declared(*ads, "TableName").Values, QStringList({"CUST", "ORDERS"}));
    const report::TRepPropDecl type = declared(*ads, "TableType");
    EXPECT_EQ(type.Values, QStringList({"ttAdsCDX", "ttAdsNTX", "ttAdsADT"}));
    EXPECT_EQ(type.Codes, QVariantList({0, 1, 2}));
    EXPECT_TRUE(declared(*ads, "IndexName").Values.isEmpty()); // no table name yet
    ads->SetProp("TableName", "ORDERS");
    EXPECT_EQ(declared(*ads, "IndexName").Values, QStringList({"ORDERS_CUST"}));
    ads->SetProp("IndexName", "ORDERS_CUST");
    ads->SetProp("Active", true);
    // With the index set, rows come ordered by CUSTID. Naming an index that does not exist raises.
    EXPECT_EQ(rows(*ads, "CUSTID"), QStringList({"1", "1", "2", "2", "2", "3"}));
    EXPECT_THROW(ads->SetProp("IndexName", "NOSUCH"), report::ERepError);
    EXPECT_EQ(declared(*ads, "MasterSource").Values, QStringList({"T1"})); // every dataset but its own
}
