// TPickerFm: what the picker windows (the list pickers of selectlistfm.h
// and the grid picker of spronefm.h) share.
//
// Closing: SelectA makes the result (MakeResultA) and closes the window
// with Selected set, ExitA closes it with Selected cleared; exec() answers
// mrOk (1) exactly when Selected is set at the close, mrCancel (2) however
// else the window was closed (Esc, the close box). Each window clears
// Selected when it shows.
//
// The first showing restores the saved placement (the size) and keeps the
// position the owner chose; later showings leave both alone.
#pragma once

#include "workbench/modalfm.h"

namespace tamsel::workbench {

class TPickerFm : public TModalFm {
    Q_OBJECT
public:
    // Set by SelectA, cleared by ExitA.
    bool Selected = false;

    // The first showing's set-up; a no-op afterwards.
    void PrepareFirstShow();

    virtual void MakeResultAExecute() = 0;
    void SelectAExecute();
    virtual void ExitAExecute();

    void done(int result) override;

protected:
    explicit TPickerFm(QWidget* parent) : TModalFm(parent) {}
    // What a window adds to the first showing, after the placement.
    virtual void FirstShowSetUp() {}

private:
    bool firstShowDone_ = false;
};

} // namespace tamsel::workbench
