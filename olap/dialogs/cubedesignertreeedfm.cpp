#include "olap/dialogs/cubedesignertreeedfm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tamsel::olap {

TCubeDesignerTreeEdFm::TCubeDesignerTreeEdFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CubeDesignerTreeEdFm"));
    setWindowTitle(QStringLiteral("Новый вычислимый факт"));
    Label1 = new QLabel(QStringLiteral("Имя"), this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Label1->setBuddy(Edit);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit);
    layout->addLayout(buttons);
    resize(300, sizeHint().height());
}

void TCubeDesignerTreeEdFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Edit->setFocus();
    Edit->selectAll();
}

}  // namespace tamsel::olap
