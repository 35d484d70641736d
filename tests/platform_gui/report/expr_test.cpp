// Report expressions evaluated outside a preparation: a table of texts and
// the values (as text) they give, and a table of texts and the errors.
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repformat.h"
#include "platform/report/repfunctions.h"
#include "platform/report/reptemplate.h"

#include <gtest/gtest.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

// An object answering one property, one method and an indexed property.
class TProbe : public TRepNonVisualObject {
public:
    QString ClassName() const override { return QStringLiteral("TProbe"); }
    // The base class answers first; only a name it leaves null and that equals "COUNT" gives 3.
    // Values expects "Probe.Count" to give 3, so the property name must reach this method
    // upper-cased.
    QVariant GetProp(const QString& name) override {
        QVariant v = TRepNonVisualObject::GetProp(name);
        if (v.isNull() && name == QLatin1String("COUNT"))
            v = 3;
        return v;
    }
    // The test expects method calls and indexed properties both to arrive here. Probe.Twice(21)
    // comes as TWICE with 21 and gives 42. Probe.Items[4] comes as GETINDEXPROPERTY with "ITEMS"
    // and 4 and gives "item 4". Any other name gives a null QVariant, and the fourth argument is
    // ignored.
    QVariant DoMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant&) override {
        if (name == QLatin1String("TWICE"))
            return a1.toInt() * 2;
        if (name == QLatin1String("GETINDEXPROPERTY") && a1 == QLatin1String("ITEMS"))
            return QStringLiteral("item ") + a2.toString();
        return QVariant();
    }
};

class ExpressionTest : public ::testing::Test {
protected:
    // The format separators are process-wide settings, so every test that formats numbers sets its
    // own. N is a number. T and E hold expression texts that are evaluated on use: T gives It's,
    // and N * 2 + E gives 10 + 10 = 20. LOOP names itself, for the Errors case. L is set
    // literally, so its text is the value and is never run.
    void SetUp() override {
        RepFormatSettings().DecimalSeparator = QLatin1Char('.');
        RepFormatSettings().ThousandSeparator = QLatin1Char(',');
        report.Variables.Set(QStringLiteral("N"), qint64(5));
        report.Variables.Set(QStringLiteral("T"), QStringLiteral("'It''s'"));
        report.Variables.Set(QStringLiteral("E"), QStringLiteral("N * 2"));
        report.Variables.Set(QStringLiteral("LOOP"), QStringLiteral("LOOP + 1"));
        report.Variables.SetLiteral(QStringLiteral("L"), QStringLiteral("SCRIPTRUN('X')"));
        auto probe = std::make_unique<TProbe>();
        probe->Name = QStringLiteral("Probe");
        report.AddDialogObject(std::move(probe));
        // The fixture owns the datasets until the test ends. First() moves to the single row (7,
        // Семь), so ROWS.ID + 1 gives 8.
        data = LoadTestDataSets(QStringLiteral("# dataset ROWS\nID;NAME\n7;Семь\n"));
        data.front()->First();
    }
    // Calc throws ERepError on a bad text, and Errors relies on that. Only a value that was
    // produced is turned into text.
    QString calc(const QString& text) { return RepValueToText(report.Calc(text)); }

    TRepReport report;
    std::vector<std::unique_ptr<TTableDataSet>> data;
};

// Worked results: / is real division (7 / 2 = 3.5) and div drops the fraction. mod keeps the
// dividend's sign (-7 mod 3 = -1). '10' = 10 compares equal. IIF never evaluates its unused
// branch, so 1 div 0 does not fail. The int64 maximum plus 1 falls back to a floating-point
// result. FORMATFLOAT shows -0.04 rounded to one place as 0.0, with no minus sign.
TEST_F(ExpressionTest, Values) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"7 div 2", "3"},
        {"-7 mod 3", "-1"},
        {"-(2 - 5)", "3"},
        {"1.5e2", "150"},
        {"'a' + 'b'", "ab"},
        {"'n=' + 5", "n=5"},
        {"'O''Brien'", "O'Brien"},
        {"2 < 3", "True"},
        {"'abc' = 'abc'", "True"},
        {"'10' = 10", "True"},
        {"1 < 2 and 2 < 3", "True"},
        {"not (1 = 1) or false", "False"},
        {"N * 2 + E", "20"},
        {"T", "It's"},
        {"L", "SCRIPTRUN('X')"},
        {"IIF(N > 3, 'big', 1 div 0)", "big"},
        {"FORMATFLOAT('#,##0.00', 1234567.891)", "1,234,567.89"},
        {"FORMATFLOAT('0.0', -0.04)", "0.0"},
        {"FORMATDATETIME('dd.mm.yyyy hh:nn', '05.03.2024')", "05.03.2024 00:00"},
        {"Probe.Count", "3"},
        {"Probe.Name", "Probe"},
        {"Probe.Twice(21)", "42"},
        {"Probe.Items[4]", "item 4"},
        {"TEST.ROWS.\"NAME\"", "Семь"},
        {"ROWS.ID + 1", "8"},
        {"[N] + 1", "6"},
        {"9223372036854775807 + 1", "9.22337203685478e+18"},
    };
    // The case's text is streamed into the failure so it names the expression that went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(calc(QString::fromUtf8(c.text)).toStdString(), c.value) << c.text;
}

// Positions count from 1, and the end of the text is one past its last character: "1 +" is three
// characters long, so its end is position 4.
TEST_F(ExpressionTest, Errors) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 +", "Ожидается операнд вместо конца выражения (позиция 4)"},
        {"(1", "Ожидается \")\" вместо конца выражения (позиция 3)"},
        {"'open", "Текст не закрыт кавычкой (позиция 1)"},
        {"1 $ 2", "Недопустимый символ \"$\" (позиция 3)"},
        {"NOSUCH", "Неизвестное имя \"NOSUCH\""},
        {"NOFUNC(1)", "Неизвестная функция \"NOFUNC\""},
        {"1 / 0", "Деление на ноль"},
        {"'a' * 2", "\"a\" не число"},
        {"IIF(1, 2)", "IIF требует трех аргументов"},
        {"IIF('maybe', 1, 2)", "\"maybe\" не логическое значение"},
        {"LOOP", "Переменная LOOP: Переменная LOOP ссылается сама на себя"},
        {"SUM(N)", "SUM можно использовать только в бэндах строящегося отчета"},
        {"Nobody.Prop", "Неизвестный набор данных или объект \"Nobody\""},
        {"TEST.ROWS.\"NOPE\"", "Field 'NOPE' not found"},
        {"FORMATFLOAT('0', 'x')", "FORMATFLOAT: \"x\" не число"},
        {"FORMATFLOAT('0', 1, 2, 3)", "FORMATFLOAT принимает не более трех аргументов"},
    };
    for (const auto& c : cases) {
        try {
            const QString v = calc(QString::fromUtf8(c.text));
            // If a case returns a value instead of throwing, the test fails and shows that value.
            ADD_FAILURE() << c.text << " gave " << v.toStdString();
        } catch (const ERepError& e) {
            EXPECT_EQ(e.message().toStdString(), c.error) << c.text;
        }
    }
}

// Five thousand nested parentheses or unary minuses must end in ERepError rather than crash the
// test.
TEST_F(ExpressionTest, DeepNestingEndsInAnError) {
    EXPECT_THROW(report.Calc(QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'))),
                 ERepError);
    EXPECT_THROW(report.Calc(QString(5000, QLatin1Char('-')) + QLatin1Char('1')), ERepError);
}

// A library registered by class gets one instance, is found by upper-cased
// name, receives its arguments as texts and evaluates them itself.
class TTestLibrary : public TRepFunctionLibrary {
public:
    // The counter shows how many times the class is constructed. A function's index in List
    // becomes FNo in DoFunction: ECHOARGS is 0 and PLUSONE is 1. Only ECHOARGS gets a catalogue
    // entry, under the category Тест.
    TTestLibrary() {
        ++instances;
        List << QStringLiteral("ECHOARGS") << QStringLiteral("PLUSONE");
        AddFunctionDesc(QStringLiteral("ECHOARGS"), QStringLiteral("Тест"), QStringLiteral("ECHOARGS(a,b,c)/texts"));
    }
    // The arguments come unevaluated, and an argument that is not given is an empty text:
    // echoargs(N + 1, 'x') gives "N + 1|'x'|". PLUSONE runs Calc on its first argument itself: N *
    // 2 is 10, plus 1 gives 11.
    void DoFunction(int FNo, const QString& P1, const QString& P2, const QString& P3, QVariant& Val) override {
        if (FNo == 0)
            Val = P1 + QLatin1Char('|') + P2 + QLatin1Char('|') + P3;
        else if (FNo == 1)
            Val = Calc(P1).toLongLong() + 1;
    }
    static int instances;
};
int TTestLibrary::instances = 0;

TEST_F(ExpressionTest, LibrariesGetArgumentTextsAndEvaluateThem) {
    RegisterFunctionLibrary<TTestLibrary>();
    RegisterFunctionLibrary<TTestLibrary>();
    // Registering the same class twice must construct it only once.
    EXPECT_EQ(TTestLibrary::instances, 1);
    // The name is written in lower case here and must still find ECHOARGS.
    EXPECT_EQ(calc(QStringLiteral("echoargs(N + 1, 'x')")), QStringLiteral("N + 1|'x'|"));
    EXPECT_EQ(calc(QStringLiteral("PlusOne(N * 2)")), QStringLiteral("11"));
    bool described = false;
    for (const TRepFunctionDesc& d : ReportFunctionCatalogue())
        described = described || (d.Name == QLatin1String("ECHOARGS") && d.Category == QStringLiteral("Тест"));
    EXPECT_TRUE(described);
    // The engine's own functions are described first.
    EXPECT_EQ(ReportFunctionCatalogue().front().Name, QStringLiteral("IIF"));
}

TEST(RepFormat, FloatPatterns) {
    // This test sets its own separators, a comma for decimals and a blank for thousands, instead
    // of the fixture's.
    RepFormatSettings().DecimalSeparator = QLatin1Char(',');
    RepFormatSettings().ThousandSeparator = QLatin1Char(' ');
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"0.00", 1234.5, "1234,50"},  {"#,##0.00", 1234.5, "1 234,50"}, {"#.##", 0.5, ",5"},
        {"0.###", 2.1, "2,1"},        {"000", 7, "007"},               {"0", 2.5, "3"},
        {"0.00", -2.005, "-2,01"},    {"0.00;(0.00)", -3, "(3,00)"},   {"0.0;-0.0;'ноль'", 0, "ноль"},
        {"0.00E+00", 12345, "1,23E+04"}, {"'№ '0", 12, "№ 12"},       {"", 2.5, "2,5"},
    };
    // Worked results: "0" turns 2.5 into 3 and "0.00" turns -2.005 into -2,01. The part after ';'
    // formats negative numbers and a third part formats zero. Quoted text is copied as it stands.
    // An empty pattern gives the plain number, 2,5.
    for (const auto& c : cases)
        EXPECT_EQ(RepFormatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(), c.text) << c.pattern;
}

TEST(RepFormat, DateTimePatterns) {
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(RepFormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), dt), QStringLiteral("05.03.2024 14:07:09"));
    // An m right after h means minutes (07), but after d it means the month (3). A '/' in the
    // pattern comes out as '.'.
    EXPECT_EQ(RepFormatDateTime(QStringLiteral("d/m/yy h:mm"), dt), QStringLiteral("5.3.24 14:07"));
    EXPECT_EQ(RepFormatDateTime(QStringLiteral("'год' yyyy"), dt), QStringLiteral("год 2024"));
}

// The hour before an am/pm marker is on the 12-hour clock, the marker
// written in the case it has; c, t, tt, ddddd and dddddd are the report's
// own short and long forms.
TEST(RepFormat, DateTimeLetters) {
    const QDateTime afternoon(QDate(2024, 12, 31), QTime(13, 14, 5, 7));
    const QDateTime night(QDate(2025, 5, 1), QTime(0, 30));
    const QDateTime noon(QDate(2025, 5, 1), QTime(12, 0));
    const QDateTime midnight(QDate(2025, 5, 1), QTime(0, 0));
    const struct {
        const char* pattern;
        const QDateTime& value;
        const char* text;
    } cases[] = {
        {"hh:nn am/pm", afternoon, "01:14 pm"},
        {"hh:nn am/pm", night, "12:30 am"},
        {"h:nn AM/PM", afternoon, "1:14 PM"},
        {"h:nn Am/pM", night, "12:30 Am"},
        {"h:nn a/p", night, "12:30 a"},
        {"h:nn A/P", afternoon, "1:14 P"},
        {"hh:nn ampm", afternoon, "01:14 PM"},
        {"h ampm", noon, "12 PM"},
        {"h:mm AMPM", night, "12:30 AM"},
        {"ampm h", afternoon, "PM 13"},
        {"hh 'am/pm'", afternoon, "13 am/pm"},
        {"c", afternoon, "31.12.2024 13:14:05"},
        {"c", midnight, "01.05.2025"},
        {"", afternoon, "31.12.2024 13:14:05"},
        {"t", afternoon, "13:14"},
        {"TT", afternoon, "13:14:05"},
        {"ddddd", afternoon, "31.12.2024"},
        {"dddddd", afternoon, "31 декабря 2024 г."},
        {"ddddd t", night, "01.05.2025 00:30"},
        {"hh:nn:ss.zzz", afternoon, "13:14:05.007"},
        {"s.z", afternoon, "5.7"},
        {"h:m", afternoon, "13:14"},
        {"m/d/yy", afternoon, "12.31.24"},
        {"'c t' \"a/p\" e", afternoon, "c t a/p e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepFormatDateTime(QString::fromUtf8(c.pattern), c.value).toStdString(), c.text) << c.pattern;
}

// Month and day names are Russian on every machine (test_platform_gui runs
// this again under de_DE): a month after the day of the month takes the
// genitive, a month standing alone the nominative.
TEST(RepFormat, MonthAndDayNamesAreRussianWhateverTheLocale) {
    const QDateTime newYearsEve(QDate(2024, 12, 31), QTime(23, 5));  // a Tuesday
    const QDateTime mayDay(QDate(2025, 5, 1), QTime(0, 0));         // a Thursday
    const struct {
        const char* pattern;
        const QDateTime& value;
        const char* text;
    } cases[] = {
        {"dd mmmm yyyy", newYearsEve, "31 декабря 2024"},
        {"d mmmm yyyy 'г.'", mayDay, "1 мая 2025 г."},
        {"'«'dd'» 'mmmm yyyy", newYearsEve, "«31» декабря 2024"},
        {"mmmm yyyy", newYearsEve, "декабрь 2024"},
        {"MMMM", mayDay, "май"},
        {"mmmm, d", mayDay, "май, 1"},
        {"yyyy, mmmm", newYearsEve, "2024, декабрь"},
        {"dddd, mmmm yyyy", newYearsEve, "вторник, декабрь 2024"},
        {"dddd, d mmmm", mayDay, "четверг, 1 мая"},
        {"ddd dd mmm", mayDay, "чт 01 мая"},
        {"mmm yy", mayDay, "май 25"},
        {"dd.mm hh:nn mmmm", newYearsEve, "31.12 23:05 декабрь"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepFormatDateTime(QString::fromUtf8(c.pattern), c.value).toStdString(), c.text) << c.pattern;
    const char* months[][2] = {{"январь", "января"},   {"февраль", "февраля"}, {"март", "марта"},
                               {"апрель", "апреля"},   {"май", "мая"},         {"июнь", "июня"},
                               {"июль", "июля"},       {"август", "августа"},  {"сентябрь", "сентября"},
                               {"октябрь", "октября"}, {"ноябрь", "ноября"},   {"декабрь", "декабря"}};
    // Each month is checked both alone (nominative) and after a day (genitive), against the
    // table's two columns.
    for (int m = 1; m <= 12; ++m) {
        const QDateTime first(QDate(2024, m, 1), QTime(0, 0));
        EXPECT_EQ(RepFormatDateTime(QStringLiteral("mmmm"), first).toStdString(), months[m - 1][0]);
        EXPECT_EQ(RepFormatDateTime(QStringLiteral("d mmmm"), first).toStdString(), std::string("1 ") + months[m - 1][1]);
    }
    // The dates run from 30 December 2024, a Monday, so index 0 is понедельник.
    const char* days[] = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(RepFormatDateTime(QStringLiteral("dddd"), QDateTime(QDate(2024, 12, 30).addDays(i), QTime(0, 0))).toStdString(),
                  days[i]);
}

TEST(RepVariablesTest, CategoriesGroupTheVariablesAfterThem) {
    // A name that starts with a blank is a category and takes the variables set after it. FREE
    // comes before any category, so it belongs to the empty category. Names match without regard
    // to case: "a" overwrites A with 5, and deleting "b" removes B. Categories are entries too, so
    // the six entries drop to 5.
    TRepVariables v;
    v.Set(QStringLiteral("FREE"), 1);
    v.Set(QStringLiteral(" Первая"), QString());
    v.Set(QStringLiteral("A"), 2);
    v.Set(QStringLiteral("B"), 3);
    v.Set(QStringLiteral(" Вторая"), QString());
    v.Set(QStringLiteral("C"), 4);
    v.Set(QStringLiteral("a"), 5); // an existing name keeps its place
    EXPECT_EQ(v.Categories(), QStringList({QStringLiteral(" Первая"), QStringLiteral(" Вторая")}));
    EXPECT_EQ(v.VariablesOf(QStringLiteral(" Первая")), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(v.VariablesOf(QString()), QStringList({QStringLiteral("FREE")}));
    EXPECT_EQ(v.Value(QStringLiteral("A")).toInt(), 5);
    // An unknown name gives a null value, not an error.
    EXPECT_TRUE(v.Value(QStringLiteral("none")).isNull());
    v.Delete(QStringLiteral("b"));
    EXPECT_EQ(v.Count(), 5);
}

} // namespace
