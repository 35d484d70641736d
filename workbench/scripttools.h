// Installs the script tools into the lower layers at start-up: the text
// editor factory that OpenTextEditor (data/toolbarutils.h) uses, the
// COMMONFORM procedures whose windows exist (SQLRunnerShow, the
// administration windows of adminwindows.h, the report and print-form trees)
// and the calls that reach the tracer (tracerlink.h). Uninstalling frees the
// tracer and the watch window, which use the script host.
#pragma once

namespace tamsel::workbench {

void InstallScriptTools();
void UninstallScriptTools();

} // namespace tamsel::workbench
