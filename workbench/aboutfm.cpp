#include "workbench/aboutfm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#ifndef TAMSEL_VERSION
#define TAMSEL_VERSION "unknown"
#endif

namespace tamsel::workbench {

QString ProgramVersion() { return QStringLiteral(TAMSEL_VERSION); }

TAboutFm::TAboutFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutFm"));
    setWindowTitle(QStringLiteral("О программе..."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    TitleLb = new QLabel(this);
    TitleLb->setObjectName(QStringLiteral("TitleLb"));
    TitleLb->setAlignment(Qt::AlignCenter);
    QFont big = TitleLb->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    TitleLb->setFont(big);
    layout->addWidget(TitleLb);

    VersionLb = new QLabel(QStringLiteral("Версия ") + ProgramVersion(), this);
    VersionLb->setObjectName(QStringLiteral("VersionLb"));
    VersionLb->setAlignment(Qt::AlignCenter);
    layout->addWidget(VersionLb);

    // The Qt library the program runs on, which may be newer than the one
    // it was built with.
    QtVersionLb = new QLabel(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), this);
    QtVersionLb->setObjectName(QStringLiteral("QtVersionLb"));
    QtVersionLb->setAlignment(Qt::AlignCenter);
    layout->addWidget(QtVersionLb);

    layout->addSpacing(8);
    OkBt = new QPushButton(QStringLiteral("OK"), this);
    OkBt->setObjectName(QStringLiteral("OkBt"));
    OkBt->setDefault(true);
    connect(OkBt, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(OkBt, 0, Qt::AlignCenter);

    // Wide enough for the caption beside the title bar's icon and buttons;
    // otherwise as large as its texts.
    TitleLb->setMinimumWidth(std::max(280, fontMetrics().horizontalAdvance(windowTitle()) + 160));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutFm::SetTitle(const QString& title) {
    TitleLb->setText(title);
    adjustSize();
}

} // namespace tamsel::workbench
