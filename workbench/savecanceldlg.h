// TSaveCancelDialog: the small modal dialogs of the administration windows
// (a menu item, a variable's value, a group, a user).
//
// A tool bar with "Сохранить" (F10) and "Отменить" (Esc), the same two in
// the pop-up menu, and the dialog's fields below; the dialog is as large as
// its contents and opens centred. Saving runs the virtual Save: the dialog
// closes when it answers true and stays open (for another try) when it
// answers false or raises, an exception shown in the error box.
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QToolBar;
class QVBoxLayout;

namespace tamsel::workbench {

class TSaveCancelDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSaveCancelDialog(QWidget* parent = nullptr);

    QToolBar* ToolBar1;
    QAction* SaveA;
    QAction* CancelA;

    // Shows the dialog modally under the caption; true when it was saved.
    bool ShowModal(const QString& caption);
    void SaveAExecute();
    void CancelAExecute();

protected:
    virtual bool Save() = 0;
    // The layout the fields go into, below the tool bar.
    QVBoxLayout* Fields() const { return fields_; }
    // A caption above a field.
    QLabel* AddLabel(const QString& text);
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* fields_;
};

} // namespace tamsel::workbench
