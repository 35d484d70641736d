#include "script/host/scriptdm.h"

#include "base/utf8out.h"
#include "data/datamd.h"
#include "data/memoryaccount.h"
#include "data/messagebox.h"
#include "data/progresswindow.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "data/transaction.h"
#include "data/toolbarutils.h"
#include "script/engine/memory.h"
#include "script/host/hoststate.h"
#include "script/host/lib_stringlist.h"
#include "script/host/lib_system.h"
#include "script/host/libsupport.h"
#include "script/host/linehookticker.h"
#include "script/host/tracer.h"
#include "script/host/unitrequest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <utility>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

TScriptDm*& CurrentModule() {
    static TScriptDm* module = nullptr;
    return module;
}

void HideProgressWhenShown() {
    if (data::TProgressFm* p = data::ProgressFm())
        p->HideProgress();
}

// Says how a run ended in error: the error box (none for a statement the
// user stopped), the message window's line, and the transactions rolled
// back. Nothing of it raises: a part that fails (a run that used up the
// memory may leave too little for it) is left out; for the box, the error
// line goes to standard error as the unattended box writes it, taking no
// storage.
void ReportFailedRun(TScriptEngine& e) noexcept {
    try {
        HideProgressWhenShown();
    } catch (...) {
    }
    const QString module = e.LastErrorModule();
    const qint32 position = e.LastErrorPosition();
    const quint16 code = e.LastErrorCode();
    QString where;
    try {
        where = module + QLatin1Char('(') + QString::number(position) + QStringLiteral(") ") +
                ErrorCodeToText(code, e.LastErrorParam());
        // A statement the user stopped needs no box: the stop was asked for.
        if (!EndedByStoppedStatement(e))
            data::ShowError(QStringLiteral("Script Error: Error in ") + where);
    } catch (...) {
        base::TUtf8Out line(stderr);
        line.Put("Script Error: Error in ").Put(module).Put("(").Put(position).Put(") ");
        if (code == erOutOfMemory)
            line.Put(ErrorCodeToText(code, QString())); // a literal text
        line.Put("\n");
    }
    try {
        WriteLog(QStringLiteral("Ошибка в модуле: ") + where);
    } catch (...) {
    }
    try {
        RollBackAfterFailedRun();
    } catch (...) {
    }
}

} // namespace

void ExecuteMainGuarded(TScriptEngine& e) {
    try {
        e.ExecuteMain();
    } catch (const std::bad_alloc&) {
        e.SetRunError(&e, erOutOfMemory);
    } catch (const std::exception& ex) {
        e.SetRunErrorText(&e, kRunErrorCode, ExceptionMessage(ex));
    } catch (...) {
        e.SetRunErrorText(&e, kRunErrorCode, QStringLiteral("unknown error"));
    }
    // The watch window shows the values the run ended with; the run's
    // storage goes next. Showing them may fail (memory): the run is over
    // all the same.
    try {
        if (WatchRefreshHook)
            WatchRefreshHook(true);
    } catch (...) {
    }
}

namespace {

// Rolls back what every connection still holds open and tells each in the
// message window, the reason after the connection's name; true when there
// was any.
bool RollBackOpenTransactions(const QString& reason) {
    bool any = false;
    for (const data::TDiscardedTransaction& t : data::RollbackOpenTransactions()) {
        any = true;
        if (t.Lost)
            WriteLog(QStringLiteral("Соединение %1 потеряно: его транзакция не подтверждена").arg(t.Name));
        else if (!t.Error.isEmpty())
            WriteLog(QStringLiteral("Откат транзакции соединения %1 не удался: %2").arg(t.Name, t.Error));
        else
            WriteLog(QStringLiteral("Транзакция соединения %1 отменена: %2").arg(t.Name, reason));
    }
    return any;
}

} // namespace

void RollBackAfterFailedRun() { RollBackOpenTransactions(QStringLiteral("скрипт завершился с ошибкой")); }

bool RollBackBeforeLogout() {
    return RollBackOpenTransactions(QStringLiteral("она не была подтверждена до отключения"));
}

TScriptDm::TScriptDm() : previous_(CurrentModule()) {
    // The streams and SQL objects scripts make charge the run's memory
    // account, before the data module makes any.
    data::SetMemoryAccount({[](qint64 bytes) { engine::memory::Reserve(bytes); },
                            [](qint64 bytes) { engine::memory::Charge(bytes); }});
    CurrentModule() = this;
    DataModuleCreate();
}

TScriptDm::~TScriptDm() {
    DataModuleDestroy();
    if (CurrentModule() == this)
        CurrentModule() = previous_;
}

TScriptDm* TScriptDm::Instance() { return CurrentModule(); }

void TScriptDm::DataModuleCreate() {
    engine_ = std::make_unique<TScriptEngine>(nullptr);
    engine_->OnLine = HostLineHook;
    engine_->LineHookDue = &HostLineHookDue;
    engine_->OnUnitRequest = HostUnitRequestHandler;
    engine_->MaxNesting = 1000;
    currentScriptText_.clear();
    SeedRandom();
    // Calculated fields of SQL objects call their procedure in the host engine.
    if (data::TDataMd* md = data::TDataMd::Instance())
        md->SetProcedureCaller([this](const QString& procName) { CallProcedureByName(engine_.get(), procName); });
}

void TScriptDm::DataModuleDestroy() {
    if (data::TDataMd* md = data::TDataMd::Instance())
        md->SetProcedureCaller(nullptr);
    try {
        engine_.reset();
    } catch (const std::exception& e) {
        data::ShowErrorWithException(QStringLiteral("Error free PASCAL-Interpretator:"), ExceptionMessage(e));
    } catch (...) {
        data::ShowErrorWithException(QStringLiteral("Error free PASCAL-Interpretator:"), QStringLiteral("unknown error"));
    }
}

namespace {

[[noreturn]] void RaiseTooLarge(const QString& name) {
    throw data::EDataError(QStringLiteral("Script %1 is larger than %2 MB and is not loaded")
                               .arg(name)
                               .arg(kMaxSourceBytes >> 20));
}

// The length of a stored script's text in characters, asked of the
// database so that a text too large to compile is refused without being
// read; -1 when the database cannot tell (a server without length()).
qint64 StoredTextLength(int sql, const QVariant& id) {
    data::SetSQLText(sql, QStringLiteral("select length(SCRDATA) as SCRLENGTH from MX_SCR where ID=:ID"), false);
    data::SetParamAs(sql, QStringLiteral("ID"), id, data::vAsVariant);
    try {
        data::SQLOpen(sql);
    } catch (const data::EDataError&) {
        return -1;
    }
    bool ok = false;
    const qint64 length = data::GetFieldAs(sql, QStringLiteral("SCRLENGTH"), data::vAsVariant).toLongLong(&ok);
    return ok ? length : -1;
}

} // namespace

QString TScriptDm::ReadScriptText(const QString& name, bool reportMissing) {
    QString result = kNoScript;
    {
        data::TScopedSQL scoped;
        const int sql = scoped.Handle();
        data::SetSQLText(sql, QStringLiteral("select ID from MX_SCR where nameup=:NAME and ISFOLDER<>1"), false);
        data::SetParamAs(sql, QStringLiteral("NAME"), name.toUpper(), data::vAsString);
        data::SQLOpen(sql);
        const QVariant id = data::SQLObjectOf(sql).DataSet.isEmpty()
                                ? QVariant()
                                : data::GetFieldAs(sql, QStringLiteral("ID"), data::vAsVariant);
        if (id.isNull()) {
            HideProgressWhenShown();
            if (reportMissing)
                data::ShowError(QStringLiteral("Script Error: Script unit not found:") + name);
        } else {
            // More characters than the engine compiles bytes can never be
            // compiled; a text within it is checked in bytes once read.
            if (StoredTextLength(sql, id) > kMaxSourceBytes)
                RaiseTooLarge(name);
            data::SetSQLText(sql, QStringLiteral("select SCRDATA from MX_SCR where ID=:ID"), false);
            data::SetParamAs(sql, QStringLiteral("ID"), id, data::vAsVariant);
            data::SQLOpen(sql);
            result = data::VToStr(data::GetFieldAs(sql, QStringLiteral("SCRDATA"), data::vAsVariant));
            if (result.size() > kMaxSourceBytes || Utf8Size(result) > kMaxSourceBytes)
                RaiseTooLarge(name);
        }
    }
    return result == kNoScript ? result : data::FromDatabaseText(result);
}

bool TScriptDm::LoadScriptByName(const QString& name, bool reportMissing) {
    currentScriptText_ = ReadScriptText(name, reportMissing);
    if (currentScriptText_ == kNoScript)
        return false;
    engine_->LoadSource(currentScriptText_);
    return true;
}

TScriptDm::TRunResult TScriptDm::RunScriptByName(const QString& name, bool reportMissing) {
    // A stop requested from inside a run leaves the state 0 before that run
    // has returned: its engine is still executing and must not be recompiled.
    if (ScriptRunState == 0 && !EngineInRun()) {
        // A script that is there but cannot be read (a database error, a
        // text too large) failed, and the box has said why; only a script
        // that is not there was not run.
        bool loaded = false;
        try {
            loaded = LoadScriptByName(name, reportMissing);
        } catch (const std::exception& e) {
            data::ShowErrorWithException(QStringLiteral("Script Error:"), ExceptionMessage(e));
            return TRunResult::Failed;
        } catch (...) {
            data::ShowError(QStringLiteral("Script Error: unknown error"));
            return TRunResult::Failed;
        }
        if (!loaded)
            return TRunResult::NotRun;
        RunLogId = -1;
        CurrentScriptName = name;
        ClearLog();
    }
    return RunLoadedScript();
}

TScriptDm::TRunResult TScriptDm::RunLoadedScript() {
    const QDateTime start = QDateTime::currentDateTime();
    if (ScriptRunState == 3) {
        ScriptRunState = 1;
        return TRunResult::NotRun;
    }
    if (ScriptRunState != 0 || EngineInRun())
        return TRunResult::NotRun;
    TRunResult result = TRunResult::Succeeded;
    // Only the run it was asked for holds its end lines.
    const bool hold = holdNextEnd_;
    holdNextEnd_ = false;
    heldDone_.clear();
    heldTime_.clear();
    ScriptRunState = 1;
    TRunScope inRun(*this);
    TScriptEngine& e = *engine_;
    bool finished = false;
    // The run's last step cannot fail: the state is idle again whatever the
    // message window or the progress window meet (a run that used up the
    // memory may leave too little to write the line).
    auto finish = [&]() noexcept {
        finished = true;
        ScriptRunState = 0;
        try {
            const QString time = QStringLiteral("Time of performance: ") +
                                 data::FormatElapsed(start, QDateTime::currentDateTime()).Text;
            if (hold && result == TRunResult::Succeeded)
                heldTime_ = time;
            else
                WriteLog(time);
        } catch (...) {
        }
        try {
            HideProgressWhenShown();
        } catch (...) {
        }
    };
    try {
        if (e.LastErrorCode() == 0) {
            WriteLog(QStringLiteral("Скрипт запущен (") + e.ModuleName + QLatin1Char(')'));
            TracedRun = 0;
            SetWriteLogTrace(0);
            ExecuteMainGuarded(e);
        }
        // The run's storage goes before anything is reported, so that a run
        // that ran out of memory leaves enough for its report.
        e.ResetRuntime();
        if (e.LastErrorCode() != 0) {
            result = TRunResult::Failed;
            ReportFailedRun(e);
        } else {
            const QString done = QStringLiteral("Скрипт закончил работу без ошибок (") + e.ModuleName + QLatin1Char(')');
            if (hold)
                heldDone_ = done;
            else
                WriteLog(done);
        }
        finish();
        FreeStringListsMarkedForEndOfRun();
        if (data::ProgressFm())
            data::FreeProgressFm();
    } catch (...) {
        if (!finished)
            finish();
        throw;
    }
    return result;
}

TScriptDm::THeldEndLines TScriptDm::TakeHeldEndLines() {
    holdNextEnd_ = false;
    return {std::exchange(heldDone_, QString()), std::exchange(heldTime_, QString())};
}

void TScriptDm::THeldEndLines::Write(bool succeeded) const noexcept {
    try {
        if (succeeded && !Done.isEmpty())
            WriteLog(Done);
        if (!Time.isEmpty())
            WriteLog(Time);
    } catch (...) {
    }
}

quint16 HostLineHook(void*, TScriptEngine*, qint32) {
    LineHookCalled();
    if (MessagePumpHook && PumpDue())
        MessagePumpHook();
    const quint8 state = ScriptRunState;
    if (WatchRefreshHook)
        WatchRefreshHook(false);
    return state == 0 ? erStop : 0;
}

TProcedure* FindProcedureByName(TScriptEngine* engine, const QString& procName) {
    if (TProcedure* proc = engine->FindScriptProcedure(procName))
        return proc;
    // "UNIT.PROC": the procedures of a used script unit are attached to the
    // engine under their plain names.
    const qsizetype dot = procName.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return nullptr;
    const QString unit = procName.left(dot).trimmed().toUpper();
    TScriptStringList& uses = engine->UsesList();
    for (int i = 0; i < uses.Count(); ++i)
        if (uses.GetItem(i).toUpper() == unit)
            return engine->FindScriptProcedure(procName.mid(dot + 1).trimmed());
    return nullptr;
}

void CallProcedureByName(TScriptEngine* engine, const QString& procName) {
    if (!engine || procName.isEmpty())
        return;
    TProcedure* proc = FindProcedureByName(engine, procName);
    if (!proc)
        return;
    // Outside a run ScriptRunState is 0, which the host's and the tracer's
    // line hooks read as a stop request: a call made then runs without the
    // hook, so it is not cut off at its first statement.
    const LineHook hook = engine->OnLine;
    const bool outsideRun = (hook == HostLineHook || hook == TraceLineHook) && ScriptRunState == 0;
    if (outsideRun)
        engine->OnLine = nullptr;
    TVarList params;
    TScriptVariant* r = engine->CallScriptProcedure(proc, &params);
    if (outsideRun)
        engine->OnLine = hook;
    if (r)
        DestroyVariant(r);
    ClearVariableList(params);
}

int GetLineError() {
    TScriptDm* dm = TScriptDm::Instance();
    if (!dm || dm->Engine()->LastErrorPosition() < 0)
        return 1;
    return PositionToLine(dm->CurrentScriptText(), dm->Engine()->LastErrorPosition());
}

} // namespace tamsel::host
