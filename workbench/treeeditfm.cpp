#include "workbench/treeeditfm.h"

#include "data/placement.h"
#include "data/toolbarutils.h"
#include "workbench/mxdbtree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tamsel::workbench {

namespace {

const QString kInsertCaption = QStringLiteral("Новая запись");
const QString kUpdateCaption = QStringLiteral("Редактирование");

TTreeEditFm*& SharedDialog() {
    static TTreeEditFm* dialog = nullptr;
    return dialog;
}

} // namespace

TTreeEditFm::TTreeEditFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TreeEditFm"));
    if (!SharedDialog())
        SharedDialog() = this;
    SaveA = data::NewAction(this, "SaveA", QStringLiteral("Сохранить"), QKeySequence(Qt::Key_F10));
    CancelA = data::NewAction(this, "CancelA", QStringLiteral("Отменить"), QKeySequence(Qt::Key_Escape));
    connect(SaveA, &QAction::triggered, this, [this] { RunGuarded([this] { SaveAExecute(); }); });
    connect(CancelA, &QAction::triggered, this, [this] { CancelAExecute(); });

    auto* layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    data::AddActionGroups(ToolBar1, {{SaveA, CancelA}});
    layout->addWidget(ToolBar1);
    layout->addWidget(new QLabel(QStringLiteral("Наименование"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    layout->addWidget(new QLabel(QStringLiteral("Примечание"), this));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    layout->addWidget(Edit2);
    CheckBox1 = new QCheckBox(QStringLiteral("Папка"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBox1);
    setContextMenuPolicy(Qt::ActionsContextMenu); // the pop-up menu: the two actions
    // The dialog is as large as its contents: edits for about forty
    // characters, and never narrower than the title bar needs to show the
    // longer caption whole (its icon and buttons take about 160 pixels).
    const int editWidth = std::max(40 * fontMetrics().averageCharWidth(),
                                   fontMetrics().horizontalAdvance(kUpdateCaption) + 160);
    Edit1->setMinimumWidth(editWidth);
    Edit2->setMinimumWidth(editWidth);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    data::SetActionHints({SaveA, CancelA});
    data::SetupToolBar(ToolBar1, false, true);
}

TTreeEditFm::~TTreeEditFm() {
    if (SharedDialog() == this)
        SharedDialog() = nullptr;
}

TTreeEditFm* TTreeEditFm::Shared() {
    if (!SharedDialog())
        new TTreeEditFm; // registers itself and lives as long as the program
    return SharedDialog();
}

void TTreeEditFm::Fill() {
    if (Node && Tree) {
        Edit1->setText(Node->text(0));
        Edit2->setText(Tree->GetDescrText());
        CheckBox1->setChecked(Node->Data.IsFolder == 1);
    } else {
        Edit1->clear();
        Edit2->clear();
        CheckBox1->setChecked(false);
    }
    Edit1->setFocus();
}

void TTreeEditFm::ShowModal(const QString& caption) {
    setWindowTitle(caption);
    Fill();
    exec();
}

void TTreeEditFm::showEvent(QShowEvent* event) {
    // Centred once the layout has given the dialog its final size, before
    // the window appears.
    data::CenterForm(this);
    QDialog::showEvent(event);
}

void TTreeEditFm::ShowForInsert() { ShowModal(kInsertCaption); }

void TTreeEditFm::ShowForUpdate() { ShowModal(kUpdateCaption); }

void TTreeEditFm::SaveAExecute() {
    const int folder = CheckBox1->isChecked() ? 1 : 0;
    TMxDBTree* tree = Tree;
    if (tree) {
        if (windowTitle() == kInsertCaption)
            tree->InsertNode(Edit1->text(), Edit2->text(), folder);
        else
            tree->UpdateNode(Edit1->text(), Edit2->text(), folder);
    }
    // The dialog closes whether or not the tree took the change.
    accept();
    if (tree && tree->OnNodeChange)
        tree->OnNodeChange(tree);
}

void TTreeEditFm::CancelAExecute() { reject(); }

} // namespace tamsel::workbench
