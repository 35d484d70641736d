/*
 * Builds a top-level dialog whose zero-margin vertical layout holds a stretching client layout
 * above a status bar. The status text sits in a stretching label inside that bar.
 */
#include "workbench/modalfm.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

TModalFm::TModalFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ModalFm"));
    // Qt::Window makes it a window with its own frame even when it has a parent.
    setWindowFlags(Qt::Window);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    client_ = new QVBoxLayout;
    client_->setContentsMargins(0, 0, 0, 0);
    client_->setSpacing(0);
    outer->addLayout(client_, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    statusText_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(statusText_, 1);
    outer->addWidget(StatusBar1);
}

void TModalFm::SetStatusText(const QString& text) { statusText_->setText(text); }

QString TModalFm::StatusText() const { return statusText_->text(); }

} // namespace tamsel::workbench
