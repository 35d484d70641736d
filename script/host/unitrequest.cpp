/*
 * Resolves the unit names a script asks for, first among the built-in libraries and then as stored
 * scripts read through TScriptDm. A stored script is compiled in its own counted THostUnitEngine
 * and attached to the requesting engine. The new engine uses this same handler, so nested units
 * resolve the same way. A static chain of the names being compiled refuses a unit that is
 * requested again while it is still compiling. A failed read or compile is turned into an error on
 * the requesting engine.
 */
#include "script/host/unitrequest.h"

#include "script/host/lib_commonform.h"
#include "script/host/lib_cube.h"
#include "script/host/lib_dblog.h"
#include "script/host/lib_convert.h"
#include "script/host/lib_dialogs.h"
#include "script/host/lib_enterdlg.h"
#include "script/host/lib_filework.h"
#include "script/host/lib_inifiles.h"
#include "script/host/lib_log.h"
#include "script/host/lib_plugin.h"
#include "script/host/lib_progress.h"
#include "script/host/lib_runexternal.h"
#include "script/host/lib_reports.h"
#include "script/host/lib_sql.h"
#include "script/host/lib_sqlconnection.h"
#include "script/host/lib_sqldataset.h"
#include "script/host/lib_sqlevent.h"
#include "script/host/lib_streamwork.h"
#include "script/host/lib_stringlist.h"
#include "script/host/lib_system.h"
#include "script/host/lib_win.h"
#include "script/host/libsupport.h"
#include "script/host/scriptdm.h"

#include <QStringList>
#include <memory>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

// The counter lives in a function-local static, so it is zero before the first unit engine is
// built. It rises in each THostUnitEngine constructor and falls in each destructor.
int& LiveUnitCount() {
    static int count = 0;
    return count;
}

// The engine of a stored script unit; counted so that its release can be seen.
class THostUnitEngine : public TScriptEngine {
public:
    THostUnitEngine() : TScriptEngine(nullptr) { ++LiveUnitCount(); }
    ~THostUnitEngine() override { --LiveUnitCount(); }
};

// The stored units being compiled, outermost first.
QStringList& UnitChain() {
    static QStringList chain;
    return chain;
}

// Puts a name on the chain for exactly the life of the object, so the name is taken off again even
// when LoadSource throws.
struct TChainEntry {
    explicit TChainEntry(const QString& name) { UnitChain().append(name); }
    ~TChainEntry() { UnitChain().removeLast(); }
    TChainEntry(const TChainEntry&) = delete;
    TChainEntry& operator=(const TChainEntry&) = delete;
};

bool RegisterBuiltInUnit(TScriptEngine* engine, const QString& name) {
    // Names match case-sensitively and only exactly. For example, "system" is not found here and
    // is looked up as a stored script instead.
    if (name == QLatin1String("SYSTEM")) RegisterSystemUnit(engine);
    else if (name == QLatin1String("DBLOG")) RegisterDBLogUnit(engine);
    else if (name == QLatin1String("PROGRESS")) RegisterProgressUnit(engine);
    else if (name == QLatin1String("LOG")) RegisterLogUnit(engine);
    else if (name == QLatin1String("DIALOGS")) RegisterDialogsUnit(engine);
    else if (name == QLatin1String("WINDOWSLIST") || name == QLatin1String("SQLMONITOR") ||
             name == QLatin1String("MAINFORM")) {
    } else if (name == QLatin1String("SQL")) RegisterSqlUnit(engine);
    else if (name == QLatin1String("SQLCONNECTION")) RegisterSqlConnectionLibrary(engine);
    else if (name == QLatin1String("STREAMWORK")) RegisterStreamWorkLibrary(engine);
    else if (name == QLatin1String("SQLDATASET")) RegisterSqlDataSetLibrary(engine);
    else if (name == QLatin1String("STRINGLIST")) RegisterStringListUnit(engine);
    else if (name == QLatin1String("INIFILES")) RegisterIniFilesUnit(engine);
    else if (name == QLatin1String("CONVERT")) RegisterConvertUnit(engine);
    else if (name == QLatin1String("FILEWORK")) RegisterFileWorkUnit(engine);
    else if (name == QLatin1String("WIN")) RegisterWinUnit(engine);
    else if (name == QLatin1String("RUNEXTERNAL")) RegisterRunExternalUnit(engine);
    else if (name == QLatin1String("SQLEVENT")) RegisterSqlEventUnit(engine);
    else if (name == QLatin1String("PLUGIN")) RegisterPluginUnit(engine);
    else if (name == QLatin1String("COMMONFORM")) RegisterCommonFormUnit(engine);
    else if (name == QLatin1String("REPORTS")) RegisterReportsUnit(engine);
    else if (name == QLatin1String("ENTERDLG")) RegisterEnterDlgUnit(engine);
    else if (name == QLatin1String("CUBE")) RegisterCubeUnit(engine);
    else return false;
    // WINDOWSLIST, SQLMONITOR and MAINFORM also reach this line: they are accepted as found,
    // though nothing is registered for them.
    return true;
}

quint16 AttachStoredUnit(TScriptEngine* engine, const QString& name) {
    // For example, if A uses B and B uses A, compiling B asks for A while A is still on the chain.
    // That request fails here, case-insensitively, instead of recursing without end.
    if (UnitChain().contains(name, Qt::CaseInsensitive))
        return erUnitNotFound;
    TScriptDm* dm = TScriptDm::Instance();
    // With no TScriptDm instance the text stays kNoScript, so the name is reported as an unknown
    // unit.
    QString text = kNoScript;
    // A unit that is there but cannot be read (a database error, a text too
    // large) stops the compile with what went wrong, not as a unit not found.
    try {
        if (dm)
            text = dm->ReadScriptText(name, true);
    } catch (const std::exception& e) {
        engine->SetRunErrorText(engine, erCustom, ExceptionMessage(e));
        return erCustom;
    } catch (...) {
        engine->SetRunErrorText(engine, erCustom, QStringLiteral("unknown error"));
        return erCustom;
    }
    if (text == kNoScript)
        return erUnitNotFound;
    auto unit = std::make_unique<THostUnitEngine>();
    // Lets the unit's own uses clauses load their units through this same handler.
    unit->OnUnitRequest = HostUnitRequestHandler;
    {
        // The name stays on the chain only while the source compiles; the scope ends before the
        // error check.
        TChainEntry inChain(name);
        unit->LoadSource(text);
    }
    if (unit->LastErrorCode() != 0) {
        // The unit's own error (code, text, module and position) becomes
        // the requesting engine's, unless that one already has an error.
        const bool first = engine->LastErrorCode() == 0;
        engine->SetRunErrorText(unit.get(), unit->LastErrorCode(), unit->LastErrorParam());
        if (first) {
            // The const_cast writes through the engine's read-only error so it can take the unit's
            // position and module.
            TScriptError& e = const_cast<TScriptError&>(engine->Error());
            e.position = unit->LastErrorPosition();
            e.module = unit->LastErrorModule();
        }
        return erUnitNotFound;
    }
    // If the attach is refused, the unique_ptr frees the unit engine, and the live count drops
    // again.
    if (!engine->AttachUnit(unit.get(), true))
        return erCustom;
    // Only after a successful attach does the unique_ptr give up the engine, so it is no longer
    // freed here.
    unit.release();
    return 0;
}

} // namespace

int LiveScriptUnitEngines() { return LiveUnitCount(); }

quint16 HostUnitRequestHandler(void*, TScriptEngine* engine, const QString& unitName) {
    if (!engine)
        return erUnitNotFound;
    try {
        // Built-in names are tried first, so a stored script with a built-in name is never
        // compiled.
        if (RegisterBuiltInUnit(engine, unitName))
            return 0;
        return AttachStoredUnit(engine, unitName);
    } catch (const std::exception& e) {
        engine->SetRunErrorText(engine, erCustom, ExceptionMessage(e));
    } catch (...) {
        engine->SetRunErrorText(engine, erCustom, QStringLiteral("unknown error"));
    }
    // Reached only after an exception, whose message is already set on the engine.
    return erCustom;
}

} // namespace tamsel::host
