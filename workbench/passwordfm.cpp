/*
 * Lays out the login form and wraps it for callers that read and set its fields. TMxPasswordDlg
 * owns one parentless form, passes its getters and setters straight to the form's widgets, and
 * runs it with Execute, which reduces the dialog result to 1 or 2. PasswordDlgSlot holds one
 * shared dialog pointer, which is null until something stores a dialog there.
 */
#include "workbench/passwordfm.h"

#include "data/placement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tamsel::workbench {

TPasswordFm::TPasswordFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordFm"));
    setWindowTitle(QStringLiteral("Подключение к базе данных"));
    Label1 = new QLabel(QStringLiteral("База данных"), this);
    Label2 = new QLabel(QStringLiteral("Пользователь"), this);
    Label3 = new QLabel(QStringLiteral("Пароль"), this);
    DataBaseCb = new QComboBox(this);
    DataBaseCb->setObjectName(QStringLiteral("DataBaseCb"));
    DataBaseCb->setEditable(false); // only its own items
    DataBaseCb->setMinimumWidth(220);
    UserNameEd = new QLineEdit(this);
    UserNameEd->setObjectName(QStringLiteral("UserNameEd"));
    PasswordEd = new QLineEdit(this);
    PasswordEd->setObjectName(QStringLiteral("PasswordEd"));
    PasswordEd->setEchoMode(QLineEdit::Password);
    OkBt = new QPushButton(QStringLiteral("OK"), this);
    OkBt->setObjectName(QStringLiteral("OkBt"));
    CancelBt = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    Label1->setBuddy(DataBaseCb);
    Label2->setBuddy(UserNameEd);
    Label3->setBuddy(PasswordEd);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DataBaseCb, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(UserNameEd, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(PasswordEd, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBt);
    buttons->addWidget(CancelBt);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // With a fixed size the dialog follows its contents and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Escape and the close box reject the dialog with result 0; Execute maps that result to 2 like
    // Cancel.
    connect(OkBt, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBt, &QPushButton::clicked, this, [this] { done(2); });
}

void TPasswordFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centering runs on every show, after the base class has handled the event.
    data::CenterForm(this);
    FormShow();
}

void TPasswordFm::FormShow() {
    // Focus moves only to a password field that the caller has left enabled and visible.
    if (PasswordEd->isEnabled() && PasswordEd->isVisible())
        PasswordEd->setFocus(Qt::OtherFocusReason);
}

// The form has no parent and is deleted only here; copying is deleted, so there is one owner.
TMxPasswordDlg::TMxPasswordDlg() : form_(new TPasswordFm) {}

TMxPasswordDlg::~TMxPasswordDlg() { delete form_; }

QString TMxPasswordDlg::GetDatabaseCode() const { return form_->DataBaseCb->currentText(); }
QString TMxPasswordDlg::GetUserName() const { return form_->UserNameEd->text(); }
QString TMxPasswordDlg::GetPassword() const { return form_->PasswordEd->text(); }
void TMxPasswordDlg::SetPassword(const QString& password) { form_->PasswordEd->setText(password); }
void TMxPasswordDlg::SetUserName(const QString& name) { form_->UserNameEd->setText(name); }

void TMxPasswordDlg::SetDatabaseCode(const QString& code) {
    const int index = form_->DataBaseCb->findText(code, Qt::MatchFixedString); // case ignored
    // For example, with items "MAIN" and "TEST", the code "main" selects index 0 and "PROD" gives
    // -1.
    form_->DataBaseCb->setCurrentIndex(code.isEmpty() ? -1 : index);
}

QStringList TMxPasswordDlg::DatabaseItems() const {
    QStringList items;
    for (int i = 0; i < form_->DataBaseCb->count(); ++i)
        items << form_->DataBaseCb->itemText(i);
    return items;
}

void TMxPasswordDlg::SetDatabaseItems(const QStringList& items) {
    form_->DataBaseCb->clear();
    form_->DataBaseCb->addItems(items);
    // New items leave nothing selected until SetDatabaseCode picks one.
    form_->DataBaseCb->setCurrentIndex(-1);
}

int TMxPasswordDlg::Execute() {
    form_->PasswordEd->clear();
    // Making OK the default button lets Enter in the password field confirm the dialog.
    form_->OkBt->setDefault(true);
    form_->OkBt->setAutoDefault(true);
    form_->PasswordEd->setFocus(Qt::OtherFocusReason);
    const int result = form_->exec();
    return result == 1 ? 1 : 2;
}

// A function-local static gives one pointer for the whole program. It starts as null and is
// returned by reference so that callers can install or clear the dialog.
TMxPasswordDlg*& PasswordDlgSlot() {
    static TMxPasswordDlg* dialog = nullptr;
    return dialog;
}

} // namespace tamsel::workbench
