#include "workbench/scripttools.h"

#include "data/toolbarutils.h"
#include "script/host/lib_commonform.h"
#include "workbench/reptreefm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/sqlviewfm.h"

namespace tamsel::workbench {

void InstallScriptTools() {
    data::SetTextEditorFactory([]() -> data::TTextEditorWindow* { return new TScriptEditorFm; });
    host::SetCommonFormHandler(QStringLiteral("SQLRunnerShow"), [] { OpenSQLRunner(); });
    InstallReportTrees();
}

void UninstallScriptTools() {
    data::SetTextEditorFactory(nullptr);
    host::SetCommonFormHandler(QStringLiteral("SQLRunnerShow"), nullptr);
    UninstallReportTrees();
}

} // namespace tamsel::workbench
