// The options dialog of the Excel export: which pages, one sheet per page,
// open the file afterwards, and what formatting to copy.
//
// Showing loads every box and the page list from the filter; closing, by
// whichever button, writes them back. OK refuses a page list that does not
// read (the box names the bad piece) and keeps the dialog open. The page
// field takes only digits, "," and "-" from the keyboard.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tamsel::reports {

namespace xls {
class TfrXLSExport;
}

class TfrXLSExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrXLSExportForm(xls::TfrXLSExport& filter, QWidget* parent = nullptr);

    QCheckBox *chkOpen, *chkBreakPage, *chkFormat, *chkFont, *chkHeight, *chkColor, *chkWidth, *chkAlign,
        *chkBorder;
    QLabel* Label1;
    QLineEdit* ePage;
    QPushButton *Button1, *Button2;

    void FormShow();
    void chkFormatClick();
    void FormClose();

    // Accepting with a malformed page list shows the error and stays open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    xls::TfrXLSExport& filter_;
};

// Runs the dialog modally over the filter: 1 for OK, 2 for Cancel.
int RunXLSExportForm(xls::TfrXLSExport& filter);

} // namespace tamsel::reports
