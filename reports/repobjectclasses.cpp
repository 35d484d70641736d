/*
 * Registers the script table and string list report objects with the engine under their class
 * names, each with a display name, two further identifiers, the shared hint and a factory that
 * makes a fresh object, and unregisters them by the same class names.
 */
#include "reports/repobjectclasses.h"

#include "reports/mxscripttable.h"
#include "reports/mxstringlist.h"

namespace tamsel::reports {

void RegisterReportObjectClasses() {
    // Hint 55471 is the engine text "Вставить компонент 'Таблица'".
    report::RegisterNonVisualClass({TfrMXScriptTable::kClassName, QStringLiteral("MxScriptTable"),
                                    QStringLiteral("MX_FR_SCRIPTTABLE"), QStringLiteral("MX_FR_SCRIPTTABLECONTROL"),
                                    QStringLiteral("55471"), [] { return std::make_unique<TfrMXScriptTable>(); }});
    // Both classes share the same hint number.
    report::RegisterNonVisualClass({TfrMXStringList::kClassName, QStringLiteral("MxStringList"),
                                    QStringLiteral("MX_STRINGLIST"), QStringLiteral("MX_STRINGLISTCONTROL"),
                                    QStringLiteral("55471"), [] { return std::make_unique<TfrMXStringList>(); }});
}

// The class names passed here must match those used at registration.
void UnregisterReportObjectClasses() {
    report::UnregisterNonVisualClass(TfrMXScriptTable::kClassName);
    report::UnregisterNonVisualClass(TfrMXStringList::kClassName);
}

} // namespace tamsel::reports
