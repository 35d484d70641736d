/*
 * Gives the pickers their closing and first-show behaviour: a pick makes the result before closing
 * with Selected set, and done() replaces any close code with mrOk or mrCancel, chosen by Selected.
 */
#include "workbench/pickerfm.h"

#include "data/messagebox.h"
#include "data/placement.h"

namespace tamsel::workbench {

void TPickerChoice::PrepareFirstShow() {
    if (firstShowDone_)
        return;
    // The owner's position is saved and put back, so the restored placement changes only the size.
    const QPoint at = window_->pos();
    data::RestoreFormPlacement(window_);
    window_->move(at);
    FirstShowSetUp();
    firstShowDone_ = true;
}

void TPickerChoice::CloseChosen(bool chosen) {
    Selected = chosen;
    window_->close();
}

int TPickerChoice::CloseResult() const { return Selected ? data::mrOk : data::mrCancel; }

void TPickerFm::SelectAExecute() {
    MakeResultAExecute();
    CloseChosen(true);
}

void TPickerFm::ExitAExecute() { CloseChosen(false); }

void TPickerFm::done(int) { TModalFm::done(CloseResult()); }

} // namespace tamsel::workbench
