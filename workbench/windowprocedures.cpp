/*
 * Keeps a process-wide window use and installs COMMONFORM handlers that show a window, or, when
 * unattended, make it, report its caption and free it.
 */
#include "workbench/windowprocedures.h"

#include "data/messageboxui.h"
#include "script/host/lib_commonform.h"

#include <QWidget>

namespace tamsel::workbench {

namespace {

TWindowUse& use() {
    // A function-local static that starts as Shown until SetWindowUse changes it.
    static TWindowUse value = TWindowUse::Shown;
    return value;
}

void ReportUnseen(QWidget* window) { data::PrintUnattendedLine(window->windowTitle() + data::kNotShownUnattended); }

} // namespace

void SetWindowUse(TWindowUse value) { use() = value; }

TWindowUse WindowUse() { return use(); }

void InstallWindowProcedure(const QString& procedure, std::function<void()> show, std::function<QWidget*()> make) {
    host::SetCommonFormHandler(procedure, [show = std::move(show), make = std::move(make)] {
        if (use() == TWindowUse::Shown) {
            show();
            return;
        }
        QWidget* window = make();
        ReportUnseen(window);
        delete window;
    });
}

} // namespace tamsel::workbench
