// The program's report functions, evaluated in report expressions.
#include "reportsfixture.h"

#include "data/localsettings.h"
#include "data/loginstate.h"
#include "platform/report/repcommon.h"
#include "platform/report/repformat.h"
#include "platform/report/repfunctions.h"
#include "reports/reportfunctions.h"

using namespace tamsel;
using namespace tamsel::test;

namespace {

class ReportFunctionsTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // Sets the report format's decimal separator to '.', so the expected numeric texts do not
        // depend on a separator another test left behind.
        report::RepFormatSettings().DecimalSeparator = QLatin1Char('.');
        // Clears the login state on both sides of each test, so the user name, access level and
        // login id set in one test cannot reach the next one; the first checks of
        // LoginValuesAndTheLoadedReport depend on this empty state.
        data::ResetLoginState();
    }
    void TearDown() override {
        data::ResetLoginState();
        ReportsTest::TearDown();
    }
    // Evaluates expression with the fixture's own report r and turns the value into text, so every
    // expectation compares strings; an evaluation error leaves as report::ERepError, which the
    // tests catch with EXPECT_THROW or try/catch.
    QString calc(const QString& expression) { return report::RepValueToText(r.Calc(expression)); }
    report::TRepReport r;
};

TEST_F(ReportFunctionsTest, FramesChecksAndTexts) {
    // Each case pairs an expression with its expected text: CHECKBOX gives X for 1 and '1' and a
    // space for 0 and 2; frame lines are joined by '\r'; TEXTTOLEN pads with spaces, cuts to the
    // length, or gives an empty text for -1.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"CHECKBOX(1)", "X"},
        {"CHECKBOX(0)", " "},
        {"CHECKBOX(2)", " "},
        {"CHECKBOX('1')", "X"},
        {"TEXTFRAME(3, 5, True)", "*---*\r|   |\r*---*"},
        {"TEXTFRAME(1, 4, False)", "----"},
        {"TEXTFRAME(3, 1, False)", "|\r|\r|\r|"},
        {"TEXTFRAME(0, 1, True)", "*\r*"},
        {"TEXTFRAME(2, 2, False)", "--\r--"},
        {"TEXTTOLEN('abc', 5)", "abc  "},
        {"TEXTTOLEN('abc', 2)", "ab"},
        {"TEXTTOLEN('abc', -1)", ""},
        {"REPLACEMACROTEXT('select * from T where #ID=1 and #IDX=2', 'id', '7')",
         "select * from T where 7=1 and #IDX=2"},
    };
    // The expression goes into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(calc(QString::fromUtf8(c.expression)).toStdString(), c.value) << c.expression;
    // A length that is no number is a report error, not an empty text.
    EXPECT_THROW(calc(QStringLiteral("TEXTTOLEN('abc', 'many')")), report::ERepError);
}

TEST_F(ReportFunctionsTest, LoginValuesAndTheLoadedReport) {
    // Before any login, SYSUSERROLE reads USER and SYSUSERGROUPID reads -1.
    EXPECT_EQ(calc(QStringLiteral("SYSUSERROLE")), QStringLiteral("USER")) << "nobody logged in";
    EXPECT_EQ(calc(QStringLiteral("SYSUSERGROUPID()")), QStringLiteral("-1"));
    data::LoginState().UserName = QStringLiteral("Иванов");
    data::LoginState().LoginDateTime = 45356.5; // 05.03.2024 12:00
    // Access level 1 is what turns SYSUSERROLE into ADMIN below.
    data::SetAccessLevel(1);
    data::SetSysLoginId(17);
    data::LocalSettings().TempPath = QStringLiteral("/tmp/t/");
    // LastReportId and LastReportName are assignable, and SYSREPID and SYSREPNAME read back what
    // is stored here.
    reports::LastReportId() = 12;
    reports::LastReportName() = QStringLiteral("Счёт");
    EXPECT_EQ(calc(QStringLiteral("SYSUSER")), QStringLiteral("Иванов"));
    EXPECT_EQ(calc(QStringLiteral("SYSUSERROLE")), QStringLiteral("ADMIN"));
    // SYSLOGINID is a number in expressions: 17 + 1 gives 18.
    EXPECT_EQ(calc(QStringLiteral("SYSLOGINID + 1")), QStringLiteral("18"));
    EXPECT_EQ(calc(QStringLiteral("FORMATDATETIME('dd.mm.yyyy hh:nn', SYSLOGINDATETIME)")),
              QStringLiteral("05.03.2024 12:00"));
    EXPECT_EQ(calc(QStringLiteral("SYSREPID")), QStringLiteral("12"));
    EXPECT_EQ(calc(QStringLiteral("SYSREPNAME")), QStringLiteral("Счёт"));
    EXPECT_EQ(calc(QStringLiteral("SYSTEMPPATH")), QStringLiteral("/tmp/t/"));
    // The computer name depends on the machine, so only that it is not empty is checked.
    EXPECT_FALSE(calc(QStringLiteral("SYSCOMPUTERNAME")).isEmpty());
}

TEST_F(ReportFunctionsTest, MessagesAndTheMessageWindow) {
    // SHOWOK evaluates to True, and boxTexts() returns the text it showed.
    EXPECT_EQ(calc(QStringLiteral("SHOWOK('Готово')")), QStringLiteral("True"));
    EXPECT_EQ(boxTexts(), QStringList({QStringLiteral("Готово")}));
    // Both operands of 'and' are evaluated, left to right: the log gets one, then two.
    calc(QStringLiteral("WRITELOG('one') and WRITELOG('two')"));
    EXPECT_EQ(log.Lines, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    calc(QStringLiteral("CLEARLOG"));
    EXPECT_TRUE(log.Lines.isEmpty());
    // While the trace switch is off, WRITELOGTRACE writes nothing, so only 'traced' reaches the
    // log.
    calc(QStringLiteral("SETWRITELOGTRACE(False)"));
    calc(QStringLiteral("WRITELOGTRACE('hidden')"));
    calc(QStringLiteral("SETWRITELOGTRACE(True)"));
    calc(QStringLiteral("WRITELOGTRACE('traced')"));
    EXPECT_EQ(log.Lines, QStringList({QStringLiteral("traced")}));
    calc(QStringLiteral("SHOWLOG"));
    EXPECT_TRUE(log.Shown);
    calc(QStringLiteral("HIDELOG"));
    EXPECT_FALSE(log.Shown);
    // LOGSIZE with no arguments still evaluates to True.
    EXPECT_EQ(calc(QStringLiteral("LOGSIZE")), QStringLiteral("True"));
}

TEST_F(ReportFunctionsTest, ScriptRunCallsAProcedureOfTheScriptLoadedLast) {
    run(QStringLiteral("program P; uses LOG;\n"
                       "procedure Mark; begin WriteLog('marked'); end;\n"
                       "begin end."));
    log.Lines.clear();
    // An unknown procedure name gives an empty text and leaves the engine's last error code at 0.
    EXPECT_EQ(calc(QStringLiteral("SCRIPTRUN('NoSuchProcedure')")), QString());
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
    // Mark comes from the program run above, which has already finished.
    EXPECT_EQ(calc(QStringLiteral("SCRIPTRUN('Mark')")), QString());
    EXPECT_EQ(log.Lines, QStringList({QStringLiteral("marked")}));
}

TEST_F(ReportFunctionsTest, AmountsInWords) {
    EXPECT_EQ(calc(QStringLiteral("SUMPROPIS(1234.56, 'RUR1')")),
              QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"));
    EXPECT_EQ(calc(QStringLiteral("INTPROPIS(22, 'piece')")), QStringLiteral("Двадцать две штуки"));
    // The currency table is empty: a money scale's code is the currency code.
    EXPECT_EQ(calc(QStringLiteral("SUMPROPISVAL(21, 'usd')")), QStringLiteral("Двадцать один доллар 00 центов"));
    try {
        calc(QStringLiteral("SUMPROPISVAL(1, 'XYZ')"));
        ADD_FAILURE() << "an unknown currency";
    } catch (const report::ERepError& e) {
        // The message names both the function and the unknown code.
        EXPECT_EQ(e.message(), QStringLiteral("SUMPROPISVAL: код валюты \"XYZ\" не найден"));
    }
}

TEST_F(ReportFunctionsTest, CatalogueDescribesTheFunctions) {
    QHash<QString, report::TRepFunctionDesc> byName;
    // Indexes the catalogue by name. QHash::insert replaces an existing entry, so a duplicate name
    // keeps the later description.
    for (const report::TRepFunctionDesc& d : report::ReportFunctionCatalogue())
        byName.insert(d.Name, d);
    EXPECT_EQ(byName.value(QStringLiteral("CHECKBOX")).Category, QStringLiteral("Объекты"));
    // Lookups match the exact name: LogSize is catalogued in mixed case, CHECKBOX and SUMPROPIS in
    // upper case.
    EXPECT_EQ(byName.value(QStringLiteral("LogSize")).Description,
              QStringLiteral("LogSize(Width,Height)/Изменение размера окна сообщений\n\r Width - ширина окна \n\r "
                             "Height - высота окна в пикселях \n\r окно сообщений будет выравнено по центру экрана"));
    EXPECT_EQ(byName.value(QStringLiteral("SUMPROPIS")).Category, QStringLiteral("Пропись"));
    // SUMPROPISVAL can be evaluated, but it is not in the catalogue.
    EXPECT_FALSE(byName.contains(QStringLiteral("SUMPROPISVAL")));
    EXPECT_EQ(byName.size(), 25 + 7) << "25 of the program's, 7 of the engine's";
}

} // namespace
