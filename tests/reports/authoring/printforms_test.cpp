// The print-form bridge with the recording sample engine: what the
// routines hand the engine and in which order, the engine's requests, and
// what happens without an engine.
#include "../run/reportsfixture.h"

#include "data/localsettings.h"
#include "data/messagebox.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectnav.h"
#include "reports/prepdm.h"
#include "reports/printerselect.h"
#include "reports/speller.h"

#include <QLocale>
#include <QPluginLoader>

using namespace tamsel;
using namespace tamsel::test;
using reports::TPRepDm;

namespace {

QString SamplePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins/libtamselprintformsample.so");
}

// The plug-in module as far as the bridge sees it, over the sample package.
class TSampleHost : public reports::TPrintFormPluginHost {
public:
    // Every name is recorded, duplicates included. With missingPackage set it shows the box and
    // throws the same text, which the last test finds at the end of the run error. Otherwise the
    // sample is loaded only on the first call; later calls return early because package is already
    // set.
    void LoadPluginPackage(const QString& name) override {
        loads << name;
        if (missingPackage) {
            data::ShowError(QStringLiteral("Ошибка загрузки пакета \"%1\"").arg(name));
            throw data::EDataError(QStringLiteral("Ошибка загрузки пакета \"%1\"").arg(name));
        }
        if (package)
            return;
        // The loader is kept as a member, so the library is not unloaded while objects made from
        // its package are still in use.
        loader = std::make_unique<QPluginLoader>(SamplePath());
        package = qobject_cast<plugin::TMxPluginPackage*>(loader->instance());
        // qobject_cast yields null when the library's instance is not a TMxPluginPackage; the
        // loader's error text is then thrown.
        if (!package)
            throw data::EDataError(loader->errorString());
    }
    // Yields null, with no engine and no count, when no package is loaded or withClasses is off,
    // which is how the no-engine test is set up. Each object made is counted, and the returned
    // shared_ptr owns it.
    std::shared_ptr<plugin::TMxPluginObject> CreateOwnedPluginObject(const QString& className) override {
        if (!package || !withClasses)
            return nullptr;
        ++created;
        return std::shared_ptr<plugin::TMxPluginObject>(package->CreatePluginObject(className));
    }
    QStringList loads;
    bool missingPackage = false;
    bool withClasses = true;
    int created = 0;
    std::unique_ptr<QPluginLoader> loader; // the library stays loaded
    plugin::TMxPluginPackage* package = nullptr;
};

// Index 1 of this list is "LaserJet", the printer the first test picks through
// ProgramPrinterIndex.
class TwoPrinters : public reports::PrinterList {
public:
    QStringList printerNames() const override { return {QStringLiteral("Office"), QStringLiteral("LaserJet")}; }
};

class PrintFormTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // The previous host and printer list are kept so TearDown can put them back; the bridge is
        // made only after both are installed.
        previousHost = reports::SetPrintFormPluginHost(&host);
        previousPrinters = reports::SetPrinterList(&printers);
        bridge = std::make_unique<TPRepDm>();
        for (const char* table : {"MX_REPP", "MX_REPPT"}) {
            const QString t = QString::fromLatin1(table);
            // Folder 1 carries no REPDATA, so the only non-null templates are those of form 5; the
            // last save check counts on this.
            exec("insert into " + t + " (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values (1, 0, 'Папка', 'ПАПКА', 1)");
            exec("insert into " + t + " (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, REPDATA) values (?, 1, ?, ?, 0, ?)",
                 {5, QStringLiteral("Счёт-фактура"), QStringLiteral("СЧЁТ-ФАКТУРА"),
                  (QStringLiteral("template of ") + t).toUtf8()});
        }
    }
    void TearDown() override {
        // The bridge is destroyed before the host and printer list are put back. The program
        // printer index is reset so that a value a test sets does not reach the next test.
        bridge.reset();
        reports::SetPrinterList(previousPrinters);
        reports::SetPrintFormPluginHost(previousHost);
        data::LocalSettings().ProgramPrinterIndex = -1;
        ReportsTest::TearDown();
    }
    // The sample's record of the calls made on an engine (then emptied).
    static QStringList calls(plugin::TMxPluginObject* engine) {
        // A null engine yields a marker line, so a comparison with an expected call list fails
        // visibly instead of crashing.
        if (!engine)
            return {QStringLiteral("(no engine)")};
        const QString log = engine->GetProp(QStringLiteral("TEST.LOG"));
        engine->RunMethod(QStringLiteral("TEST.CLEAR"));
        // An empty log gives an empty list rather than the single empty string that split would
        // return.
        return log.isEmpty() ? QStringList() : log.split(QLatin1Char('\n'));
    }
    // Sends one request of the engine ("FUNCTION.PLUS|total|1|2"): the calls
    // the bridge made on the engine after reading a function's three
    // parameters.
    static QStringList request(plugin::TMxPluginObject* engine, const QString& text) {
        engine->SetProp(QStringLiteral("TEST.REQUESTS"), text);
        // Discards whatever the log already holds, so the result contains only the calls caused by
        // this send.
        calls(engine);
        engine->RunMethod(QStringLiteral("TEST.SEND"));
        QStringList effect = calls(engine);
        // The bridge reads three parameters for every FUNCTION request, even one such as
        // FUNCTION.SYSREPID that takes none. The three reads are checked here and stripped from
        // the result.
        if (text.startsWith(QLatin1String("FUNCTION."))) {
            EXPECT_EQ(effect.mid(0, 3), (QStringList{"get FUNCTION.PAR0", "get FUNCTION.PAR1", "get FUNCTION.PAR2"}));
            effect = effect.mid(3);
        }
        return effect;
    }
    // Returns the first line of the fixture's log with the module error prefix, or an empty string
    // if there is none.
    QString runError() const {
        for (const QString& line : log.Lines)
            if (line.startsWith(QStringLiteral("Ошибка в модуле: ")))
                return line;
        return {};
    }

    TSampleHost host;
    TwoPrinters printers;
    reports::TPrintFormPluginHost* previousHost = nullptr;
    reports::PrinterList* previousPrinters = nullptr;
    std::unique_ptr<TPRepDm> bridge;
};

TEST_F(PrintFormTest, PreviewAndDesignHandTheFormOverInOrder) {
    data::LocalSettings().ProgramPrinterIndex = 1;
    run(QStringLiteral("uses REPORTS; begin RepPrPreview(5); end."));
    EXPECT_EQ(runError(), QString());
    host.loads.removeDuplicates();
    EXPECT_EQ(host.loads, QStringList{reports::kPrintFormPackage});
    // Order handed over: printer name, template from MX_REPP (the graphic table), name, id, then
    // the PREVIEW run.
    EXPECT_EQ(calls(bridge->GraphicEngine()),
              (QStringList{"set REPPRINTERNAME=LaserJet", "set REPTEMPLATE=template of MX_REPP",
                           QStringLiteral("set REPNAME=Счёт-фактура"), "set REPID=5", "run PREVIEW"}));
    EXPECT_EQ(reports::LastReportId(), 5);
    EXPECT_EQ(reports::LastReportName(), QStringLiteral("Счёт-фактура"));
    EXPECT_EQ(bridge->GraphicEngine()->Name(), QStringLiteral("Tesvik"));

    // No program printer: the printer name is not handed over. The text
    // designer asks first and leaves the last report as it was.
    data::LocalSettings().ProgramPrinterIndex = -1;
    // LastReportId() gives an assignable reference, so the test can clear it before checking that
    // the text designer leaves it alone.
    reports::LastReportId() = 0;
    ui.answers = {data::mrYes};
    run(QStringLiteral("uses REPORTS; begin RepPrTxDesign(5); end."));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Загрузить печатную форму Счёт-фактура в редактор?"));
    EXPECT_EQ(calls(bridge->TextEngine()), (QStringList{"set REPTEMPLATE=template of MX_REPPT",
                                                        QStringLiteral("set REPNAME=Счёт-фактура"), "set REPID=5",
                                                        "run DESIGN"}));
    EXPECT_EQ(reports::LastReportId(), 0);
    ui.answers = {data::mrNo};
    run(QStringLiteral("uses REPORTS; begin RepPrDesign(5); end."));
    // Answering no: the graphic designer makes no engine calls, yet the report id is already
    // noted.
    EXPECT_EQ(calls(bridge->GraphicEngine()), QStringList());
    EXPECT_EQ(reports::LastReportId(), 5) << "the graphic designer notes the form before asking";
    // Three runs make two engines, one graphic and one text, so each engine kind is made once and
    // then reused.
    EXPECT_EQ(host.created, 2) << "one engine of each kind for the whole run";

    // A missing form or a folder: the box, and the script goes on.
    run(QStringLiteral("uses REPORTS, LOG; begin RepPrPreview(99); RepPrTxPreview(1); WriteLog('on'); end."));
    // Id 99 is missing and id 1 is a folder; both give "not found" boxes, each naming the engine
    // of its kind.
    EXPECT_EQ(boxTexts().mid(boxTexts().size() - 2),
              (QStringList{"Печатная форма Tesvik не найдена ID=99", "Печатная форма TesvikTx не найдена ID=1"}));
    // The script went on past both failures and logged "on".
    EXPECT_EQ(output(), QStringList{"on"});
}

TEST_F(PrintFormTest, FindByNameBindsTheNameAndSkipsFolders) {
    run(QStringLiteral("uses REPORTS, LOG; begin\n"
                       "  WriteLog(IntToStr(RepPrFindByName('счёт-ФАКТУРА')) + ' ' + IntToStr(RepPrTxFindByName('Папка')));\n"
                       "  WriteLog(IntToStr(RepPrFindByName('x'' or ISFOLDER<>1 or ''''=''')));\n"
                       "end."));
    // The match ignores case ('счёт-ФАКТУРА' finds 5) and skips the folder 'Папка' (-1). The
    // quoted text that would widen an SQL condition finds nothing, so the name is bound as a value
    // and not pasted into the query.
    EXPECT_EQ(output(), (QStringList{"5 -1", "-1"}));
}

TEST_F(PrintFormTest, VariablesAndPropertiesGoToTheEngineOfTheirOwnKind) {
    run(QStringLiteral("uses REPORTS, LOG; begin\n"
                       "  WriteLog('[' + RepPrTxGetVar('Sum') + ']');\n"
                       "  RepPrTxSetVar('Sum', '10'); WriteLog(RepPrTxGetVar('Sum'));\n"
                       "  RepPrTxSetProp('Copies', '2'); WriteLog(RepPrTxGetProp('Copies'));\n"
                       "end."));
    EXPECT_EQ(output(), (QStringList{"[]", "10", "2"}));
    // The stream text is the failure message: only the text engine may exist after the text
    // routines.
    EXPECT_EQ(bridge->GraphicEngine(), nullptr) << "the text routines made the graphic engine";
    EXPECT_EQ(calls(bridge->TextEngine()),
              (QStringList{"get VAR.Sum", "set VAR.Sum=10", "get VAR.Sum", "set Copies=2", "get Copies"}));
    // RepPrGetProp('VAR.a') reads what RepPrSetVar('a') wrote, so variables are engine properties
    // under a VAR. prefix.
    run(QStringLiteral("uses REPORTS, LOG; begin RepPrSetVar('a', 'b'); WriteLog(RepPrGetVar('a') + RepPrGetProp('VAR.a')); end."));
    EXPECT_EQ(output(), QStringList{"bb"});
}

TEST_F(PrintFormTest, EngineRequestsAnswerThroughTheEngineProperties) {
    // The object is named Q and stepped past its only row, so SQLEOF answers TRUE. The later cases
    // pass "q" and " Q ", so the name is matched ignoring case and surrounding blanks.
    const int q = data::CreateSQL(0, 0, QStringLiteral("Q"), false);
    data::SetSQLText(q, QStringLiteral("select 1 as N"), false);
    data::SQLOpen(q);
    data::SQLNext(q);
    plugin::TMxPluginObject* engine = bridge->GetEngine(false);
    ASSERT_TRUE(engine);
    engine->SetProp(QStringLiteral("REPID"), QStringLiteral("5"));
    engine->SetProp(QStringLiteral("REPNAME"), QStringLiteral("Счёт"));
    const QLocale previousLocale;
    // Russian locale for the spelling and for "2,5" in PLUS. The expected spelling of 21 comes
    // from the speller itself instead of a fixed text.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString twentyOne = reports::SpellIntegerByScale(reports->Speller(), 21, QString());
    const struct {
        const char* request;
        QStringList effect; // the engine calls after the request's own reads
        const char* box;
    } cases[] = {
        {"FUNCTION.SQLEOF|q", {"set FUNCTION.RESULT=TRUE"}, nullptr},
        {"FUNCTION.SQLGETSQL| Q ", {"set FUNCTION.RESULT=select 1 as N"}, nullptr},
        {"FUNCTION.SQLFIRST|Q", {"set FUNCTION.RESULT="}, nullptr},
        {"FUNCTION.SQLNOPE|Q", {}, "Функция SQLNOPE не найдена!"},
        {"FUNCTION.SQLOPEN|MISSING", {}, "SQL-объект MISSING не найден!"},
        {"FUNCTION.PLUS|total||2,5", {"set VAR.TOTAL=2.500000000000", "set FUNCTION.RESULT="}, nullptr},
        {"FUNCTION.PLUS|total|x|1", {QStringLiteral("set FUNCTION.RESULT='x' не является вещественным числом")}, nullptr},
        {"FUNCTION.SUMPROPIS|x|", {QStringLiteral("set FUNCTION.RESULT=SUMPROPIS: 'x' не является вещественным числом")}, nullptr},
        {"FUNCTION.INTPROPIS|21|", {"set FUNCTION.RESULT=" + twentyOne}, nullptr},
        {"FUNCTION.INTPROPIS|abc|", {QStringLiteral("set FUNCTION.RESULT=INTPROPIS: 'abc' не является целым числом")}, nullptr},
        {"FUNCTION.SETVAR|name|v", {"set VAR.NAME=v", "set FUNCTION.RESULT="}, nullptr},
        {"FUNCTION.GETVAR|Name", {"get VAR.NAME", "set FUNCTION.RESULT=v"}, nullptr},
        {"FUNCTION.SYSREPID", {"get REPID", "set FUNCTION.RESULT=5"}, nullptr},
        {"FUNCTION.SYSREPNAME", {"get REPNAME", QStringLiteral("set FUNCTION.RESULT=Счёт")}, nullptr},
        {"FUNCTION.SYSUSERROLE", {"set FUNCTION.RESULT=USER"}, nullptr},
        {"FUNCTION.REPLACEMACROTEXT|a #M b|M|1", {"set FUNCTION.RESULT=a 1 b"}, nullptr},
        {"FUNCTION.SCRIPTRUN|NoSuchProcedure", {"set FUNCTION.RESULT="}, nullptr},
        {"FUNCTION.SHOWOK|Готово", {"set FUNCTION.RESULT="}, "Готово"},
        {"FUNCTION.SYSXYZ", {}, "Функция SYSXYZ не найдена!"},
        {"FUNCTION.XYZ", {}, "Функция XYZ не найдена!"},
        {"OBJFUNC.Print", {}, "Внешняя функция объекта Print"},
        {"SOMETHING", {"run REFRESHCAPTION"}, nullptr},
    };
    // Each case must add exactly one box with the given text, or none at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const int boxesBefore = int(boxTexts().size());
        // The PLUS case shows an empty parameter counting as zero, the variable name upper-cased
        // (VAR.TOTAL), and the amount written back with a point and twelve decimals.
        EXPECT_EQ(request(engine, QString::fromUtf8(c.request)), c.effect);
        if (c.box) {
            ASSERT_EQ(boxTexts().size(), boxesBefore + 1);
            EXPECT_EQ(boxTexts().last(), QString::fromUtf8(c.box));
        } else {
            EXPECT_EQ(boxTexts().size(), boxesBefore);
        }
    }
    QLocale::setDefault(previousLocale);
}

// Amounts the engine asks for in digits group their thousands with the
// report's own separator on every machine (run again under de_DE).
TEST_F(PrintFormTest, AmountsInDigitsGroupThousandsAsReportsDo) {
    loadDigitScales();
    plugin::TMxPluginObject* engine = bridge->GetEngine(false);
    ASSERT_TRUE(engine);
    const struct {
        const char* request;
        const char* result;
    } cases[] = {
        {"FUNCTION.SUMPROPIS|1234567|DIG", "1 234 567 рублей 00 копеек"},
        {"FUNCTION.SUMPROPIS|-1000|DIG", "-1 000 рублей 00 копеек"},
        {"FUNCTION.INTPROPIS|1234567|KG", "1 234 567 килограммов"},
    };
    for (const auto& c : cases) {
        engine->SetProp(QStringLiteral("TEST.REQUESTS"), QString::fromUtf8(c.request));
        calls(engine);
        engine->RunMethod(QStringLiteral("TEST.SEND"));
        // mid(3) drops the three parameter reads. The expected text groups thousands with a plain
        // space whatever the machine's locale.
        EXPECT_EQ(calls(engine).mid(3), QStringList{"set FUNCTION.RESULT=" + QString::fromUtf8(c.result)}) << c.request;
    }
}

// The amounts an engine hands back are texts the program wrote, with a
// point: PLUS and SUMPROPIS read them under the machine's own locale, also
// where the point groups digits (the test program runs this test under
// de_DE and uk_UA as well, and it sets it_IT itself). There a text in the
// shape of a grouped whole number ("1.000", "1.500") is refused, saying why.
TEST_F(PrintFormTest, EngineAmountsWithAPointReadUnderTheMachinesLocale) {
    plugin::TMxPluginObject* engine = bridge->GetEngine(false);
    ASSERT_TRUE(engine);
    // 22500 ten-thousandths are 2.25, the sum 2 + 0.25 that the PLUS case below produces.
    const QString spelled = reports::SpellMoneyByScale(reports->Speller(), QString(),
                                                       reports::TCurrency::FromTenThousandths(22500));
    const QString why = QStringLiteral(": неясно, разделяет точка разряды или дробную часть");
    const QLocale machine;
    for (const QLocale& locale : {machine, QLocale(QStringLiteral("it_IT"))}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // True where the point groups digits, for example it_IT. There "1.000" could be a thousand
        // or a one.
        const bool pointGroups = locale.groupSeparator() == QStringLiteral(".");
        EXPECT_EQ(request(engine, QStringLiteral("FUNCTION.PLUS|total|2.000000000000|0.25")),
                  (QStringList{"set VAR.TOTAL=2.250000000000", "set FUNCTION.RESULT="}));
        // Where the point groups digits, "1.000" is refused with the reason; elsewhere it reads as
        // 1.
        const QStringList thousandOrOne =
            pointGroups ? QStringList{"set FUNCTION.RESULT='1.000' не является вещественным числом" + why}
                        : QStringList{"set VAR.TOTAL=1.000000000000", "set FUNCTION.RESULT="};
        EXPECT_EQ(request(engine, QStringLiteral("FUNCTION.PLUS|total|1.000|")), thousandOrOne);
        EXPECT_EQ(request(engine, QStringLiteral("FUNCTION.SUMPROPIS|2.250000000000|")),
                  (QStringList{"set FUNCTION.RESULT=" + spelled}));
        // 15000 ten-thousandths are 1.5, the reading of "1.500" where the point is the decimal
        // separator.
        const QString oneAndAHalf =
            pointGroups ? "SUMPROPIS: '1.500' не является вещественным числом" + why
                        : reports::SpellMoneyByScale(reports->Speller(), QString(),
                                                     reports::TCurrency::FromTenThousandths(15000));
        EXPECT_EQ(request(engine, QStringLiteral("FUNCTION.SUMPROPIS|1.500|")),
                  QStringList{"set FUNCTION.RESULT=" + oneAndAHalf});
    }
    // The machine locale is restored before the log is checked for a module error.
    QLocale::setDefault(machine);
    EXPECT_EQ(runError(), QString());
}

TEST_F(PrintFormTest, SavingATemplateChecksTheRowAndTellsTheEngine) {
    // The engine from GetEngine(true) saves into MX_REPPT, the text table. The bridge reads the
    // template, ISTXTREP and REPID, stores the template, then asks for REFRESHCAPTION.
    plugin::TMxPluginObject* engine = bridge->GetEngine(true);
    ASSERT_TRUE(engine);
    engine->SetProp(QStringLiteral("REPTEMPLATE"), QStringLiteral("новый текст"));
    engine->SetProp(QStringLiteral("REPID"), QStringLiteral("5"));
    engine->SetProp(QStringLiteral("TEST.REQUESTS"), QStringLiteral("SAVETEMPLATE"));
    calls(engine);
    engine->RunMethod(QStringLiteral("TEST.SEND"));
    EXPECT_EQ(calls(engine), (QStringList{"get REPTEMPLATE", "get ISTXTREP", "get REPID", "run REFRESHCAPTION"}));
    EXPECT_EQ(QString::fromUtf8(value(QStringLiteral("select REPDATA from MX_REPPT where ID=5")).toByteArray()),
              QStringLiteral("новый текст"));
    // The graphic table keeps its seeded bytes, so only the table chosen by the engine kind is
    // written.
    EXPECT_EQ(value(QStringLiteral("select REPDATA from MX_REPP where ID=5")).toByteArray(),
              QByteArray("template of MX_REPP"));

    // A folder, a missing row or an id that is no number: nothing is
    // stored, the cause is shown and the engine learns the save failed.
    for (const char* id : {"1", "77", "x"}) {
        SCOPED_TRACE(id);
        engine->SetProp(QStringLiteral("REPID"), QString::fromLatin1(id));
        calls(engine);
        engine->RunMethod(QStringLiteral("TEST.SEND"));
        EXPECT_EQ(calls(engine), (QStringList{"get REPTEMPLATE", "get ISTXTREP", "get REPID", "set REPSAVED=FALSE"}));
        // An id that is not a number is reported as -1.
        const QString expectedId = QString::fromLatin1(id) == QLatin1String("x") ? QStringLiteral("-1")
                                                                               : QString::fromLatin1(id);
        EXPECT_EQ(boxTexts().last(), QStringLiteral("Ошибка сохранения печатной формы в базе данных! Печатная форма ") +
                                         expectedId + QStringLiteral(" больше не существует"));
    }
    // Only form 5 holds a template: none of the three failed saves stored anything, not even on
    // folder 1.
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_REPPT where REPDATA is not null")).toInt(), 1);
}

TEST_F(PrintFormTest, WithoutAnEngineEveryRoutineEndsWithAClearError) {
    // With this flag the host returns no object, so every routine that needs an engine fails.
    host.withClasses = false;
    const char* graphic = "Движок печатных форм недоступен: класс MxDornal.Dornal не найден";
    const char* text = "Движок печатных форм недоступен: класс MxDornal.DornalTx не найден";
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"RepPrDesign(5)", graphic},          {"RepPrPreview(5)", graphic},
        {"RepPrTxDesign(5)", text},           {"RepPrTxPreview(5)", text},
        {"RepPrSetVar('a', 'b')", graphic},   {"RepPrTxSetVar('a', 'b')", text},
        {"s := RepPrGetVar('a')", graphic},   {"s := RepPrTxGetVar('a')", text},
        {"RepPrSetProp('a', 'b')", graphic},  {"RepPrTxSetProp('a', 'b')", text},
        {"s := RepPrGetProp('a')", graphic},  {"s := RepPrTxGetProp('a')", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const int boxesBefore = int(boxTexts().size());
        run(QStringLiteral("uses REPORTS, LOG; var s: string; begin %1; WriteLog('went on'); end.")
                .arg(QString::fromLatin1(c.call)));
        // The error ends with the class of the routine's own kind: Dornal for graphic routines,
        // DornalTx for text ones.
        EXPECT_TRUE(runError().endsWith(QString::fromUtf8(c.error))) << runError().toStdString();
        // The script stops at the failed routine, so "went on" is never logged.
        EXPECT_EQ(output().filter(QStringLiteral("went on")), QStringList());
        // The bridge's box, then the failed run's.
        ASSERT_EQ(boxTexts().size(), boxesBefore + 2);
        // The prefix "MxDornal.Dornal" also matches "MxDornal.DornalTx", so this line checks the
        // text routines' box as well.
        EXPECT_TRUE(boxTexts().at(boxesBefore).startsWith(QStringLiteral("Класс не найден: MxDornal.Dornal")));
    }
    // Finding a form needs no engine.
    run(QStringLiteral("uses REPORTS, LOG; begin WriteLog(IntToStr(RepPrFindByName('Счёт-фактура'))); end."));
    // Finding a form by name reads the table only and works without an engine.
    EXPECT_EQ(output(), QStringList{"5"});

    // No package: the plug-in module's box and error.
    host.missingPackage = true;
    // The host throws while loading the package, and its text ends the run error.
    run(QStringLiteral("uses REPORTS; begin RepPrPreview(5); end."));
    EXPECT_TRUE(runError().endsWith(QStringLiteral("Ошибка загрузки пакета \"MxDornal\""))) << runError().toStdString();
    // No plug-in module at all.
    reports::SetPrintFormPluginHost(nullptr);
    // With no host installed the bridge reports that plug-in modules are unavailable.
    run(QStringLiteral("uses REPORTS; begin RepPrPreview(5); end."));
    EXPECT_TRUE(runError().contains(QStringLiteral("Модули расширения недоступны"))) << runError().toStdString();
    // No engine was made at any point in this test: every attempt failed before an object was
    // created.
    EXPECT_EQ(host.created, 0);
}

} // namespace
