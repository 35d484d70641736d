// Query parameters from report expressions and from the master dataset,
// EXECSQL, and the editing steps around the designer's forms.
#include "dsfixture.h"

#include "platform/report/repfunctions.h"
#include "support/reporttexts.h"
#include "../scriptededitors.h"

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;

namespace {

// Report functions a template uses to act on its components while it is
// prepared, as expressions of band objects do.
report::TRepReport* g_report = nullptr;

// Answers the report function ACTIVATE while a template is prepared. It reaches the report through
// g_report, which ParamsTest sets in SetUp and clears in TearDown.
class TComponentFunctions : public report::TRepFunctionLibrary {
public:
    // ACTIVATE is the only name in List, so DoFunction ignores the function index it is given.
    TComponentFunctions() { List << "ACTIVATE"; }
    // ACTIVATE('Q'): sets Active of Q; answers the current object's name
    // afterwards, and the error when there was one.
    void DoFunction(int, const QString& p1, const QString&, const QString&, QVariant& val) override {
        // p1 is expression text, so Calc turns "'D'" into D before the dialog object is looked up
        // by that name.
        report::TRepNonVisualObject* o = g_report->FindDialogObject(Calc(p1).toString());
        QString error;
        // Catching ERepError lets the expression return the message, so a test can read the
        // failure in the printed memo while the preparation runs to its end.
        try {
            o->SetProp("Active", true);
        } catch (const report::ERepError& e) {
            error = QStringLiteral("|") + e.message();
        }
        // CurrentObject is read after activation, so the answer shows whether opening the query
        // left the engine's current object as it found it. It is "Probe" when called from the
        // title memo, and "none" when no object is current.
        const report::TRepView* current = g_report->RunInfo().CurrentObject;
        val = (current ? current->Name : QStringLiteral("none")) + error;
    }
};

// Each test gets a report rep and two connections on the same SQLite shop file: SHOPDBX on layer 2
// and SHOPADS on layer 3. A change made through one connection is therefore read back through the
// other.
class ParamsTest : public DataSetComponentTest {
protected:
    void SetUp() override {
        DataSetComponentTest::SetUp();
        shopConnection(2, "SHOPDBX");
        shopConnection(3, "SHOPADS");
        report::RegisterFunctionLibrary<TComponentFunctions>();
        g_report = &rep;
    }
    void TearDown() override {
        // The global is cleared and the components are removed before the host and its connections
        // are torn down.
        g_report = nullptr;
        rep.Clear();
        DataSetComponentTest::TearDown();
    }

    // A page whose title band shows the text and whose master band walks the dataset.
    void addPage(const QString& titleText, const QString& dataSet = {}, const QString& dataText = {}) {
        // The title band (top 0, height 20) holds the memo "Probe", which ACTIVATE reports as the
        // current object. The master band starts at 40, below it.
        auto page = std::make_unique<report::TRepPage>();
        addBand(*page, report::TRepBandType::ReportTitle, 0, {}, titleText, "Probe");
        if (!dataSet.isEmpty())
            addBand(*page, report::TRepBandType::MasterData, 40, dataSet, dataText, "Row");
        rep.Pages.push_back(std::move(page));
    }
    static QStringList texts(const report::TRepPreparedReport& pages) { return test::MemoTexts(pages); }

    // ORDERS of the master's customer, from a date and above an id.
    TfrMXDBXQuery* ordersQuery(const QString& master) {
        // Parameters are numbered in order of appearance: 0 is :ID, 1 is :FROMDATE, 2 is :MINID.
        // :ID is left unbound so it takes the master's ID field. The other two are typed and bound
        // to expressions, one bracketed and one bare.
        auto* d = add<TfrMXDBXQuery>(rep, "D");
        d->SetProp("Database", "SHOPDBX");
        d->SetProp("SQL", "select ID, ODATE from ORDERS where CUSTID = :ID and ODATE >= :FROMDATE and ID > :MINID "
                          "order by ID");
        d->SetProp("DataSource", master);
        // The parameter list exists only once SQL has been set, so types are assigned afterwards.
        d->DataSet().params().at(1).setDataType(dataset::ftDate);
        d->DataSet().params().at(2).setDataType(dataset::ftInteger);
        for (int i : {1, 2})
            d->QuerySql()->SetParamBound(i, true);
        d->QuerySql()->SetParamExpression(1, "[STARTDATE]");
        d->QuerySql()->SetParamExpression(2, "MINID");
        return d;
    }

    report::TRepReport rep;
};

// Outside a preparation, bound parameters get typed placeholders: the date 2000-01-01 and the
// integer 0. With the master on customer 2, orders 10, 12 and 15 pass. In the preparation,
// FROMDATE 2024-02-01 drops order 10 and MINID 11 keeps 12 and 15.
TEST_F(ParamsTest, DesignerGivesPlaceholdersAndThePreparationTypedValues) {
    auto* m = add<TfrMXDBXQuery>(rep, "M");
    m->SetProp("Database", "SHOPDBX");
    m->SetProp("SQL", "select ID from CUST where ID = 2");
    auto* d = ordersQuery("M");
    m->SetProp("Active", true);
    d->SetProp("Active", true);
    const dataset::TParams& ps = d->DataSet().params();
    EXPECT_EQ(ps.at(0).value(), QVariant(2)); // from the master
    EXPECT_EQ(ps.at(1).value(), QVariant(QDate(2000, 1, 1)));
    EXPECT_EQ(ps.at(2).value(), QVariant(0));
    EXPECT_EQ(rows(*d), QStringList({"10", "12", "15"}));

    rep.Variables.Set("STARTDATE", QDate(2024, 2, 1));
    // The expression is a quoted literal, so it yields the text 11, which the integer parameter
    // turns into 11.
    rep.Variables.Set("MINID", "'11'"); // a text, converted to the integer parameter
    addPage("title", "D", "[D.ID]");
    const auto pages = rep.Prepare();
    EXPECT_EQ(texts(*pages), QStringList({"title", "12", "15"}));
    EXPECT_EQ(ps.at(1).value(), QVariant(QDate(2024, 2, 1)));
    EXPECT_EQ(ps.at(2).value(), QVariant(11));
}

// D has no master. ACTIVATE in the title opens D during preparation, the MINID expression fails,
// and the message names the component, the parameter and the expression. The "Probe" prefix shows
// the current object was restored.
TEST_F(ParamsTest, EvaluationErrorsNameComponentAndExpressionAndLeaveTheRunState) {
    auto* d = ordersQuery({});
    d->QuerySql()->SetParamExpression(2, "[NOSUCHVAR] + 1");
    rep.Variables.Set("STARTDATE", QDate(2024, 1, 1));
    addPage("[ACTIVATE('D')]");
    const auto pages = rep.Prepare();
    const QString shown = texts(*pages).first();
    // The title memo is the engine's current object again after the failure.
    EXPECT_TRUE(shown.startsWith("Probe|D: параметр MINID, выражение \"[NOSUCHVAR] + 1\": ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("NOSUCHVAR")) << shown.toStdString();
    EXPECT_EQ(d->Memo, QStringList({"[NOSUCHVAR] + 1"}));

    // The same evaluation succeeding leaves the run state as well.
    d->QuerySql()->SetParamExpression(2, "0");
    // With a valid expression no error text follows the object name.
    EXPECT_EQ(texts(*rep.Prepare()).first(), "Probe");
}

// The connection name is misspelt on purpose.
TEST_F(ParamsTest, ActiveSetWhilePreparingRaisesForAMissingConnection) {
    auto* q = add<TfrMXDBXQuery>(rep, "Q");
    q->SetProp("Database", "SHOPDBXX");
    q->SetProp("SQL", "select ID from CUST");
    // In the designer nothing is said.
    q->SetProp("Active", true);
    EXPECT_FALSE(q->DataSet().active());
    // Active is reset so that the preparation starts with Q closed and ACTIVATE really opens it.
    q->SetProp("Active", false);
    addPage("[ACTIVATE('Q')]");
    EXPECT_EQ(texts(*rep.Prepare()).first(), "Probe|Q: нет соединения dbExpress с именем \"SHOPDBXX\"");
}

TEST_F(ParamsTest, OpenErrorsIgnoredWhileLoadingStopThePreparation) {
    // The handle from FindConnectionByName indexes md->Connections, so the table is created in the
    // very database the component queries.
    QSqlDatabase db = md->Connections[data::FindConnectionByName("SHOPDBX")].Connection->database();
    QSqlQuery(db).exec("create table GONE (ID integer)");
    auto* q = add<TfrMXDBXQuery>(rep, "Q");
    q->SetProp("Database", "SHOPDBX");
    q->SetProp("SQL", "select ID from GONE");
    q->SetProp("Active", true);
    // The template is saved while Q is open, and GONE is dropped only after saving. Loading then
    // meets an open that fails.
    const QByteArray stored = rep.SaveToXml(); // stored open
    QSqlQuery(db).exec("drop table GONE");
    report::TRepReport loaded;
    loaded.LoadFromXml(stored); // the failing open is not an error while loading
    EXPECT_FALSE(loaded.FindDialogObject("Q")->GetProp("Active").toBool());
    // An empty page is added, so the failure can only come from reopening Q; it is reported with
    // the component and connection names.
    loaded.Pages.push_back(std::make_unique<report::TRepPage>());
    try {
        loaded.Prepare();
        FAIL() << "prepared";
    } catch (const report::ERepError& e) {
        EXPECT_TRUE(e.message().startsWith("Q (соединение dbExpress \"SHOPDBX\"): ")) << e.what();
        EXPECT_TRUE(e.message().contains("GONE")) << e.what();
    }
}

TEST_F(ParamsTest, ExecSqlEvaluatesParametersButNotOnAdvantage) {
    // The null pointer serves only to deduce the component class. ConnectionProperty gives each
    // class's own name for its connection property.
    auto make = [&](auto* probe, const QString& connection, const QString& name) {
        using T = std::remove_pointer_t<decltype(probe)>;
        T* q = add<T>(rep, name);
        q->SetProp(q->ConnectionProperty(), connection);
        q->SetProp("SQL", "update CUST set CITY = :CITY where ID = :ID");
        q->DataSet().params().at(0).setDataType(dataset::ftString);
        q->QuerySql()->SetParamBound(0, true);
        q->QuerySql()->SetParamExpression(0, "'Казань'");
        // A stale value: the Advantage query sends it unevaluated. The dbExpress query instead
        // evaluates the expression to its string placeholder outside a preparation. So customer 1
        // gets CITY "0" and customer 2 gets "Омск", as checked below.
        q->DataSet().params().at(0).setValue("Омск"); // what the parameter last received
        q->DataSet().params().at(1).setValue(name == "Dbx" ? 1 : 2);
        return q;
    };
    auto* dbx = make((TfrMXDBXQuery*)nullptr, "SHOPDBX", "Dbx");
    auto* ads = make((TfrMXADSQuery*)nullptr, "SHOPADS", "Ads");
    dbx->DoMethod("EXECSQL", {}, {}, {});
    ads->DoMethod("EXECSQL", {}, {}, {});
    auto* check = add<TfrMXDBXQuery>(rep, "C");
    check->SetProp("Database", "SHOPDBX");
    check->SetProp("SQL", "select CITY from CUST where ID <= 2 order by ID");
    check->SetProp("Active", true);
    // Outside a preparation the dbExpress query evaluates to the placeholder.
    EXPECT_EQ(rows(*check), QStringList({"0", "Омск"}));
}

TEST_F(ParamsTest, EditorsChangeNothingOnCancel) {
    auto* q = add<TfrMXDBXQuery>(rep, "Q");
    q->SetProp("Database", "SHOPDBX");
    q->SetProp("SQL", "select NAME from CUST where ID = :ID");
    q->DataSet().params().at(0).setDataType(dataset::ftInteger);
    q->QuerySql()->SetParamBound(0, true);
    q->QuerySql()->SetParamExpression(0, "1");
    int modified = 0;
    // Counts change notifications, to show that only an accepted edit marks the report modified.
    rep.OnModified = [&] { ++modified; };

    TScriptedEditors editors;
    bool answer = false;
    QString caption;
    QList<report::TRepParamInfo> shown;
    QStringList types;
    editors.Params = [&](const QString& text, report::TRepReport* r, QList<report::TRepParamInfo>& params,
                         const QStringList& typeNames) {
        EXPECT_EQ(r, &rep);
        caption = text;
        shown = params;
        types = typeNames;
        // The list is edited before the answer is returned, so a cancelled dialog proves these
        // edits are thrown away.
        params[0].TypeIndex = 8; // String
        params[0].Bound = false;
        params[0].Expression.clear();
        return answer;
    };
    // EditProperty returns true even when cancelled, because the property has an editor.
    EXPECT_TRUE(q->EditProperty("Params"));
    EXPECT_EQ(caption, "Q параметры");
    ASSERT_EQ(shown.size(), 1);
    // The fields are name, type index, bound and expression; index 5 of the 11 type names is
    // Integer and index 8 is String.
    EXPECT_EQ(shown[0], (report::TRepParamInfo{"ID", 5, true, "1"}));
    EXPECT_EQ(types.size(), 11);
    EXPECT_EQ(types.at(5), "Integer");
    EXPECT_EQ(q->DataSet().params().at(0).dataType(), dataset::ftInteger);
    EXPECT_TRUE(q->QuerySql()->ParamBound(0));
    EXPECT_EQ(q->QuerySql()->ParamExpression(0), "1");
    EXPECT_EQ(modified, 0);
    answer = true;
    q->EditProperty("Params");
    EXPECT_FALSE(q->QuerySql()->ParamBound(0));
    EXPECT_EQ(q->DataSet().params().at(0).dataType(), dataset::ftString);
    EXPECT_EQ(modified, 1);

    editors.Sql = [](const QString& caption, QStringList& lines) {
        EXPECT_EQ(caption, "Q");
        lines = QStringList{"select 1"};
        return true;
    };
    // With Restrictions 8, the SQL editor's result is ignored. The SQL text reads back with a
    // trailing newline after each line.
    q->Restrictions = 8; // may not be modified
    q->EditProperty("SQL");
    EXPECT_EQ(q->GetProp("SQL"), QVariant(QString("select NAME from CUST where ID = :ID\n")));
    q->Restrictions = 0;
    q->EditProperty("SQL");
    EXPECT_EQ(q->GetProp("SQL"), QVariant(QString("select 1\n")));

    // The field editor works on the closed dataset, which opens again
    // afterwards; it offers the fields of the query and keeps those chosen.
    q->SetProp("Active", true);
    // DesignerEdit runs the field editor. The query "select 1" offers a single field named "1",
    // and copying every offered field leaves one persistent field.
    bool sawClosed = false, lookups = true;
    QStringList available;
    editors.Fields = [&](const QString&, TScriptedEditors::TFields& fields, const TScriptedEditors::TFields& offered,
                         const QStringList&, bool readOnly, bool lookupFields) {
        EXPECT_FALSE(readOnly);
        sawClosed = !q->DataSet().active();
        lookups = lookupFields;
        for (const auto& f : offered)
            available << f.Name;
        fields = offered;
        return true;
    };
    q->DesignerEdit();
    EXPECT_TRUE(sawClosed);
    EXPECT_FALSE(lookups); // dbExpress components offer no lookup fields
    EXPECT_EQ(available, QStringList{"1"});
    EXPECT_EQ(q->DataSet().persistentFields().count(), 1);
    EXPECT_TRUE(q->DataSet().active());
    // A query has no MasterFields property to edit, so the call returns false.
    EXPECT_FALSE(q->EditProperty("MasterFields")); // a query has none
}

} // namespace
