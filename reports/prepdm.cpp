/*
 * Loads print-form templates from the MX_REPP or MX_REPPT tables, hands them to a plugin engine
 * for preview or design, and answers the engine's callback requests. TPRepDm makes itself the
 * current module and the print-forms dispatcher when constructed, and restores the previous ones
 * when destroyed, so instances nest. Engines are created on first use, one per kind (text or
 * graphic), from the plugin host set by SetPrintFormPluginHost, and are cached. Each engine's
 * callback goes to HandleEngineRequest, which saves templates and passes FUNCTION. requests to
 * HandleFunction; names starting with SQL go on to HandleSqlFunction. Answers go back through the
 * engine's FUNCTION.RESULT property.
 */
#include "reports/prepdm.h"

#include "base/conversionmessages.h"
#include "base/numbertext.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/strutils.h"
#include "reports/prformdispatch.h"
#include "reports/printerselect.h"
#include "reports/repdatamd.h"
#include "reports/speller.h"
#include "reports/templaterow.h"
#include "script/engine/rtl_datetime.h"
#include "script/engine/script_utils.h"
#include "script/host/libsupport.h"
#include "script/host/lib_reports.h"
#include "script/host/lib_system.h"
#include "script/host/scriptdm.h"

#include <cmath>

namespace tamsel::reports {

namespace {

// A function-local static gives one process-wide slot for the current module, set and restored by
// the constructor and destructor.
TPRepDm*& currentPrepDm() {
    static TPRepDm* module = nullptr;
    return module;
}

TPrintFormPluginHost*& pluginHost() {
    static TPrintFormPluginHost* host = nullptr;
    return host;
}

// The text kind uses MX_REPPT and the text engine class; the graphic kind uses MX_REPP.
QString tableOf(bool isText) { return isText ? QStringLiteral("MX_REPPT") : QStringLiteral("MX_REPP"); }
QString classOf(bool isText) { return isText ? kTextEngineClass : kGraphicEngineClass; }

} // namespace

TPrintFormPluginHost* SetPrintFormPluginHost(TPrintFormPluginHost* host) {
    // The previous host is returned so the caller can put it back.
    TPrintFormPluginHost* previous = pluginHost();
    pluginHost() = host;
    return previous;
}

TPrintFormPluginHost* PrintFormPluginHost() { return pluginHost(); }

// previous_ is captured in the initializer, before this instance takes the slot.
TPRepDm::TPRepDm() : previous_(currentPrepDm()) {
    currentPrepDm() = this;
    previousDispatcher_ = host::SetPrintFormsDispatcher(&DispatchPrintForms);
}

TPRepDm::~TPRepDm() {
    // The engines go first: their code lives in the package.
    graphic_.reset();
    text_.reset();
    // The slots are restored only while this instance still holds the current-module slot.
    if (currentPrepDm() == this) {
        currentPrepDm() = previous_;
        host::SetPrintFormsDispatcher(previousDispatcher_);
    }
}

TPRepDm* TPRepDm::Instance() { return currentPrepDm(); }

// ---------------------------------------------------------------------------
// Engines

plugin::TMxPluginObject* TPRepDm::GetEngine(bool IsText) {
    TPrintFormPluginHost* host = pluginHost();
    // Without a host, this throws instead of returning nullptr.
    if (!host)
        throw data::EDataError(QStringLiteral("Модули расширения недоступны: движок печатных форм не "
                                              "может быть загружен"));
    // The package is loaded on every call, before the cache is checked.
    host->LoadPluginPackage(kPrintFormPackage);
    std::shared_ptr<plugin::TMxPluginObject>& engine = IsText ? text_ : graphic_;
    if (engine)
        return engine.get();
    std::shared_ptr<plugin::TMxPluginObject> made = host->CreateOwnedPluginObject(classOf(IsText));
    // A missing class shows an error and returns nullptr. Nothing is cached, so the next call
    // tries again.
    if (!made) {
        data::ShowError(QStringLiteral("Класс не найден: ") + classOf(IsText));
        return nullptr;
    }
    // The callback captures this; the destructor releases both engines first.
    made->SetOnCallScript(
        [this](plugin::TMxPluginObject* sender, const QString& request) { HandleEngineRequest(sender, request); });
    made->SetName(IsText ? QStringLiteral("TesvikTx") : QStringLiteral("Tesvik"));
    engine = std::move(made);
    return engine.get();
}

plugin::TMxPluginObject& TPRepDm::RequireEngine(bool IsText) {
    plugin::TMxPluginObject* engine = GetEngine(IsText);
    // GetEngine has already shown its error, so the user sees that message and then this
    // exception.
    if (!engine)
        throw data::EDataError(QStringLiteral("Движок печатных форм недоступен: класс %1 не найден")
                                   .arg(classOf(IsText)));
    return *engine;
}

// ---------------------------------------------------------------------------
// Forms in the tables

int TPRepDm::FindPrintForm(const QString& Name, bool IsText) {
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(),
                     QStringLiteral(" select ID from ") + tableOf(IsText) +
                         QStringLiteral(" where NAMEUP=:NAMEUP and ISFOLDER<>1"),
                     true);
    // The match is on the upper-cased name against NAMEUP, and folder rows are excluded.
    data::SetParamAs(sql.Handle(), QStringLiteral("NAMEUP"), Name.toUpper(), data::vAsString);
    data::SQLOpen(sql.Handle());
    // No matching row reads as a null ID and gives -1.
    if (data::FieldIsNull(sql.Handle(), QStringLiteral("ID")))
        return -1;
    return data::GetFieldAs(sql.Handle(), QStringLiteral("ID"), data::vAsInteger).toInt();
}

QString TPRepDm::GetPrintFormName(int Id, bool IsText) {
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(),
                     QStringLiteral(" select ID,Name from ") + tableOf(IsText) + QStringLiteral(" where ID=") +
                         QString::number(Id) + QStringLiteral(" and ISFOLDER<>1"),
                     true);
    data::SQLOpen(sql.Handle());
    // With no row, the kNoPrintForm marker is returned instead of a name.
    if (data::SQLEof(sql.Handle()))
        return kNoPrintForm;
    return data::GetFieldAs(sql.Handle(), QStringLiteral("NAME"), data::vAsString).toString();
}

QString TPRepDm::GetTemplate(int Id, bool IsText) {
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(),
                     QStringLiteral("select NAME,DESCR,ID , REPDATA from ") + tableOf(IsText) +
                         QStringLiteral(" where ID=") + QString::number(Id),
                     true);
    data::SQLOpen(sql.Handle());
    // This query has no folder filter. A missing row shows an error and returns kNoPrintForm,
    // which HandOver compares against.
    if (data::SQLEof(sql.Handle())) {
        data::ShowError(QStringLiteral("Форма отчета не найдена: ID=") + QString::number(Id));
        return kNoPrintForm;
    }
    // REPDATA is read as a blob and decoded as UTF-8, matching the toUtf8 in SaveTemplate.
    return QString::fromUtf8(data::GetFieldAs(sql.Handle(), QStringLiteral("REPDATA"), data::vAsBlob).toByteArray());
}

bool TPRepDm::SaveTemplate(int Id, bool IsText, const QString& Template) {
    try {
        data::TScopedSQL sql;
        data::SetSQLText(sql.Handle(),
                         QStringLiteral("update ") + tableOf(IsText) + QStringLiteral(" SET REPDATA=:REPDATA  ") +
                             QStringLiteral(" where ID =") + QString::number(Id),
                         true);
        // The update text is prepared on the handle; WriteTemplateData writes the UTF-8 bytes for
        // this table and Id.
        WriteTemplateData(sql.Handle(), tableOf(IsText), Id, Template.toUtf8(), QStringLiteral("Печатная форма"));
        return true;
    } catch (const std::exception& e) {
        data::ShowErrorWithException(QStringLiteral("Ошибка сохранения печатной формы в базе данных!"), e);
        return false;
    }
}

void TPRepDm::RefreshProgramPrinterName() {
    const int index = data::LocalSettings().ProgramPrinterIndex;
    const QStringList printers = CurrentPrinterList().printerNames();
    // An index outside the printer list, such as -1, or 3 with two printers, gives an empty name.
    SetProgramPrinterName(index >= 0 && index < printers.size() ? printers.at(index) : QString());
}

// ---------------------------------------------------------------------------
// Hand-over

void TPRepDm::HandOver(const QString& Name, int Id, bool IsText, const QString& method) {
    // The engine is required before the template is read, so a missing engine throws before any
    // database access.
    plugin::TMxPluginObject& engine = RequireEngine(IsText);
    const QString printForm = GetTemplate(Id, IsText);
    // GetTemplate has already shown its error, so this returns quietly.
    if (printForm == kNoPrintForm)
        return;
    // An empty program printer name is not sent, so the engine keeps its own printer.
    if (!ProgramPrinterName().isEmpty())
        engine.SetProp(QStringLiteral("REPPRINTERNAME"), ProgramPrinterName());
    engine.SetProp(QStringLiteral("REPTEMPLATE"), printForm);
    engine.SetProp(QStringLiteral("REPNAME"), Name);
    // REPID goes to the engine as text and comes back from it in SAVETEMPLATE requests.
    engine.SetProp(QStringLiteral("REPID"), engine::IntToText(Id));
    engine.RunMethod(method);
}

void TPRepDm::PreviewPrintForm(const QString& Name, int Id, bool IsText) {
    RefreshProgramPrinterName();
    HandOver(Name, Id, IsText, QStringLiteral("PREVIEW"));
}

void TPRepDm::DesignPrintForm(const QString& Name, int Id, bool IsText) {
    // The printer name is refreshed before the question; a No answer returns without touching the
    // engine.
    RefreshProgramPrinterName();
    if (data::AskYesNo(QStringLiteral("Загрузить печатную форму ") + Name + QStringLiteral(" в редактор?")) !=
        data::mrYes)
        return;
    HandOver(Name, Id, IsText, QStringLiteral("DESIGN"));
}

// ---------------------------------------------------------------------------
// Engine requests

void TPRepDm::HandleEngineRequest(plugin::TMxPluginObject* Engine, const QString& Request) {
    if (!Engine)
        return;
    if (Request == QLatin1String("SAVETEMPLATE")) {
        const QString printForm = Engine->GetProp(QStringLiteral("REPTEMPLATE"));
        // Only the exact text "TRUE" selects the text table; an unparsable REPID becomes -1.
        const bool isText = Engine->GetProp(QStringLiteral("ISTXTREP")) == QLatin1String("TRUE");
        const int id = engine::StrToIntOrMinus1(Engine->GetProp(QStringLiteral("REPID")));
        if (SaveTemplate(id, isText, printForm)) {
            Engine->RunMethod(QStringLiteral("REFRESHCAPTION"));
        } else {
            // The engine keeps its changed caption and learns that nothing
            // was stored.
            Engine->SetProp(QStringLiteral("REPSAVED"), QStringLiteral("FALSE"));
        }
        return;
    }
    // "FUNCTION." is nine characters, so "FUNCTION.SUMPROPIS" passes "SUMPROPIS". "OBJFUNC." below
    // is eight.
    if (Request.startsWith(QLatin1String("FUNCTION."))) {
        HandleFunction(*Engine, Request.mid(9));
        return;
    }
    if (Request.startsWith(QLatin1String("OBJFUNC."))) {
        data::ShowInfo(QStringLiteral("Внешняя функция объекта ") + Request.mid(8));
        return;
    }
    // Any other request only refreshes the engine's caption.
    Engine->RunMethod(QStringLiteral("REFRESHCAPTION"));
}

void TPRepDm::HandleFunction(plugin::TMxPluginObject& engine, const QString& F) {
    // All three parameters are read once, before dispatch, whichever function uses them.
    const QString p0 = engine.GetProp(QStringLiteral("FUNCTION.PAR0"));
    const QString p1 = engine.GetProp(QStringLiteral("FUNCTION.PAR1"));
    const QString p2 = engine.GetProp(QStringLiteral("FUNCTION.PAR2"));
    auto result = [&engine](const QString& value) { engine.SetProp(QStringLiteral("FUNCTION.RESULT"), value); };
    // Requests whose failure becomes their result text.
    auto guarded = [&](const std::function<QString()>& body) {
        QString value;
        try {
            // The exception message becomes the result text, so nothing is thrown back into the
            // engine.
            value = body();
        } catch (const std::exception& e) {
            value = host::ExceptionMessage(e);
        }
        result(value);
    };
    auto notFound = [&F] { data::ShowError(QStringLiteral("Функция ") + F + QStringLiteral(" не найдена!")); };

    // Every name starting with SQL goes to the SQL handler, for example "SQLOPEN".
    if (F.startsWith(QLatin1String("SQL"))) {
        HandleSqlFunction(engine, F, p0, p1, p2);
    } else if (F == QLatin1String("INTPROPIS")) {
        TRepDataMd* md = TRepDataMd::Instance();
        qint32 value = 0;
        if (!engine::StrToInt32(p0.trimmed(), &value)) {
            // A text that is no number is not spelled as "minus one".
            result(QStringLiteral("INTPROPIS: ") + base::NotAValueMessage(p0, base::TValueKind::Integer));
            return;
        }
        // The speller of the report data module is used when one exists, and nullptr otherwise; p1
        // gives the scale.
        guarded([&] { return SpellIntegerByScale(md ? md->Speller() : nullptr, value, p1); });
    } else if (F == QLatin1String("SUMPROPIS")) {
        TRepDataMd* md = TRepDataMd::Instance();
        const std::optional<double> amount = base::ReadNumber(p0);
        if (!amount) {
            // Refused in the answer, as INTPROPIS refuses: nothing thrown
            // goes back into the engine that asked.
            result(QStringLiteral("SUMPROPIS: ") + base::NotANumberMessage(p0));
            return;
        }
        guarded([&] {
            // The amount is rounded to ten-thousandths: 12.34567 times 10000 is 123456.7, which
            // rounds to 123457, that is 12.3457.
            return SpellMoneyByScale(md ? md->Speller() : nullptr, p1,
                                     TCurrency::FromTenThousandths(qint64(std::llround(*amount * 10000.0))));
        });
    } else if (F == QLatin1String("SCRIPTRUN")) {
        // Without a script module nothing runs, and the result is empty.
        guarded([&] {
            if (host::TScriptDm* h = host::TScriptDm::Instance())
                host::CallProcedureByName(h->Engine(), p0);
            return QString();
        });
    } else if (F == QLatin1String("PLUS")) {
        guarded([&] {
            // An empty operand counts as 0. With p1 "2" and p2 "", the sum 2 is stored as text in
            // VAR. plus p0 upper-cased, and the result is empty.
            const double sum = host::StrToFloatChecked(p1.isEmpty() ? QStringLiteral("0") : p1) +
                               host::StrToFloatChecked(p2.isEmpty() ? QStringLiteral("0") : p2);
            engine.SetProp(QStringLiteral("VAR.") + p0.toUpper(), engine::FloatToText(sum));
            return QString();
        });
    } else if (F == QLatin1String("SETVAR")) {
        guarded([&] {
            // Variable names are upper-cased, so SETVAR with "x" and GETVAR with "X" reach the
            // same variable.
            engine.SetProp(QStringLiteral("VAR.") + p0.toUpper(), p1);
            return QString();
        });
    } else if (F == QLatin1String("GETVAR")) {
        guarded([&] { return engine.GetProp(QStringLiteral("VAR.") + p0.toUpper()); });
    } else if (F == QLatin1String("SYSUSER")) {
        result(data::GetSysUser());
    } else if (F == QLatin1String("SYSLOGINDATETIME")) {
        const auto text = engine::rtl::dateTimeToStr(data::GetSysLoginDateTime());
        // A failed conversion gives an empty result.
        result(text.ok() ? text.value : QString());
    } else if (F == QLatin1String("SYSLOGINID")) {
        result(engine::IntToText(data::GetSysLoginId()));
    } else if (F == QLatin1String("SYSUSERGROUPID")) {
        result(engine::IntToText(data::GetSysUserGroupId()));
    } else if (F == QLatin1String("SYSUSERROLE")) {
        result(data::GetSysUserRole());
    } else if (F == QLatin1String("SYSCOMPUTERNAME")) {
        result(data::GetSysComputerName());
    } else if (F == QLatin1String("SYSREPID")) {
        result(engine.GetProp(QStringLiteral("REPID")));
    } else if (F == QLatin1String("SYSREPNAME")) {
        result(engine.GetProp(QStringLiteral("REPNAME")));
    } else if (F == QLatin1String("SYSTEMPPATH")) {
        result(data::GetSysTempPath());
    } else if (F == QLatin1String("REPLACEMACROTEXT")) {
        QString text = p0;
        data::ReplaceMacroText(text, p1, p2);
        result(text);
    } else if (F == QLatin1String("SHOWOK")) {
        data::ShowInfo(p0);
        result(QString());
    } else {
        // An unknown name shows an error and writes no result.
        notFound(); // "SYS..." functions not listed included
    }
}

void TPRepDm::HandleSqlFunction(plugin::TMxPluginObject& engine, const QString& F, const QString& p0,
                                const QString& p1, const QString& p2) {
    // An unknown SQL object shows an error and writes no result.
    const int s = data::FindSQL(p0);
    if (s < 0) {
        data::ShowError(QStringLiteral("SQL-объект ") + p0 + QStringLiteral(" не найден!"));
        return;
    }
    // The operation is the text after "SQL". EOF answers TRUE or FALSE and GETSQL answers the SQL
    // text; every other operation answers an empty string.
    const QString op = F.mid(3);
    QString answer;
    if (op == QLatin1String("CLOSE")) data::SQLClose(s);
    else if (op == QLatin1String("OPEN")) data::SQLOpen(s);
    else if (op == QLatin1String("EOF")) answer = data::SQLEof(s) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    else if (op == QLatin1String("EXECUTE")) data::SQLExecute(s);
    else if (op == QLatin1String("SETSQL")) data::SetSQLText(s, p1, false);
    else if (op == QLatin1String("GETSQL")) answer = data::GetSQLText(s);
    else if (op == QLatin1String("PREPAREMACRO")) data::PrepareMacro(s);
    else if (op == QLatin1String("SETMACRO")) data::SetMacroAsIs(s, p1, p2);
    else if (op == QLatin1String("SETMACROSTR")) data::SetMacroStr(s, p1, p2);
    else if (op == QLatin1String("FIRST")) data::SQLFirst(s);
    else if (op == QLatin1String("NEXT")) data::SQLNext(s);
    else if (op == QLatin1String("PRIOR")) data::SQLPrior(s);
    else if (op == QLatin1String("LAST")) data::SQLLast(s);
    else {
        data::ShowError(QStringLiteral("Функция ") + F + QStringLiteral(" не найдена!"));
        return;
    }
    // A result is written for every recognised operation, so FUNCTION.RESULT is empty after an
    // action.
    engine.SetProp(QStringLiteral("FUNCTION.RESULT"), answer);
}

} // namespace tamsel::reports
