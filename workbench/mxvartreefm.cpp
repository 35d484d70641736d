#include "workbench/mxvartreefm.h"

#include "data/ids.h"
#include "data/messagebox.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "workbench/admintransaction.h"
#include "workbench/mxdbtree.h"
#include "workbench/scopedsql.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tamsel::workbench {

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

TMxVarTreeEdFm::TMxVarTreeEdFm(QWidget* parent) : TSaveCancelDialog(parent) {
    setObjectName(QStringLiteral("MxVarTreeEdFm"));
    AddLabel(QStringLiteral("Наименование (имя переменной)"));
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
    AddLabel(QStringLiteral("Значение переменной"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Fields()->addWidget(Edit3);
    Edit1->setMinimumWidth(50 * fontMetrics().averageCharWidth());
}

void TMxVarTreeEdFm::Open() {
    if (!Tree || !Node)
        return;
    Edit1->setText(Node->text(0));
    Edit2->setText(Tree->GetDescrText());
    Edit3->setText(data::VToStr(Tree->GetFieldValue(QStringLiteral("VARVAL"))));
    Edit3->setFocus();
    ShowModal(QStringLiteral("Установка значения переменной"));
}

bool TMxVarTreeEdFm::Save() {
    if (!Tree || !Node || RefuseWhileScriptHoldsTransaction(0))
        return false;
    try {
        TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h, QStringLiteral("update MX_VAR set VARVAL=:VARVAL where ID=:ID"), false);
        data::SetParamAs(h, QStringLiteral("VARVAL"), Edit3->text(), data::vAsString);
        data::SetParamAs(h, QStringLiteral("ID"), Node->Data.Id, data::vAsInteger);
        TAdminTransaction transaction;
        data::SQLExecute(h);
        transaction.Commit();
    } catch (const std::exception& e) {
        const TMxTreeNode* selected = Tree->Selected();
        data::ShowError(ChangeErrorText(QStringLiteral("Не удается изменить значение переменной "),
                                        selected ? selected->text(0) : QString(), ExceptionText(e)));
        return false;
    }
    RunGuarded([this] { Tree->RefreshTree(); });
    return true;
}

// ---- TMxVarTreeFm ------------------------------------------------------------

TMxVarTreeFm::TMxVarTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("MxVarTreeFm")); }

TMxVarTreeFm::~TMxVarTreeFm() { delete editForm_; }

void TMxVarTreeFm::Configure() {
    ConfigureNamedTextTree(Tree, QStringLiteral("MX_VAR"), QStringLiteral("MX_VARID"));
    setWindowTitle(QStringLiteral("Глобальные переменные"));
}

void TMxVarTreeFm::SelectAExecute() {
    if (!Tree->Selected()) {
        TTreeFm::SelectAExecute();
        return;
    }
    if (!editForm_)
        editForm_ = new TMxVarTreeEdFm(this);
    editForm_->Tree = Tree;
    editForm_->Node = Tree->Selected();
    editForm_->Open();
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
    if (node->Data.IsFolder == 1) {
        TTreeFm::SelectAExecute();
        return;
    }
    data::OpenTextEditor(Tree->GetFieldValue(QStringLiteral("NAME")), node->Data.Id, Tree->GetDescrText(), 2);
}

} // namespace tamsel::workbench
