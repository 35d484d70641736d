/*
 * A modal dialog base whose Save and Cancel actions sit in both the tool bar and the pop-up menu.
 * Subclasses add their fields to Fields and implement Save, and the answer of ShowModal tells
 * whether Save succeeded.
 */
#include "workbench/savecanceldlg.h"

#include "data/placement.h"
#include "data/toolbarutils.h"
#include "workbench/mxdbtree.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

TSaveCancelDialog::TSaveCancelDialog(QWidget* parent) : QDialog(parent) {
    SaveA = data::NewAction(this, "SaveA", QStringLiteral("Сохранить"), QKeySequence(Qt::Key_F10));
    CancelA = data::NewAction(this, "CancelA", QStringLiteral("Отменить"), QKeySequence(Qt::Key_Escape));
    SaveA->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    CancelA->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(SaveA, &QAction::triggered, this, [this] { SaveAExecute(); });
    connect(CancelA, &QAction::triggered, this, [this] { CancelAExecute(); });
    auto* layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    data::AddActionGroups(ToolBar1, {{SaveA, CancelA}});
    layout->addWidget(ToolBar1);
    fields_ = new QVBoxLayout;
    layout->addLayout(fields_);
    // The fixed size makes the dialog follow its fields' size hints, so added fields resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    data::SetActionHints({SaveA, CancelA});
    data::SetupToolBar(ToolBar1, false, true);
}

QLabel* TSaveCancelDialog::AddLabel(const QString& text) {
    auto* label = new QLabel(text, this);
    fields_->addWidget(label);
    return label;
}

bool TSaveCancelDialog::ShowModal(const QString& caption) {
    setWindowTitle(caption);
    // Only accept(), reached through a successful save, gives true; Esc, Cancel or closing the
    // window gives false.
    return exec() == QDialog::Accepted;
}

void TSaveCancelDialog::SaveAExecute() {
    bool saved = false;
    // If Save raises, saved keeps false and the dialog stays open for another try.
    RunGuarded([&] { saved = Save(); });
    if (saved)
        accept();
}

void TSaveCancelDialog::CancelAExecute() { reject(); }

void TSaveCancelDialog::showEvent(QShowEvent* event) {
    // Centred once the layout has given the dialog its final size.
    data::CenterForm(this);
    QDialog::showEvent(event);
}

} // namespace tamsel::workbench
