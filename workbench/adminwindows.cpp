/*
 * Finds or creates the single administration windows by component name and hooks four of them to
 * COMMONFORM procedures. Each Show function passes ShowSingle a name and a factory; ShowSingle
 * looks the window up, casts it to the expected class, creates it only when that fails, and raises
 * it. Installing registers a show action and a plain factory for each procedure; uninstalling
 * clears the handlers of the names in kProcedures, so both must use the same list.
 */
#include "workbench/adminwindows.h"

#include "data/windowlist.h"
#include "script/host/lib_commonform.h"
#include "workbench/menutreefm.h"
#include "workbench/mxvartreefm.h"
#include "workbench/objviewerfm.h"
#include "workbench/usergroupfm.h"
#include "workbench/windowprocedures.h"

namespace tamsel::workbench {

namespace {

// The window of that class named name, made by create when there is none,
// brought to the front.
template <class F, class Create>
F* ShowSingle(const QString& name, Create create) {
    auto* window = qobject_cast<F*>(data::FindWindowByName(name));
    // A window found under that name but of another class casts to null, so a new one is made as
    // well.
    if (!window)
        window = create();
    data::BringWindowToFront(window);
    return window;
}

// Indexed by InstallAdminWindows and walked by UninstallAdminWindows; the object viewer has no
// procedure here.
const char* const kProcedures[] = {"UserGroupShow", "MenuShowTree", "VarShowTree", "IniShowTree"};

} // namespace

TUserGroupFm* ShowUserGroupWindow() {
    return ShowSingle<TUserGroupFm>(QStringLiteral("UserGroupFm"), [] { return new TUserGroupFm; });
}

TMenuTreeFm* ShowMenuTreeWindow() {
    return ShowSingle<TMenuTreeFm>(QStringLiteral("MenuTreeFm"), [] { return NewTreeWindow<TMenuTreeFm>(); });
}

TMxVarTreeFm* ShowVarTreeWindow() {
    return ShowSingle<TMxVarTreeFm>(QStringLiteral("MxVarTreeFm"), [] { return NewTreeWindow<TMxVarTreeFm>(); });
}

TMxIniTreeFm* ShowIniTreeWindow() {
    return ShowSingle<TMxIniTreeFm>(QStringLiteral("MxIniTreeFm"), [] { return NewTreeWindow<TMxIniTreeFm>(); });
}

TObjViewerFm* ShowObjViewerWindow() {
    return ShowSingle<TObjViewerFm>(QStringLiteral("ObjViewerFm"), [] { return new TObjViewerFm; });
}

void InstallAdminWindows() {
    InstallWindowProcedure(QLatin1String(kProcedures[0]), [] { ShowUserGroupWindow(); },
                           [] { return new TUserGroupFm; });
    InstallWindowProcedure(QLatin1String(kProcedures[1]), [] { ShowMenuTreeWindow(); },
                           [] { return NewTreeWindow<TMenuTreeFm>(); });
    InstallWindowProcedure(QLatin1String(kProcedures[2]), [] { ShowVarTreeWindow(); },
                           [] { return NewTreeWindow<TMxVarTreeFm>(); });
    InstallWindowProcedure(QLatin1String(kProcedures[3]), [] { ShowIniTreeWindow(); },
                           [] { return NewTreeWindow<TMxIniTreeFm>(); });
}

void UninstallAdminWindows() {
    for (const char* procedure : kProcedures)
        host::SetCommonFormHandler(QLatin1String(procedure), nullptr);
}

} // namespace tamsel::workbench
