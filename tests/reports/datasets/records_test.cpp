// The components' records in stored templates: round trips of all nine
// classes, hand-built records of older versions, and what may not be saved.
#include "dsfixture.h"

#include "data/messagebox.h"
#include "script/engine/rtl_datetime.h"

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;
using dataset::TFieldDef;
using dataset::TFieldKind;

namespace {

// Each test starts with the four shop connections registered under the names that the components
// and hand-built records refer to. The connections are registered in SetUp, so loading a template
// can find them.
class RecordsTest : public DataSetComponentTest {
protected:
    void SetUp() override {
        DataSetComponentTest::SetUp();
        shopConnection(2, "SHOPDBX");
        shopConnection(1, "SHOPBDE");
        shopConnection(3, "SHOPADS");
        shopConnection(5, "SHOPADO");
    }

    // Appends a persistent field to the component's dataset. A size of 0 is passed for types that
    // take no length.
    static void addField(TMxRepDataSet& c, const QString& name, dataset::TFieldDataType type, int size = 0) {
        c.DataSet().persistentFields().add(name, type, size);
    }
    // Index i must already exist in the parameter list that the SQL produced. The parameter gets
    // its type, is marked bound, and takes the report expression that supplies its value.
    static void bindParam(TMxRepDataSet& c, int i, dataset::TFieldDataType type, const QString& expression) {
        c.DataSet().params().at(i).setDataType(type);
        c.QuerySql()->SetParamBound(i, true);
        c.QuerySql()->SetParamExpression(i, expression);
    }

    // A report whose only object is a record of the class as given.
    static QByteArray templateWith(const QString& className, const QString& version, const QByteArray& record) {
        report::TRepReport rep;
        // The unknown object only carries the raw record bytes and the class name. Once saved as
        // XML and loaded again, those bytes are read by the class that the name selects, in the
        // layout of the stated version.
        auto object = std::make_unique<report::TRepUnknownObject>(className);
        report::TRepRecordReader reader(record);
        object->LoadRecord(reader);
        object->Name = "Old";
        // The version must have the form major.minor, so "2.1" gives major 2 and minor 1. A text
        // without a dot has no second part to read.
        const QStringList v = version.split('.');
        object->VersionMajor = quint8(v[0].toInt());
        object->VersionMinor = quint8(v[1].toInt());
        rep.AddDialogObject(std::move(object));
        return rep.SaveToXml();
    }
};

// Every class with fields, parameters, variables and references filled in;
// the first table's lookup field names a dataset that comes later.
TEST_F(RecordsTest, AllNineClassesRoundTripByteForByte) {
    report::TRepReport rep;
    // The variable that the DbxQuery's bound parameter expression names.
    rep.Variables.Set("STARTDATE", QDate(2024, 2, 1));

    auto* dbxTable = add<TfrMXDBXTable>(rep, "DbxTable");
    dbxTable->SetProp("Database", "SHOPDBX");
    dbxTable->SetProp("TableName", "ORDERS");
    dbxTable->SetProp("IndexFieldNames", "CUSTID;ID");
    addField(*dbxTable, "ID", dataset::ftInteger);
    addField(*dbxTable, "CUSTID", dataset::ftInteger);
    // This is the third field, a lookup: the table's CUSTID is matched against ID in the lookup
    // dataset, and NAME is shown.
    TFieldDef& lookup = dbxTable->DataSet().persistentFields().add("CUSTNAME", dataset::ftString, 30, false,
                                                                   TFieldKind::fkLookup);
    lookup.keyFields = "CUSTID";
    lookup.lookupKeyFields = "ID";
    lookup.lookupResultField = "NAME";

    auto* dbxQuery = add<TfrMXDBXQuery>(rep, "DbxQuery");
    dbxQuery->SetProp("Database", "SHOPDBX");
    dbxQuery->SetProp("SQL", "select * from ORDERS\nwhere CUSTID = :CUSTID and ODATE >= :FROMDATE");
    dbxQuery->SetProp("DataSource", "IMPORT.NOSUCHSQL"); // not there now: the name is kept
    // Only parameter 1 (FROMDATE) is bound. Parameter 0 stays unbound, and the checks after
    // loading expect exactly that.
    bindParam(*dbxQuery, 1, dataset::ftDate, "[STARTDATE]");

    auto* bdeTable = add<TfrMXBDETable>(rep, "BdeTable");
    bdeTable->SetProp("DatabaseName", "SHOPBDE");
    bdeTable->SetProp("TableName", "CUST");
    bdeTable->SetProp("Filter", "CITY = 'Тула'");
    addField(*bdeTable, "ID", dataset::ftInteger);
    addField(*bdeTable, "NAME", dataset::ftString, 30);

    auto* bdeQuery = add<TfrMXBDEQuery>(rep, "BdeQuery");
    bdeQuery->SetProp("DatabaseName", "SHOPBDE");
    bdeQuery->SetProp("SQL", "select NAME from CUST where ID = :ID");
    bindParam(*bdeQuery, 0, dataset::ftUnknown, "1 + 1"); // a type never chosen: index 11

    auto* ora = add<TfrMxDOAQuery>(rep, "OraQuery");
    ora->SetProp("DatabaseName", "ORA");
    ora->SetProp("SQL", "select * from CUST where ID = :ID and AMOUNT > :AMOUNT");
    ora->SetProp("MasterField", "ID");
    ora->SetProp("StringFieldsOnly", true);
    // Five variables of different type codes. The last one is given no value, so after loading it
    // must read back as null.
    ora->DeclareVariable("ID", 3).setValue(5);
    ora->DeclareVariable("AMOUNT", 4).setValue(3.25);
    ora->DeclareVariable("D", 12).setValue(QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    ora->DeclareVariable("S", 5).setValue("текст");
    ora->DeclareVariable("C", 112);

    auto* adsTable = add<TfrMXADSTable>(rep, "AdsTable");
    adsTable->SetProp("DatabaseName", "SHOPADS");
    adsTable->SetProp("TableName", "ORDERS");
    adsTable->SetProp("IndexName", "ORDERS_CUST");
    adsTable->SetProp("MasterFields", "ID"); // not writable: no effect
    adsTable->SetProp("MasterSource", "BdeTable");
    adsTable->SetProp("Scoped", true);
    adsTable->SetProp("Sequenced", true);
    adsTable->SetProp("ScopeBegin", "1");
    adsTable->SetProp("ScopeEnd", "2");
    // Set by its name. After loading, the same setting reads back as the code 2.
    adsTable->SetProp("TableType", "ttAdsADT");
    addField(*adsTable, "AMOUNT", dataset::ftFloat);

    auto* adsQuery = add<TfrMXADSQuery>(rep, "AdsQuery");
    adsQuery->SetProp("DatabaseName", "SHOPADS");
    adsQuery->SetProp("SQL", "select * from ORDERS where AMOUNT > :MINAMOUNT");
    adsQuery->SetProp("SourceTableType", 1);
    bindParam(*adsQuery, 0, dataset::ftFloat, "2.5");

    auto* adoTable = add<TMxfrADOTable>(rep, "AdoTable");
    adoTable->SetProp("Database", "SHOPADO");
    adoTable->SetProp("TableName", "CUST");
    adoTable->SetProp("EnableBCD", true);
    // Opened before the save, so saving has to leave it open again.
    adoTable->SetProp("Active", true);

    auto* adoQuery = add<TMxfrADOQuery>(rep, "AdoQuery");
    adoQuery->SetProp("Database", "SHOPADO");
    adoQuery->SetProp("SQL", "select * from ORDERS where CUSTID = :ID");
    adoQuery->SetProp("DataSource", "AdoTable");
    addField(*adoQuery, "ID", dataset::ftInteger);
    addField(*adoQuery, "AMOUNT", dataset::ftFloat);

    // The lookup dataset is set after AdoTable exists. Because DbxTable comes earlier in the
    // report, loading can only resolve this link once every object has been read.
    dbxTable->DataSet().setLookupDataSet("CUSTNAME", &adoTable->DataSet());

    // Save, load and save again. The two texts must be equal, so nothing is lost, reordered or
    // added by a round trip.
    const QByteArray first = rep.SaveToXml();
    EXPECT_TRUE(adoTable->DataSet().active()); // saving closed and opened it again
    report::TRepReport loaded;
    loaded.LoadFromXml(first);
    const QByteArray second = loaded.SaveToXml();
    EXPECT_EQ(QString::fromUtf8(second), QString::fromUtf8(first));

    // What the loaded objects hold.
    auto* table = dynamic_cast<TfrMXDBXTable*>(loaded.FindDialogObject("DbxTable"));
    auto* cust = dynamic_cast<TMxfrADOTable*>(loaded.FindDialogObject("AdoTable"));
    ASSERT_TRUE(table && cust);
    EXPECT_TRUE(cust->DataSet().active()); // stored open, opened again on load
    EXPECT_EQ(table->DataSet().persistentFields().at(2).lookupDataSet, &cust->DataSet()); // resolved after loading
    table->SetProp("Active", true);
    // With IndexFieldNames "CUSTID;ID", the six orders come in customer order, and each one shows
    // the name found through the lookup.
    EXPECT_EQ(rows(*table, "CUSTNAME"), QStringList({"Анна", "Анна", "Борис", "Борис", "Борис", "Clara"}));
    EXPECT_EQ(table->DataSet().fieldNames(), QStringList({"ID", "CUSTID", "CUSTNAME"}));

    auto* query = dynamic_cast<TfrMXDBXQuery*>(loaded.FindDialogObject("DbxQuery"));
    ASSERT_TRUE(query);
    EXPECT_FALSE(query->QuerySql()->ParamBound(0));
    EXPECT_TRUE(query->QuerySql()->ParamBound(1));
    EXPECT_EQ(query->QuerySql()->ParamExpression(1), "[STARTDATE]");
    EXPECT_EQ(query->DataSet().params().at(1).dataType(), dataset::ftDate);
    EXPECT_EQ(query->GetProp("DataSource"), QVariant(QString("IMPORT.NOSUCHSQL")));
    // The newline in the SQL makes two lines, and both must survive.
    EXPECT_EQ(query->GetProp("SQL.Count"), QVariant(2));

    auto* oracle = dynamic_cast<TfrMxDOAQuery*>(loaded.FindDialogObject("OraQuery"));
    ASSERT_TRUE(oracle);
    const dataset::TParams& vars = oracle->DataSet().params();
    ASSERT_EQ(vars.count(), 5);
    EXPECT_EQ(vars.at(1).value(), QVariant(3.25));
    EXPECT_EQ(vars.at(2).value(), QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))));
    EXPECT_EQ(vars.at(3).value(), QVariant(QString("текст")));
    EXPECT_TRUE(vars.at(4).isNull()); // a CLOB is declared again without a value
    // The type code of a variable without a value is kept as well.
    EXPECT_EQ(oracle->OracleVariableType("C"), 112);

    auto* ads = dynamic_cast<TfrMXADSTable*>(loaded.FindDialogObject("AdsTable"));
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->GetProp("TableType"), QVariant(2));
    EXPECT_EQ(ads->GetProp("ScopeEnd"), QVariant(QString("2")));
    // Each class writes its own minor version: 1 for the ADS table, 2 for the ADO table and 0 for
    // the dbExpress table.
    EXPECT_EQ(ads->VersionMinor, 1);
    EXPECT_EQ(cust->VersionMinor, 2);
    EXPECT_EQ(table->VersionMinor, 0);
}

TEST_F(RecordsTest, AdoRecordLayoutAndTheOlderFormWithoutEnableBCD) {
    report::TRepReport rep;
    auto* t = add<TMxfrADOTable>(rep, "T");
    t->SetProp("Database", "SHOPADO");
    t->SetProp("TableName", "CUST");
    t->SetProp("Filter", "ID > 1");
    t->SetProp("EnableBCD", true);
    addField(*t, "ID", dataset::ftInteger);
    report::TRepRecordWriter written;
    // Writing the current layout also stamps the object with minor version 2.
    t->SaveRecord(written);
    EXPECT_EQ(t->VersionMinor, 2);

    // Builds the record by hand in the order the class writes it. With withBCD false it is the
    // minor-1 form, in which the EnableBCD flag is absent.
    auto record = [](bool withBCD) {
        report::TRepRecordWriter w;
        w.WriteString("SHOPADO");
        w.WriteString("ID > 1");
        w.WriteString(""); // index name
        w.WriteString(""); // master fields
        w.WriteString(""); // master name
        w.WriteString("CUST");
        w.WriteBool(false); // open
        if (withBCD)
            w.WriteBool(true);
        // Field count, then for each field its type byte, name, a flag and a word.
        w.WriteWord(1);
        w.WriteByte(dataset::ftInteger);
        w.WriteString("ID");
        w.WriteBool(false);
        w.WriteWord(0);
        return w.Data();
    };
    // Compared as hex so that a mismatch shows which bytes differ.
    EXPECT_EQ(written.Data().toHex(), record(true).toHex());

    // Minor version 1: the fields list follows the open flag directly.
    report::TRepReport old;
    // Version "2.1" tells the reader not to expect the EnableBCD flag, so the field list is read
    // right after the open flag.
    old.LoadFromXml(templateWith("TMxfrADOTable", "2.1", record(false)));
    auto* o = dynamic_cast<TMxfrADOTable*>(old.FindDialogObject("Old"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetProp("EnableBCD"), QVariant(false));
    EXPECT_EQ(o->GetProp("TableName"), QVariant(QString("CUST")));
    ASSERT_EQ(o->DataSet().persistentFields().count(), 1);
    EXPECT_EQ(o->DataSet().persistentFields().at(0).name, "ID");
    o->SetProp("Active", true);
    // The stored filter "ID > 1" still applies, which leaves rows 2, 3 and 4.
    EXPECT_EQ(rows(*o), QStringList({"2", "3", "4"}));
}

TEST_F(RecordsTest, BdeReadsOlderFieldListsByObjectVersion) {
    // Two field entries. In the newer form each entry is a raw type code, a name, a flag and a
    // word. With oldEntries set, the 1.0 form is written instead: a kind byte before each name,
    // and a lookup entry with its extra size and field names.
    auto record = [](int fieldType, bool oldEntries) {
        report::TRepRecordWriter w;
        w.WriteString("SHOPBDE");
        w.WriteString(""); // filter
        w.WriteString(""); // index name
        w.WriteString(""); // master fields
        w.WriteString(""); // master name
        w.WriteString("CUST");
        w.WriteBool(false);
        w.WriteWord(2);
        if (oldEntries) {
            w.WriteByte(0);
            w.WriteString("ID");
            w.WriteByte(1); // a lookup entry of the old form
            w.WriteString("NAME");
            w.WriteByte(1);
            w.WriteWord(20);
            for (const char* s : {"CUSTID", "LOOKUPS", "ID", "NAME"})
                w.WriteString(s);
        } else {
            for (const char* name : {"ID", "NAME"}) {
                w.WriteByte(quint8(fieldType));
                w.WriteString(name);
                w.WriteBool(false);
                w.WriteWord(0);
            }
        }
        return w.Data();
    };
    struct Case {
        const char* version;
        int storedType;
        bool oldEntries;
        int fields;
        dataset::TFieldDataType type;
    };
    const Case cases[] = {
        {"2.1", 9, false, 2, dataset::ftDate}, // the members' own version: types as stored
        {"2.0", 9, false, 2, dataset::ftBlob}, // old code 9
        {"1.1", 0, false, 2, dataset::ftString}, // old code 0
        {"1.0", 0, true, 0, dataset::ftUnknown}, // read and dropped
    };
    for (const Case& c : cases) {
        report::TRepReport rep;
        rep.LoadFromXml(templateWith("TfrMXBDETable", c.version, record(c.storedType, c.oldEntries)));
        auto* t = dynamic_cast<TfrMXBDETable*>(rep.FindDialogObject("Old"));
        ASSERT_TRUE(t) << c.version;
        // The 1.0 entries are read past and then dropped, so no fields remain. In the other forms
        // both fields arrive, with the type the version maps to.
        ASSERT_EQ(t->DataSet().persistentFields().count(), c.fields) << c.version;
        if (c.fields) {
            EXPECT_EQ(t->DataSet().persistentFields().at(0).dataType, c.type) << c.version;
        }
        EXPECT_EQ(t->GetProp("TableName"), QVariant(QString("CUST"))) << c.version;
    }
}

TEST_F(RecordsTest, BrokenRecordsAreRefusedWithTheObjectNamed) {
    // A parameter list with more entries than the SQL has parameters.
    report::TRepRecordWriter w;
    w.WriteString("SHOPDBX");
    w.WriteString("");
    w.WriteLines({"select * from CUST where ID = :ID"});
    w.WriteBool(false);
    w.WriteWord(0);
    w.WriteWord(2);
    for (int i = 0; i < 2; ++i) {
        w.WriteWord(5);
        w.WriteWord(1);
        w.WriteString("1");
    }
    report::TRepReport rep;
    try {
        rep.LoadFromXml(templateWith("TfrMXDBXQuery", "2.0", w.Data()));
        FAIL() << "loaded";
    } catch (const report::ERepFormatError& e) {
        // The error names the object being read, "Old", besides stating that parameter index 1 is
        // out of range.
        EXPECT_TRUE(e.message().contains("Old")) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("Индекс параметра 1 вне допустимых границ"))) << e.what();
    }
    // A refused record leaves the report without the object rather than half-loaded.
    EXPECT_TRUE(rep.DialogObjects().empty());
    // A record that ends early.
    EXPECT_THROW(rep.LoadFromXml(templateWith("TfrMXDBXQuery", "2.0", w.Data().left(12))), report::ERepFormatError);
}

TEST_F(RecordsTest, OracleVariablesAreStoredAsCanonicalTextsAndOldMachineTextsStillRead) {
    report::TRepReport rep;
    auto* ora = add<TfrMxDOAQuery>(rep, "Ora");
    // Saved texts must not depend on the machine: a point as the decimal sign, and year-month-day
    // date-times.
    ora->DeclareVariable("F", 4).setValue(1234.5);
    ora->DeclareVariable("D", 12).setValue(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
    report::TRepRecordWriter w;
    ora->SaveRecord(w);
    EXPECT_TRUE(w.Data().contains("1234.5"));
    EXPECT_TRUE(w.Data().contains("2024-03-09 14:05:07"));

    // A record written by a machine with its own formats.
    report::TRepRecordWriter old;
    // An Oracle record by hand: four texts, the SQL, two flags, no fields, then four variables,
    // each written as type code, name and value text.
    for (const char* s : {"ORA", "", "", ""})
        old.WriteString(s);
    old.WriteLines({"select 1"});
    old.WriteBool(false);
    old.WriteBool(false);
    old.WriteWord(0); // no persistent fields
    old.WriteWord(4);
    old.WriteWord(4);
    old.WriteString("F");
    // A comma decimal and a day.month.year date, as some machine's formats would write them, must
    // still be read.
    old.WriteString("1234,5");
    old.WriteWord(12);
    old.WriteString("D");
    old.WriteString("09.03.2024 14:05:07");
    // An empty value text is read as a null value.
    old.WriteWord(3);
    old.WriteString("N");
    old.WriteString("");
    old.WriteWord(12);
    old.WriteString("SHORT");
    // A date with only two year digits.
    old.WriteString("15.06.60");
    report::TRepReport loaded;
    loaded.LoadFromXml(templateWith("TfrMxDOAQuery", "2.1", old.Data()));
    auto* o = dynamic_cast<TfrMxDOAQuery*>(loaded.FindDialogObject("Old"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->DataSet().params().at(0).value(), QVariant(1234.5));
    EXPECT_EQ(o->DataSet().params().at(1).value(), QVariant(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7))));
    EXPECT_TRUE(o->DataSet().params().at(2).isNull());
    // A two-digit year stands for the year StrToDate reads in it.
    const QDate shortYear = engine::rtl::fromDateTime(engine::rtl::strToDate("15.06.60").value).date();
    EXPECT_EQ(shortYear.year() % 100, 60);
    EXPECT_EQ(o->DataSet().params().at(3).value(), QVariant(QDateTime(shortYear, QTime(0, 0))));
}

TEST_F(RecordsTest, TextsOf64KiBAreRefusedOnSaveAndTheTemplateStaysUnsaved) {
    // A stored template with known content lets the test see that a failed save leaves the stored
    // data untouched.
    storeTemplate(5, "Отчёт", "<old/>");
    reports->DesignReportId = 5;
    reports->CurrentReportName = "Отчёт";
    // The designer's report, which is owned by reports and not by this test.
    report::TRepReport& rep = reports->frDesReport;
    auto* q = add<TfrMXDBXQuery>(rep, "LongQuery");
    // The SQL text is longer than 64 KiB.
    q->SetProp("SQL", "select '" + QString(70000, 'x') + "'");
    try {
        // The save throws a report error that names the offending object.
        rep.SaveToXml();
        FAIL() << "saved";
    } catch (const report::ERepError& e) {
        EXPECT_TRUE(e.message().contains("LongQuery")) << e.what();
    }
    bool saved = true;
    QString name = "Отчёт";
    // The queued answer for the message box that the designer shows.
    ui.answers = {data::mrYes};
    // The designer catches the error, shows its message, leaves saved false and does not write the
    // row.
    reports->DesignerSaveReport(name, false, saved);
    EXPECT_FALSE(saved); // the designer keeps the report marked as changed
    EXPECT_TRUE(boxTexts().last().contains("Объект LongQuery не сохранен")) << boxTexts().last().toStdString();
    EXPECT_EQ(value("select REPDATA from MX_REP where ID = 5").toByteArray(), QByteArray("<old/>"));
    // A line just short of the limit is kept whole.
    q->SetProp("SQL", QString(65535, 'y'));
    report::TRepReport loaded;
    loaded.LoadFromXml(rep.SaveToXml());
    EXPECT_EQ(loaded.FindDialogObject("LongQuery")->GetProp("SQL").toString().size(), 65536);
    // The objects are removed from the designer's report before the test ends, because reports
    // owns that report.
    rep.Clear();
}

} // namespace

namespace {

// A template read back knows its components by their names: saved again,
// the detail still names its master (a component made in the designer or
// read from a template gets its name before it joins the report).
TEST_F(RecordsTest, MasterLinksSurviveLoadingAndSavingAgain) {
    report::TRepReport rep;
    auto* master = add<TfrMXDBXQuery>(rep, "Customers");
    master->SetProp("SQL", "select ID from CUST");
    auto* detail = add<TfrMXDBXQuery>(rep, "Orders");
    detail->SetProp("SQL", "select ID from ORDERS where CUSTID = :ID");
    detail->SetProp("DataSource", "Customers");
    QByteArray xml = rep.SaveToXml();
    // Two rounds, each loading the previous save and saving again. The name and the master link
    // must hold every time, not only after the first load.
    for (int round = 1; round <= 2; ++round) {
        report::TRepReport loaded;
        loaded.LoadFromXml(xml);
        auto* orders = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject("Orders"));
        ASSERT_NE(orders, nullptr);
        // The dataset carries the component's name, which is how a detail's DataSource finds its
        // master.
        EXPECT_EQ(orders->DataSet().name, "Orders") << round;
        EXPECT_EQ(orders->GetProp("DataSource").toString(), "Customers") << round;
        xml = loaded.SaveToXml();
    }
}

// The inspector offers on the Advantage components only what their records
// keep: every setting it can change reads back the same after a save.
TEST_F(RecordsTest, AdvantageComponentsOfferOnlyWhatTheirRecordsKeep) {
    report::TRepReport rep;
    std::vector<std::pair<QString, QStringList>> set; // object, the properties set
    // One Advantage table and one Advantage query, each with every setting it offers changed.
    for (TMxRepDataSet* c : std::initializer_list<TMxRepDataSet*>{add<TfrMXADSTable>(rep, "T"), add<TfrMXADSQuery>(rep, "Q")}) {
        QList<report::TRepPropDecl> props;
        c->DeclareProps(props);
        QStringList names;
        for (const report::TRepPropDecl& p : props) {
            // Name is how objects are found again after loading, so it is not changed. Active is
            // left as it is.
            if (p.Name == QLatin1String("Active") || p.Name == QLatin1String("Name"))
                continue;
            // Booleans are set to true, strings to "ID > 2", and enumerations with codes to their
            // last value. Other kinds are skipped and are not recorded as set.
            if (p.Kind == report::TRepPropKind::Boolean)
                c->SetProp(p.Name, true);
            else if (p.Kind == report::TRepPropKind::String) // a filter, and a scope's bound
                c->SetProp(p.Name, QStringLiteral("ID > 2"));
            else if (p.Kind == report::TRepPropKind::Enumeration && !p.Codes.isEmpty())
                c->SetProp(p.Name, p.Values.last());
            else
                continue;
            names << p.Name;
        }
        set.push_back({c->Name, names});
    }
    // The table's Scoped flag is among the settings changed, so the scope is part of the check.
    EXPECT_TRUE(set[0].second.contains(QStringLiteral("Scoped"))); // the table keeps its scope
    report::TRepReport loaded;
    loaded.LoadFromXml(rep.SaveToXml());
    // Every recorded setting is compared as text between the loaded report and the report that was
    // saved.
    for (const auto& [name, names] : set)
        for (const QString& prop : names)
            EXPECT_EQ(loaded.FindDialogObject(name)->GetProp(prop).toString(), rep.FindDialogObject(name)->GetProp(prop).toString())
                << name.toStdString() << "." << prop.toStdString() << " offered but not kept";
}

} // namespace
