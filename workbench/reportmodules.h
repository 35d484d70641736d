// The report and cube modules as start-up creates them: the report data
// module, the print-form bridge module, and the cube data module with the
// handlers of the cube windows and the cube designer. The program block
// creates them in its order and so does the script runner, so that the
// REPORTS and CUBE units work the same in both. Each function returns what
// destroys its module.
//
// In an unattended run (the command line's run that closes when done, or
// the script runner) no report preview, report designer, cube window or
// cube designer is shown: each prints its caption to standard error and the
// script goes on, so that nothing waits for a user. A report preview still
// prepares the report, so that a template that fails fails there too.
#pragma once

#include <functional>

namespace tamsel::workbench {

std::function<void()> CreateReportDataModule(bool unattended);
std::function<void()> CreatePrintFormModule();
std::function<void()> CreateCubeDataModule(bool unattended);

} // namespace tamsel::workbench
