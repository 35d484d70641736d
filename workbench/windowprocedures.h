// The COMMONFORM procedures that open a workbench window (the SQL runner,
// the administration windows, the report, print-form and cube template
// trees) and how they open it.
//
// In the workbench a procedure brings its window up. In the script
// runner's host mode (scriptrun --local-ini) nobody would see it: the window
// is made as usual, so that what opening it reads, and any failure of that,
// happens as in the workbench; then its caption goes to standard error
// followed by data::kNotShownUnattended (as the workbench's unattended run
// prints it), it is freed, and the script goes on.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tamsel::workbench {

enum class TWindowUse { Shown, Unattended };

void SetWindowUse(TWindowUse use);
TWindowUse WindowUse();

// Installs the procedure: show brings its window up; make makes a new one
// without showing it (for the unattended run).
void InstallWindowProcedure(const QString& procedure, std::function<void()> show, std::function<QWidget*()> make);

} // namespace tamsel::workbench
