#include "reports/repdesignerui.h"

#include "data/messagebox.h"
#include "platform/reportdesign/repdesignerui.h"

namespace tamsel::reports {

namespace {

// Questions and messages in the program's boxes (captions and buttons from
// the language file; an unattended run prints them and takes the default);
// the file dialogs are Qt's.
class TProgramDesignerUi : public report::TRepQtDesignerUi {
public:
    TAnswer AskSaveChanges(QWidget*, const QString& text) override {
        // Escape keeps the designer open: nothing is lost by a stray key.
        switch (data::MessageBox(text, data::msConfirm, data::btYes, data::btCancel, data::btYes, data::btNo,
                                 data::btCancel)) {
        case data::mrYes: return TAnswer::Yes;
        case data::mrNo: return TAnswer::No;
        default: return TAnswer::Cancel;
        }
    }
    void ShowError(QWidget*, const QString& text) override { data::ShowError(text); }
    void ShowInfo(QWidget*, const QString& text) override { data::ShowInfo(text); }
};

} // namespace

report::TRepDesignerUi& ProgramDesignerUi() {
    static TProgramDesignerUi ui;
    return ui;
}

} // namespace tamsel::reports
