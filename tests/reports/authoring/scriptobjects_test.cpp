// The script table and the string-list object: their records, binding to
// the script's SQL objects, the properties and methods reports use.
#include "../run/reportsfixture.h"
#include "../scriptededitors.h"

#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectnav.h"
#include "platform/report/repcommon.h"
#include "platform/report/repeditors.h"
#include "platform/report/repfunctions.h"
#include "support/reporttexts.h"
#include "reports/mxscripttable.h"
#include "reports/mxstringlist.h"

using namespace tamsel;
using namespace tamsel::test;
using reports::TfrMXScriptTable;
using reports::TfrMXStringList;

namespace {

// The texts of every visible memo, page by page.
QStringList pageTexts(const report::TRepPreparedReport& pages) { return test::MemoTexts(pages, true); }

// The record an object writes.
QByteArray recordOf(report::TRepNonVisualObject& o) {
    // Writes through a fresh TRepRecordWriter, so the result is only the object's own record
    // bytes, with no template framing around them.
    report::TRepRecordWriter w;
    o.SaveRecord(w);
    return w.Data();
}

// Each int is narrowed to one char, so the expected records below can be spelled out byte by byte,
// including zero bytes.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// string = word length, bytes, 0
QByteArray recString(const QByteArray& utf8) {
    // The length goes out as two bytes, low byte first, then the UTF-8 bytes, then a zero
    // terminator. For example, "orders" gives 06 00, then the six letters, then 00. Only the low
    // 16 bits of the size are kept.
    return bytes({int(utf8.size() & 0xff), int(utf8.size() >> 8)}) + utf8 + bytes({0});
}

// A template with a script table T1 over SQL object sqlName, a string list
// SL, a title memo and a master-data band over T1 with the given memo text.
QByteArray scriptTemplate(const QString& sqlName, const QString& title, const QString& rowText) {
    // The template is built in memory and serialized with SaveToXml. The tests store these bytes
    // or load them back, just as a saved template would be.
    report::TRepReport r;
    r.Title = QStringLiteral("Orders");
    auto table = std::make_unique<TfrMXScriptTable>();
    table->Name = QStringLiteral("T1");
    table->ScriptSQLName = sqlName;
    r.AddDialogObject(std::move(table));
    auto list = std::make_unique<TfrMXStringList>();
    list->Name = QStringLiteral("SL");
    // The title expressions in the tests read these lines. GetValue('K') gives Значение,
    // Values['A'] gives B, and Count gives 2.
    list->List.setText(QStringLiteral("K=Значение\nA=B"));
    r.AddDialogObject(std::move(list));
    auto page = std::make_unique<report::TRepPage>();
    auto head = std::make_unique<report::TRepBand>();
    head->Name = QStringLiteral("Title");
    head->Type = report::TRepBandType::ReportTitle;
    head->Height = 20;
    auto memo = std::make_unique<report::TRepMemoView>();
    memo->Name = QStringLiteral("Head");
    memo->Width = 400;
    memo->Height = 20;
    memo->Text = title;
    head->Objects.push_back(std::move(memo));
    auto data = std::make_unique<report::TRepBand>();
    data->Name = QStringLiteral("Rows");
    data->Type = report::TRepBandType::MasterData;
    data->Top = 30;
    data->Height = 20;
    data->DataSet = QStringLiteral("DialogForm._T1");
    auto row = std::make_unique<report::TRepMemoView>();
    row->Name = QStringLiteral("Row");
    row->Width = 400;
    row->Height = 20;
    row->Text = rowText;
    data->Objects.push_back(std::move(row));
    page->Bands.push_back(std::move(head));
    page->Bands.push_back(std::move(data));
    r.Pages.push_back(std::move(page));
    return r.SaveToXml();
}

// The fixture adds a helper that leaves an SQL object open for the script tables to bind to.
class ScriptObjectsTest : public ReportsTest {
protected:
    // A table of three orders and SQL object name (kind 0) over it, open.
    int ordersQuery(const QString& name) {
        exec(QStringLiteral("create table T_ORD (ID integer, NAME varchar(20))"));
        exec(QStringLiteral("insert into T_ORD values (1, 'Первый'), (2, 'Второй'), (3, 'Третий')"));
        // Kind 0 with a caller-chosen name. The handle is what FreeSQL and SQLObjectOf take later.
        const int h = data::CreateSQL(0, 0, name, false);
        EXPECT_GE(h, 0);
        data::SetSQLText(h, QStringLiteral("select ID, NAME from T_ORD order by ID"), false);
        // After opening, the dataset sits on the first row. The tests move from there and check
        // that binding keeps the position.
        data::SQLOpen(h);
        return h;
    }
};

// Each case is a factory and its exact expected record. A string list record is its text string
// followed by two flag bytes: case-sensitive, then sorted.
TEST(ScriptObjectRecords, AreFramedByteForByteAndRoundTrip) {
    const QByteArray cyr = QStringLiteral("Заказы").toUtf8();
    const struct {
        const char* what;
        std::function<std::unique_ptr<report::TRepNonVisualObject>()> make;
        QByteArray record;
    } cases[] = {
        {"empty script table", [] { return std::make_unique<TfrMXScriptTable>(); }, recString("")},
        {"script table",
         [] {
             auto t = std::make_unique<TfrMXScriptTable>();
             t->ScriptSQLName = QStringLiteral("orders");
             return t;
         },
         recString("orders")},
        {"Cyrillic name",
         [] {
             auto t = std::make_unique<TfrMXScriptTable>();
             t->ScriptSQLName = QStringLiteral("Заказы");
             return t;
         },
         recString(cyr)},
        {"empty string list", [] { return std::make_unique<TfrMXStringList>(); }, recString("") + bytes({0, 0})},
        {"string list",
         [] {
             auto l = std::make_unique<TfrMXStringList>();
             l->List.setText(QStringLiteral("K=V\nA=B"));
             l->List.setCaseSensitive(true);
             return l;
         },
         recString("K=V\r\nA=B") + bytes({1, 0})},
        {"sorted string list",
         [] {
             auto l = std::make_unique<TfrMXStringList>();
             l->List.setText(QStringLiteral("b\na"));
             l->List.setSorted(true);
             return l;
         },
         recString("a\r\nb") + bytes({0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<report::TRepNonVisualObject> object = c.make();
        // Hex strings are compared so that a failure shows the differing bytes.
        EXPECT_EQ(recordOf(*object).toHex(), c.record.toHex());
        // Through a template and back: the same record and the same document.
        report::TRepReport r;
        // The object is named before it is added, so the template carries a name for it to be
        // found by when loaded again.
        object->Name = QStringLiteral("Obj1");
        r.AddDialogObject(std::move(object));
        const QByteArray xml = r.SaveToXml();
        report::TRepReport loaded;
        loaded.LoadFromXml(xml);
        ASSERT_EQ(loaded.DialogObjects().size(), 1u);
        EXPECT_EQ(recordOf(*loaded.DialogObjects().front()).toHex(), c.record.toHex());
        // Loading and saving again must reproduce the XML exactly, not just the record.
        EXPECT_EQ(loaded.SaveToXml(), xml);
    }
}

// With 65535 text bytes the record is the 2-byte length, the text, the terminator and 2 flag
// bytes, 65540 in all, and it still saves.
TEST(ScriptObjectRecords, AStringListOf64KiBRefusesToBeSaved) {
    TfrMXStringList list;
    list.Name = QStringLiteral("Big");
    list.List.setText(QString(65535, QLatin1Char('x')));
    EXPECT_EQ(recordOf(list).size(), 2 + 65535 + 1 + 2);
    // The text grows by CR LF plus "y", 3 bytes, giving 65538, which is more than the two-byte
    // length can hold.
    list.List.add(QStringLiteral("y")); // CR LF and one more byte: past the limit
    // try/catch is used instead of EXPECT_THROW so the message, with the list's name and byte
    // count, can be checked.
    try {
        recordOf(list);
        ADD_FAILURE() << "a text of 65538 bytes was written";
    } catch (const report::ERepError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Список строк Big содержит 65538 байт текста; шаблон хранит не более 65535 байт"));
    }
}

// The designer's save of a template with a 70000-byte list must fail with one message box, and the
// stored REPDATA of report 4 must keep its old bytes.
TEST_F(ScriptObjectsTest, ATooLongStringListIsNotSavedAndTheDesignerKeepsItsChanges) {
    storeTemplate(4, QStringLiteral("Big"), TitleTemplate(QStringLiteral("x")));
    reports->CurrentReportId = 4;
    reports->LoadReport(true);
    auto list = std::make_unique<TfrMXStringList>();
    list->Name = QStringLiteral("SL");
    list->List.setText(QString(70000, QLatin1Char('x')));
    reports->frDesReport.AddDialogObject(std::move(list));
    EXPECT_FALSE(reports->SaveReportToDatabase());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().at(0).startsWith(QStringLiteral("Ошибка сохранения отчета в базе данных! ")));
    EXPECT_TRUE(boxTexts().at(0).contains(QStringLiteral("Список строк SL содержит 70000 байт текста")))
        << boxTexts().at(0).toStdString();
    EXPECT_EQ(value(QStringLiteral("select REPDATA from MX_REP where ID=4")).toByteArray(),
              TitleTemplate(QStringLiteral("x")));
}

// The script copies the query into an in-memory copy named ORDERS, frees the source query, and
// moves the copy to row 2 before printing. The report still prints all three rows from the first,
// and the copy is still usable afterwards.
TEST_F(ScriptObjectsTest, AScriptTableOverAnInMemoryCopyPrintsEveryRowAndKeepsThem) {
    storeTemplate(10, QStringLiteral("Orders"),
                  scriptTemplate(QStringLiteral("orders"), QStringLiteral("[T1.RecordCount] [SL.GetValue('K')] "
                                                                          "[SL.Values['A']] [SL.Count]"),
                                 QStringLiteral("[LINE#]. [NAME] ([T1.\"ID\"])")));
    QStringList printed;
    reports::SetReportPrintTarget([&](const report::TRepPreparedReport& pages, int, bool) { printed = pageTexts(pages); });
    run(QStringLiteral("uses SQL, SQLDATASET, REPORTS, LOG;\n"
                       "var q, t: integer;\n"
                       "begin\n"
                       "  ExecSQL('create table T_ORD (ID integer, NAME varchar(20))', 0);\n"
                       "  ExecSQL('insert into T_ORD values (1, ''Первый''), (2, ''Второй''), (3, ''Третий'')', 0);\n"
                       "  q := CreateSQL(0, oUniQuery, 'Q');\n"
                       "  SetSQLText(q, 'select ID, NAME from T_ORD order by ID');\n"
                       "  Open(q);\n"
                       "  t := CopyToTempCreate(q, 'ORDERS');\n"
                       "  FreeSQL(q);\n"
                       "  Next(t);\n"
                       "  RepPrint(RepFindByName('orders'));\n"
                       "  WriteLog('rows ' + IntToStr(RecordCount(t)));\n"
                       "  First(t); WriteLog(GetFieldAsString(t, 'NAME'));\n"
                       "end."));
    reports::SetReportPrintTarget({});
    EXPECT_EQ(output(), (QStringList{QStringLiteral("rows 3"), QStringLiteral("Первый")}))
        << log.Lines.join("\n").toStdString();
    // The title is "3 Значение B 2": three rows in T1, the value of K, the value of A, and two
    // list lines.
    EXPECT_EQ(printed, (QStringList{QStringLiteral("3 Значение B 2"), QStringLiteral("1. Первый (1)"),
                                    QStringLiteral("2. Второй (2)"), QStringLiteral("3. Третий (3)")}));
}

// The data-source and report-dataset companions take their names from the table's name. Binding to
// an SQL object must neither close it nor move its cursor.
TEST_F(ScriptObjectsTest, CompanionsFollowTheNameAndBindingNeverTouchesTheScriptsDataset) {
    const int h = ordersQuery(QStringLiteral("orders"));
    data::SQLNext(h);
    TfrMXScriptTable t;
    t.SetProp(QStringLiteral("Name"), QStringLiteral("T1"));
    EXPECT_EQ(t.DataSourceName(), QStringLiteral("ST1"));
    EXPECT_EQ(t.ReportDataSetName(), QStringLiteral("_T1"));
    // Unbound: the answers of an object without a dataset.
    EXPECT_EQ(t.GetProp(QStringLiteral("RecordCount")).toInt(), -1);
    EXPECT_EQ(t.GetProp(QStringLiteral("FIELDCOUNT")).toInt(), -1);
    EXPECT_EQ(t.GetProp(QStringLiteral("IsEmpty")).toBool(), true);
    EXPECT_EQ(t.GetProp(QStringLiteral("EOF")).toBool(), false);
    EXPECT_EQ(t.GetProp(QStringLiteral("Active")).toBool(), false);
    // Unbound, NEXT has no dataset to move and does nothing. A Filter set while unbound is not
    // kept and reads back empty.
    t.DoMethod(QStringLiteral("NEXT"), {}, {}, {}); // nothing to move
    t.SetProp(QStringLiteral("Filter"), QStringLiteral("ID > 1"));
    EXPECT_EQ(t.GetProp(QStringLiteral("Filter")).toString(), QString());

    dataset::TDataSet& ds = data::SQLObjectOf(h).DataSet;
    // The name is trimmed and matched regardless of case, so " Orders " binds to the object
    // created as "orders".
    t.SetProp(QStringLiteral("ScriptSQLName"), QStringLiteral(" Orders "));
    EXPECT_EQ(t.BoundDataSet(), &ds);
    EXPECT_EQ(t.DataSourceDataSet(), &ds);
    EXPECT_EQ(t.ReportDataSetDataSet(), &ds);
    EXPECT_TRUE(ds.active()) << "binding closed the script's dataset";
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(t.GetProp(QStringLiteral("RecordCount")).toInt(), 3);
    EXPECT_EQ(t.GetProp(QStringLiteral("FieldCount")).toInt(), 2);
    // FIELDS reads from the current record, row 2, which is Второй. An unknown field name raises
    // ERepError.
    EXPECT_EQ(t.DoMethod(QStringLiteral("GETINDEXPROPERTY"), QStringLiteral("FIELDS"), QStringLiteral("NAME"), {}),
              QVariant(QStringLiteral("Второй")));
    EXPECT_THROW(t.DoMethod(QStringLiteral("GETINDEXPROPERTY"), QStringLiteral("FIELDS"), QStringLiteral("NOPE"), {}),
                 report::ERepError);
    // OPEN and CLOSE leave the SQL object as the script left it.
    t.DoMethod(QStringLiteral("CLOSE"), {}, {}, {});
    t.DoMethod(QStringLiteral("OPEN"), {}, {}, {});
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.recNo(), 2);
    // LAST moves the script's own dataset, since the table holds no cursor of its own.
    t.DoMethod(QStringLiteral("LAST"), {}, {}, {});
    EXPECT_EQ(ds.recNo(), 3);

    // A rename shows the placeholder in the data source until the name is
    // written again; the report dataset keeps the bound dataset.
    t.SetProp(QStringLiteral("NAME"), QStringLiteral("T2"));
    EXPECT_EQ(t.DataSourceName(), QStringLiteral("ST2"));
    EXPECT_EQ(t.DataSourceDataSet(), &t.Placeholder());
    EXPECT_EQ(t.Placeholder().name, QStringLiteral("FFFFFFF"));
    EXPECT_EQ(t.ReportDataSetDataSet(), &ds);
    t.SetProp(QStringLiteral("Active"), true); // bound already: no rebinding
    EXPECT_EQ(t.DataSourceDataSet(), &t.Placeholder());
    t.SetProp(QStringLiteral("ScriptSQLName"), QStringLiteral("orders"));
    EXPECT_EQ(t.DataSourceDataSet(), &ds);

    // Filter: set on the bound dataset, filtering only for a text that is not blank.
    t.SetProp(QStringLiteral("Filter"), QStringLiteral("   "));
    EXPECT_EQ(ds.filter(), QStringLiteral("   "));
    EXPECT_FALSE(ds.filtered());
    t.SetProp(QStringLiteral("Filter"), QStringLiteral("ID > 1"));
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(t.GetProp(QStringLiteral("RecordCount")).toInt(), 2);

    // The SQL object goes: the table is unbound, nothing dangles.
    data::FreeSQL(h);
    EXPECT_EQ(t.BoundDataSet(), nullptr);
    EXPECT_EQ(t.GetProp(QStringLiteral("RecordCount")).toInt(), -1);
    EXPECT_TRUE(t.ReportDataSet()->Eof());
}

// The inspector's property list has a fixed order. ScriptSQLName, at index 3, is an enumeration of
// the existing SQL objects' names, upper-cased and sorted, so zeta, alpha and Mid become ALPHA,
// MID, ZETA.
TEST_F(ScriptObjectsTest, TheInspectorOffersTheSqlObjectsInAlphabeticalOrder) {
    for (const char* name : {"zeta", "alpha", "Mid"})
        ASSERT_GE(data::CreateSQL(0, 0, QString::fromLatin1(name), false), 0);
    TfrMXScriptTable t;
    QList<report::TRepPropDecl> props;
    t.DeclareProps(props);
    QStringList names;
    for (const auto& p : props)
        names << p.Name;
    EXPECT_EQ(names, (QStringList{"Name", "Restrictions", "Active", "ScriptSQLName", "Fields", "FieldCount", "Filter",
                                  "EOF", "RecordCount", "IsEmpty"}));
    EXPECT_EQ(props.at(3).Kind, report::TRepPropKind::Enumeration);
    EXPECT_EQ(props.at(3).Values, (QStringList{"ALPHA", "MID", "ZETA"}));
}

// A function that frees the SQL object ORDERS while the report runs.
class TFreeOrdersLibrary : public report::TRepFunctionLibrary {
public:
    // The function is registered under the name FREEORDERS. It returns an empty string, so the
    // memo prints only NAME.
    TFreeOrdersLibrary() { List << QStringLiteral("FREEORDERS"); }
    void DoFunction(int, const QString&, const QString&, const QString&, QVariant& Val) override {
        // The lookup is by name, ORDERS, while the helper created the object as "orders".
        data::FreeSQL(data::FindSQL(QStringLiteral("ORDERS")));
        Val = QString();
    }
};

// On the second row the memo calls FREEORDERS. Prepare must stop with an ERepError that names the
// table and the SQL object, instead of reading the freed dataset.
TEST_F(ScriptObjectsTest, ASqlObjectFreedWhileTheReportRunsEndsItWithAClearError) {
    ordersQuery(QStringLiteral("orders"));
    report::RegisterFunctionLibrary<TFreeOrdersLibrary>();
    report::TRepReport r;
    r.LoadFromXml(scriptTemplate(QStringLiteral("ORDERS"), QStringLiteral("x"),
                                 QStringLiteral("[NAME][IIF(LINE# = 2, FREEORDERS, '')]")));
    try {
        r.Prepare();
        ADD_FAILURE() << "the report ran on a freed SQL object";
    } catch (const report::ERepError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("T1: SQL-объект ORDERS освобожден во время построения отчета")))
            << e.message().toStdString();
    }
    // Unbound now: a second run prints no rows and raises nothing.
    const auto pages = r.Prepare();
    EXPECT_EQ(pageTexts(*pages), QStringList{QStringLiteral("x")});
}

// Text split on CR LF or LF gives three lines: k=1, b=2 and c. Lookups by name ignore case until
// CaseSensitive is set.
TEST(StringListObject, MethodsAndPropertiesFollowANameValueList) {
    TfrMXStringList sl;
    auto call = [&](const char* m, QVariant a1 = {}, QVariant a2 = {}, QVariant a3 = {}) {
        return sl.DoMethod(QString::fromLatin1(m), a1, a2, a3);
    };
    sl.SetProp(QStringLiteral("TEXT"), QStringLiteral("k=1\r\nb=2\nc"));
    EXPECT_EQ(sl.GetProp(QStringLiteral("Count")).toInt(), 3);
    EXPECT_EQ(call("GETVALUE", "K"), QVariant(QStringLiteral("1"))) << "not case-sensitive by default";
    EXPECT_EQ(call("GETINDEXPROPERTY", "VALUES", "b"), QVariant(QStringLiteral("2")));
    EXPECT_EQ(call("GETINDEXPROPERTY", "NAMES", 1), QVariant(QStringLiteral("b")));
    EXPECT_EQ(call("GETVALUEFROMINDEX", 0), QVariant(QStringLiteral("1")));
    EXPECT_EQ(call("GETINDEXPROPERTY", "VALUEFROMINDEX", 2), QVariant(QString()));
    EXPECT_EQ(call("INDEXOF", "C"), call("FIND", "C"));
    EXPECT_EQ(call("FIND", "c").toInt(), 2);
    EXPECT_EQ(call("FIND", "none").toInt(), -1);
    // SETVALUE with an empty value removes the line "b=2" instead of writing "b=".
    call("SETVALUE", "b", ""); // an empty value removes the line
    EXPECT_EQ(sl.List.lines(), (QStringList{"k=1", "c"}));
    // SETINDEXPROPERTY VALUES with a name not in the list appends "new=x". SETVALUEFROMINDEX
    // rewrites k=1 as k=9. INSERT at 0 puts "first" at the front, and ADD appends "z".
    call("SETINDEXPROPERTY", "VALUES", "new", "x");
    call("SETVALUEFROMINDEX", 0, "9");
    call("INSERT", 0, "first");
    call("ADD", "z");
    EXPECT_EQ(sl.List.lines(), (QStringList{"first", "k=9", "c", "new=x", "z"}));
    // After removing "first" and sorting, CommaText joins the lines with commas. DELETE 10 is past
    // the last index and raises.
    call("DELETE", 0);
    call("SORT");
    EXPECT_EQ(sl.GetProp(QStringLiteral("CommaText")).toString(), QStringLiteral("c,k=9,new=x,z"));
    EXPECT_THROW(call("DELETE", 10), report::ERepError);
    sl.SetProp(QStringLiteral("CaseSensitive"), true);
    EXPECT_EQ(call("GETVALUE", "K"), QVariant(QString()));
    // The quotes keep "a b" as one line despite the space.
    sl.SetProp(QStringLiteral("CommaText"), QStringLiteral("\"a b\",c"));
    EXPECT_EQ(sl.List.lines(), (QStringList{"a b", "c"}));
    call("CLEAR");
    EXPECT_EQ(sl.GetProp(QStringLiteral("COUNT")).toInt(), 0);
}

// Answers the string list editor with a text of its own.
class TAnsweringEditors : public TScriptedEditors {
public:
    // The Strings hook records the caption and the text it was given, replaces the text with
    // `answer`, and returns `ok` as the dialog's result. The Fields hook records what it was shown
    // and always returns false, as if cancelled.
    TAnsweringEditors() {
        Strings = [this](const QString& caption, QString& text) {
            captions << caption;
            seen = text;
            text = answer;
            return ok;
        };
        Fields = [this](const QString& caption, TFields& fields, const TFields&, const QStringList&, bool readOnly, bool) {
            captions << caption;
            shownFields = fields;
            fieldsReadOnly = readOnly;
            return false;
        };
    }
    QString answer, seen;
    bool ok = true;
    QStringList captions;
    QList<report::TRepFieldInfo> shownFields;
    bool fieldsReadOnly = false;
};

// OnModified must fire only when a confirmed edit changes the text. The same text, a cancelled
// dialog (ok false) and rrDontModify each leave the list and the counter as they were.
TEST_F(ScriptObjectsTest, DesignerEditorsChangeTheListOnlyWhenAllowedAndNeverCloseTheScriptsDataset) {
    TAnsweringEditors editors;
    report::TRepReport r;
    int modified = 0;
    r.OnModified = [&] { ++modified; };
    auto* sl = static_cast<TfrMXStringList*>(r.AddDialogObject(std::make_unique<TfrMXStringList>()));
    sl->Name = QStringLiteral("SL");
    sl->List.setText(QStringLiteral("a\nb"));
    editors.answer = QStringLiteral("x\ny\nz");
    sl->DesignerEdit();
    EXPECT_EQ(editors.seen, QStringLiteral("a\nb"));
    EXPECT_EQ(sl->List.lines(), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(modified, 1);
    sl->DesignerEdit(); // the same text: no change to tell
    EXPECT_EQ(modified, 1);
    editors.answer = QStringLiteral("cancelled");
    editors.ok = false;
    sl->DesignerEdit();
    editors.ok = true;
    sl->Restrictions = report::rrDontModify;
    sl->DesignerEdit();
    EXPECT_EQ(sl->List.lines(), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(modified, 1);

    const int h = ordersQuery(QStringLiteral("orders"));
    auto* t = static_cast<TfrMXScriptTable*>(r.AddDialogObject(std::make_unique<TfrMXScriptTable>()));
    t->Name = QStringLiteral("T1");
    // Unbound, the table opens no editor, so the caption count stays at the four from the string
    // list.
    t->DesignerEdit(); // unbound: no editor
    EXPECT_EQ(editors.captions.size(), 4);
    t->SetProp(QStringLiteral("ScriptSQLName"), QStringLiteral("orders"));
    // Bound, the fields editor shows the dataset's two fields read-only, under the caption "table
    // name (SQL object name)". The script's dataset stays open afterwards.
    t->DesignerEdit();
    EXPECT_EQ(editors.captions.last(), QStringLiteral("T1 (orders)"));
    EXPECT_TRUE(editors.fieldsReadOnly);
    ASSERT_EQ(editors.shownFields.size(), 2);
    EXPECT_EQ(editors.shownFields.at(1).Name, QStringLiteral("NAME"));
    EXPECT_TRUE(data::SQLObjectOf(h).DataSet.active());
}

} // namespace
