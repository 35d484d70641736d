/*
 * Implements the one-node picker on top of the tree window. The setters store the table, column
 * names and condition and mark the configuration changed; FormCreate sets SkipInit, so the base
 * neither loads the tree nor lists the window. FirstShowSetUp triggers LoadNewA, which runs Init
 * and with it this class's Configure; a later showing after a change configures and refreshes
 * again. Picking stores the node's id and text and closes through CloseChosen, and done replaces
 * any result with CloseResult().
 */
#include "workbench/treepickfm.h"

#include "data/ids.h"
#include "data/toolbarutils.h"
#include "workbench/mxdbtree.h"
#include "workbench/treeeditfm.h"

#include <QAction>

namespace tamsel::workbench {

TMxSelectOneTreeFm::TMxSelectOneTreeFm(QWidget* parent) : TTreeFm(parent), TPickerChoice(this) {
    setObjectName(QStringLiteral("MxSelectOneTreeFm"));
    setWindowTitle(QStringLiteral("Выберите значение"));
    LoadNewA = data::NewAction(this, "LoadNewA", QStringLiteral("Загрузить"));
    // Init calls the overriding Configure, so the tree is loaded with the names set through the
    // setters.
    connect(LoadNewA, &QAction::triggered, this, [this] { RunGuarded([this] { Init(); }); });
}

// Every setter funnels here; the text is not compared, so setting an unchanged value still forces
// a reconfigure and refresh at the next show.
void TMxSelectOneTreeFm::SetConfig(QString& field, const QString& text) {
    field = text;
    ConfigChanged = true;
}

void TMxSelectOneTreeFm::SetTableName(const QString& text) { SetConfig(TableName, text); }
void TMxSelectOneTreeFm::SetFieldName(const QString& text) { SetConfig(FieldName, text); }
void TMxSelectOneTreeFm::SetFieldId(const QString& text) { SetConfig(FieldId, text); }
void TMxSelectOneTreeFm::SetFieldIsFolder(const QString& text) { SetConfig(FieldIsFolder, text); }
void TMxSelectOneTreeFm::SetFieldIdParent(const QString& text) { SetConfig(FieldIdParent, text); }
void TMxSelectOneTreeFm::SetFieldNameUp(const QString& text) { SetConfig(FieldNameUp, text); }
void TMxSelectOneTreeFm::SetFieldSortOrder(const QString& text) { SetConfig(FieldSortOrder, text); }
void TMxSelectOneTreeFm::SetFieldDescription(const QString& text) { SetConfig(FieldDescription, text); }
void TMxSelectOneTreeFm::SetWhereSql(const QString& text) { SetConfig(WhereSql, text); }

void TMxSelectOneTreeFm::FormCreate() {
    // Loaded at the first show, and never in the window list.
    SkipInit = true;
    TTreeFm::FormCreate();
}

void TMxSelectOneTreeFm::Configure() {
    Tree->TableName = TableName;
    // The id generator name stays MX_VARID whatever table is set.
    Tree->IdName = QStringLiteral("MX_VARID");
    Tree->SetIdSql(data::DefaultGetIdSQL());
    Tree->FieldId = FieldId;
    Tree->FieldName = FieldName;
    Tree->FieldNameUp = FieldNameUp;
    Tree->FieldSortOrder = FieldSortOrder;
    Tree->FieldIconInd.clear();
    Tree->FieldIconIndS.clear();
    Tree->FieldIsFolder = FieldIsFolder;
    Tree->FieldIdParent = FieldIdParent;
    Tree->FieldDescr = FieldDescription;
    Tree->WhereSql = WhereSql;
    Tree->SetNoDrag(true);
    Tree->ProtectedIds.clear();
    Tree->UniqueNames = false;
    Tree->UniqueFolderNames = true;
    // Hidden and disabled, so neither the tool bar, the popup menu nor the Insert, F4 and Delete
    // keys can change the table from the picker.
    for (QAction* action : {InsertA, UpdateA, DeleteA}) {
        action->setVisible(false);
        action->setEnabled(false);
    }
    EditDialog = TTreeEditFm::Shared();
}

void TMxSelectOneTreeFm::FirstShowSetUp() { LoadNewA->trigger(); }

void TMxSelectOneTreeFm::FormShow() {
    // Cleared at each showing, so a pick from an earlier run does not carry over.
    Selected = false;
    TTreeFm::FormShow();
    PrepareFirstShow();
    // The flag is cleared before Configure copies the new names into the tree and RefreshA reloads
    // it.
    if (ConfigChanged) {
        ConfigChanged = false;
        Configure();
        RefreshA->trigger();
    }
}

void TMxSelectOneTreeFm::SelectAExecute() {
    // Unlike the base, a folder is picked rather than opened; with no selection the window stays
    // open.
    TMxTreeNode* node = Tree->Selected();
    if (!node)
        return;
    ValueId = node->Data.Id;
    ValueName = node->text(0);
    CloseChosen(true);
}

void TMxSelectOneTreeFm::ExitAExecute() { CloseChosen(false); }

// The argument is ignored, so Esc, the close box and close() all end with the picker's answer.
void TMxSelectOneTreeFm::done(int) { TTreeFm::done(CloseResult()); }

} // namespace tamsel::workbench
