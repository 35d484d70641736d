/*
 * Shows a tree node's name and description read-only above values that a subclass supplies. Open
 * fills the two fields, lets LoadValues fill the rest, then shows the dialog. Save asks the
 * subclass for the update text and its bindings, adds the node's id, and runs the statement as one
 * execute.
 */
#include "workbench/nodevaluesdlg.h"

#include "data/messagebox.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/transaction.h"
#include "workbench/admintransaction.h"
#include "workbench/mxdbtree.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tamsel::workbench {

TNodeValuesDialog::TNodeValuesDialog(const QString& nameLabel, const QString& caption, const QString& errorAction,
                                     QWidget* parent)
    : TSaveCancelDialog(parent), caption_(caption), errorAction_(errorAction) {
    AddLabel(nameLabel);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Fields()->addWidget(Edit1);
    AddLabel(QStringLiteral("Примечание"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setMaxLength(100);
    Fields()->addWidget(Edit2);
    Edit1->setMinimumWidth(45 * fontMetrics().averageCharWidth());
}

void TNodeValuesDialog::Open() {
    // Without a tree or a node nothing is shown; OpenNodeValues passes the tree's selection, so a
    // tree with nothing selected opens no dialog.
    if (!Tree || !Node)
        return;
    Edit1->setText(Node->text(0));
    Edit2->setText(Tree->GetDescrText());
    // The subclass's fields are filled after the name and description and before the modal show.
    LoadValues();
    ShowModal(caption_);
}

bool TNodeValuesDialog::Save() {
    // Returning false here means nothing is written.
    if (!Tree || !Node || RefuseWhileTransactionOpen(0))
        return false;
    try {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h, UpdateText(), false);
        BindValues(h);
        data::SetParamAs(h, QStringLiteral("ID"), Node->Data.Id, data::vAsInteger);
        // The whole statement executes inside the transaction of connection 0.
        data::RunInTransaction(0, [&] { data::SQLExecute(h); });
    } catch (const std::exception& e) {
        // The message names the tree's currently selected node, not Node, and an empty name when
        // nothing is selected.
        const TMxTreeNode* selected = Tree->Selected();
        data::ShowError(ChangeErrorText(errorAction_, selected ? selected->text(0) : QString(), ExceptionText(e)));
        return false;
    }
    // The tree is read again only after the execute returned without an exception.
    RunGuarded([this] { Tree->RefreshTree(); });
    return true;
}

} // namespace tamsel::workbench
