/*
 * Appends a right-aligned row with an OK button and a Cancel button to a dialog's layout and
 * returns both. Cancel always rejects; OK accepts only when okAccepts is set, otherwise the caller
 * connects it.
 */
#include "olap/dialogs/dialogbuttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace tamsel::olap {

std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& okText,
                                                       const char* okName, const QString& cancelText,
                                                       const char* cancelName, bool okAccepts) {
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(QString::fromLatin1(okName));
    // OK is the default button, so Enter in the dialog presses it.
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    // With okAccepts false, OK does nothing until the caller connects it.
    if (okAccepts)
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    // The stretch pushes both buttons to the right end of the row.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel};
}

}  // namespace tamsel::olap
