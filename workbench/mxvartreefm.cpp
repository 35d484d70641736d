/*
 * Two administration tree windows over the MX_VAR and MX_INI tables, which share one column setup.
 * Choosing a node in the variable window opens the value dialog for it. Choosing a leaf in the ini
 * window hands the text to the text editor. The value dialog reads VARVAL from the tree's current
 * row and writes it back with a parameterised update by ID.
 */
#include "workbench/mxvartreefm.h"

#include "data/ids.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "workbench/mxdbtree.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tamsel::workbench {

// Both tables have the same columns. The tree sorts by Name, shows no icons, allows dragging and
// protects no ids. Names may repeat, but folder names may not.
void ConfigureNamedTextTree(TMxDBTree* tree, const QString& table, const QString& idName) {
    tree->TableName = table;
    tree->IdName = idName;
    tree->SetIdSql(data::DefaultGetIdSQL());
    tree->FieldId = QStringLiteral("ID");
    tree->FieldIdParent = QStringLiteral("IDPARENT");
    tree->FieldName = QStringLiteral("Name");
    tree->FieldNameUp = QStringLiteral("NameUp");
    tree->FieldSortOrder = QStringLiteral("Name");
    tree->FieldIsFolder = QStringLiteral("ISFOLDER");
    tree->FieldDescr = QStringLiteral("DESCR");
    tree->FieldIconInd.clear();
    tree->FieldIconIndS.clear();
    tree->SetNoDrag(false);
    tree->ProtectedIds.clear();
    tree->UniqueNames = false;
    tree->UniqueFolderNames = true;
}

// ---- TMxVarTreeEdFm ----------------------------------------------------------

TMxVarTreeEdFm::TMxVarTreeEdFm(QWidget* parent)
    : TNodeValuesDialog(QStringLiteral("Наименование (имя переменной)"), QStringLiteral("Установка значения переменной"),
                        QStringLiteral("Не удается изменить значение переменной "), parent) {
    setObjectName(QStringLiteral("MxVarTreeEdFm"));
    AddLabel(QStringLiteral("Значение переменной"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Fields()->addWidget(Edit3);
}

void TMxVarTreeEdFm::LoadValues() {
    // The value of the row the tree stands on.
    Edit3->setText(data::VToStr(Tree->GetFieldValue(QStringLiteral("VARVAL"))));
    Edit3->setFocus();
}

// The parameter names match the ones bound in BindValues.
QString TMxVarTreeEdFm::UpdateText() const { return QStringLiteral("update MX_VAR set VARVAL=:VARVAL where ID=:ID"); }

// The value as typed: blanks and quotes are part of it.
void TMxVarTreeEdFm::BindValues(int h) const { data::SetParamAs(h, QStringLiteral("VARVAL"), Edit3->text(), data::vAsString); }

// ---- TMxVarTreeFm ------------------------------------------------------------

TMxVarTreeFm::TMxVarTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("MxVarTreeFm")); }

// The dialog is owned here. Deleting a null pointer does nothing, so it is fine if the dialog was
// never opened.
TMxVarTreeFm::~TMxVarTreeFm() { delete editForm_; }

void TMxVarTreeFm::Configure() {
    ConfigureNamedTextTree(Tree, QStringLiteral("MX_VAR"), QStringLiteral("MX_VARID"));
    setWindowTitle(QStringLiteral("Глобальные переменные"));
}

void TMxVarTreeFm::SelectAExecute() {
    // With no selected node the tree's own select action runs. Any selected node opens the value
    // dialog, which is kept in editForm_ for later openings.
    if (!Tree->Selected())
        TTreeFm::SelectAExecute();
    else
        OpenNodeValues(this, Tree, editForm_);
}

// ---- TMxIniTreeFm ------------------------------------------------------------

TMxIniTreeFm::TMxIniTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("MxIniTreeFm")); }

void TMxIniTreeFm::Configure() {
    ConfigureNamedTextTree(Tree, QStringLiteral("MX_INI"), QStringLiteral("MX_INIID"));
    setWindowTitle(QStringLiteral("INI-файлы базы данных"));
}

void TMxIniTreeFm::SelectAExecute() {
    TMxTreeNode* node = Tree->Selected();
    if (!node)
        return;
    // Folders are told apart by an IsFolder value of exactly 1.
    if (node->Data.IsFolder == 1) {
        TTreeFm::SelectAExecute();
        return;
    }
    // The editor gets the node's name, its id and its description.
    data::OpenTextEditor(Tree->GetFieldValue(QStringLiteral("NAME")), node->Data.Id, Tree->GetDescrText(), 2);
}

} // namespace tamsel::workbench
