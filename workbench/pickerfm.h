// What the picker windows share: the list pickers of selectlistfm.h, the
// grid picker of spronefm.h (both on TPickerFm) and the tree picker of
// treepickfm.h (a tree window, so it takes TPickerChoice on its own).
//
// Closing: a pick makes the result and closes the window with Selected
// set, leaving closes it with Selected cleared; exec() answers mrOk (1)
// exactly when Selected is set at the close, mrCancel (2) however else the
// window was closed (Esc, the close box). Each window clears Selected when
// it shows.
//
// The first showing restores the saved placement (the size) and keeps the
// position the owner chose; later showings leave both alone.
#pragma once

#include "workbench/modalfm.h"

namespace tamsel::workbench {

class TPickerChoice {
public:
    // Set by a pick, cleared by leaving.
    bool Selected = false;

    // The first showing's set-up; a no-op afterwards.
    void PrepareFirstShow();

protected:
    explicit TPickerChoice(QDialog* window) : window_(window) {}
    virtual ~TPickerChoice() = default;
    TPickerChoice(const TPickerChoice&) = delete;
    TPickerChoice& operator=(const TPickerChoice&) = delete;

    // What a window adds to the first showing, after the placement.
    virtual void FirstShowSetUp() {}
    // Closes the window with the choice taken (true) or dropped.
    void CloseChosen(bool chosen);
    // The code exec() answers for the close under way.
    int CloseResult() const;

private:
    QDialog* window_;
    bool firstShowDone_ = false;
};

class TPickerFm : public TModalFm, public TPickerChoice {
    Q_OBJECT
public:
    virtual void MakeResultAExecute() = 0;
    void SelectAExecute();
    virtual void ExitAExecute();

    void done(int result) override;

protected:
    explicit TPickerFm(QWidget* parent) : TModalFm(parent), TPickerChoice(this) {}
};

} // namespace tamsel::workbench
