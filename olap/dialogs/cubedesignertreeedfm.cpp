/*
 * A small modal name prompt with one edit and OK and Cancel buttons. Each time it is shown, it
 * centres itself on the primary screen and selects the edit's whole text, which is kept from the
 * previous showing.
 */
#include "olap/dialogs/cubedesignertreeedfm.h"

#include "olap/dialogs/dialogbuttons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <tuple>

namespace tamsel::olap {

TCubeDesignerTreeEdFm::TCubeDesignerTreeEdFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CubeDesignerTreeEdFm"));
    setWindowTitle(QStringLiteral("Новый вычислимый факт"));
    Label1 = new QLabel(QStringLiteral("Имя"), this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Label1->setBuddy(Edit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit);
    std::tie(OkBtn, CancelBtn) =
        AddDialogButtons(this, layout, QStringLiteral("OK"), "OkBtn", QStringLiteral("Отмена"), "CancelBtn");
    // Width 300 and the layout's preferred height, so only the width is fixed.
    resize(300, sizeHint().height());
}

void TCubeDesignerTreeEdFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the primary screen on every showing; without a screen the position is left as it
    // is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Edit->setFocus();
    Edit->selectAll();
}

}  // namespace tamsel::olap
