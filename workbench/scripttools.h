// Installs the script tools into the lower layers at start-up: the text
// editor factory that OpenTextEditor (data/toolbarutils.h) uses, and the
// COMMONFORM procedures whose windows exist (SQLRunnerShow and the
// administration windows of adminwindows.h).
#pragma once

namespace tamsel::workbench {

void InstallScriptTools();
void UninstallScriptTools();

} // namespace tamsel::workbench
