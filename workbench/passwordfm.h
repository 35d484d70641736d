// The login dialog "Подключение к базе данных": a database code chosen from
// the offered connections, a user name and a password.
//
// TPasswordFm is the form; TMxPasswordDlg wraps it for the login (the image
// module owns one). Execute always starts with an empty password, so a
// password typed earlier never stays in the dialog.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tamsel::workbench {

class TPasswordFm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordFm(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *Label3;
    QComboBox* DataBaseCb;
    QLineEdit* UserNameEd;
    QLineEdit* PasswordEd;
    QPushButton* OkBt;
    QPushButton* CancelBt;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

class TMxPasswordDlg {
public:
    TMxPasswordDlg();
    ~TMxPasswordDlg();
    TMxPasswordDlg(const TMxPasswordDlg&) = delete;
    TMxPasswordDlg& operator=(const TMxPasswordDlg&) = delete;

    QString GetDatabaseCode() const;
    QString GetUserName() const;
    QString GetPassword() const;
    void SetPassword(const QString& password);
    void SetUserName(const QString& name);
    // A code among the items (letter case ignored) becomes the selection;
    // any other code clears the selection and the text.
    void SetDatabaseCode(const QString& code);
    QStringList DatabaseItems() const;
    void SetDatabaseItems(const QStringList& items);
    // Clears the password, focuses it and shows the dialog modally:
    // 1 for OK, 2 for Cancel (and the close box).
    int Execute();

    TPasswordFm* Form() const { return form_; }

private:
    TPasswordFm* form_;
};

// The login dialog the main window uses: the image module installs its own
// here while it lives; without one the main window makes its own.
TMxPasswordDlg*& PasswordDlgSlot();

} // namespace tamsel::workbench
