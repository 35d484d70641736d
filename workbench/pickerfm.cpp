#include "workbench/pickerfm.h"

#include "data/placement.h"
#include "data/messagebox.h"

namespace tamsel::workbench {

void TPickerFm::PrepareFirstShow() {
    if (firstShowDone_)
        return;
    const QPoint at = pos();
    data::RestoreFormPlacement(this);
    move(at);
    FirstShowSetUp();
    firstShowDone_ = true;
}

void TPickerFm::SelectAExecute() {
    MakeResultAExecute();
    Selected = true;
    close();
}

void TPickerFm::ExitAExecute() {
    Selected = false;
    close();
}

void TPickerFm::done(int) { TModalFm::done(Selected ? data::mrOk : data::mrCancel); }

} // namespace tamsel::workbench
