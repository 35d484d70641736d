// Installs the script tools into the lower layers at start-up: the text
// editor factory that OpenTextEditor (data/toolbarutils.h) uses, and the
// COMMONFORM procedures whose windows exist (SQLRunnerShow, the report and
// print-form trees). The windows built later add their COMMONFORM handlers
// here.
#pragma once

namespace tamsel::workbench {

void InstallScriptTools();
void UninstallScriptTools();

} // namespace tamsel::workbench
