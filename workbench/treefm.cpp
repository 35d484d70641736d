/*
 * Implements the generic tree window in two steps: the constructor builds the actions and the tool
 * bar, and FormCreate, run once the object is complete, makes the TMxDBTree, routes its select and
 * node-change callbacks back to this window and, unless SkipInit is set, loads it through Init and
 * the virtual Configure. Every action calls its handler inside RunGuarded, so a descendant's
 * override is the one that runs. Insert and update hand this tree and its selected node to the
 * shared TTreeEditFm before each show, and delete asks first.
 */
#include "workbench/treefm.h"

#include "data/ids.h"
#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "workbench/mxdbtree.h"
#include "workbench/treeeditfm.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

// Nothing here calls a virtual: during construction only TTreeFm's own versions would run, so
// Configure and Init wait for FormCreate.
TTreeFm::TTreeFm(QWidget* parent) : TModalFm(parent) {
    setObjectName(QStringLiteral("TreeFm"));
    SelectA = data::NewAction(this, "SelectA", QStringLiteral("Выбрать"));
    // Both Return and the keypad Enter pick, which takes two key sequences.
    SelectA->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    RefreshA = data::NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    InsertA = data::NewAction(this, "InsertA", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    UpdateA = data::NewAction(this, "UpdateA", QStringLiteral("Изменить"), QKeySequence(Qt::Key_F4));
    DeleteA = data::NewAction(this, "DeleteA", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    ExitA = data::NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    ActionList1 = {SelectA, RefreshA, InsertA, UpdateA, DeleteA, ExitA};
    // Actions dispatch to the virtual handlers, so descendants' versions run.
    connect(SelectA, &QAction::triggered, this, [this] { RunGuarded([this] { SelectAExecute(); }); });
    connect(RefreshA, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshAExecute(); }); });
    connect(InsertA, &QAction::triggered, this, [this] { RunGuarded([this] { InsertAExecute(); }); });
    connect(UpdateA, &QAction::triggered, this, [this] { RunGuarded([this] { UpdateAExecute(); }); });
    connect(DeleteA, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteAExecute(); }); });
    connect(ExitA, &QAction::triggered, this, [this] { RunGuarded([this] { ExitAExecute(); }); });

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Each inner list becomes one separated group on the tool bar; ExitA is left off and is
    // reached by Esc.
    data::AddActionGroups(ToolBar1, {{SelectA}, {RefreshA}, {InsertA, UpdateA}, {DeleteA}});
    ClientLayout()->addWidget(ToolBar1);
    resize(400, 500);
}

TTreeFm::~TTreeFm() {
    // FormDestroy: the tree outlives this body, so it must not call back.
    if (Tree) {
        Tree->OnNodeChange = nullptr;
        Tree->OnSelect = nullptr;
    }
    data::SaveFormPlacement(this);
    // EditDialog points at the program-wide dialog from TTreeEditFm::Shared(), so it is only
    // cleared here, not deleted.
    EditDialog = nullptr;
}

void TTreeFm::FormCreate() {
    // Reset so that the first showEvent after creation focuses the tree and selects its first
    // node.
    ShownOnce = false;
    data::RestoreFormPlacement(this);
    Tree = new TMxDBTree(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    ClientLayout()->addWidget(Tree, 1);
    // A select in the tree goes through SelectA, so an overriding SelectAExecute handles it, and
    // the action's RunGuarded wraps it.
    Tree->SetOnSelect([this](TMxDBTree*) { SelectA->trigger(); });
    Tree->OnNodeChange = [this](TMxDBTree*) { ShowStatus(); };
    data::SetPopupMenu(Tree->TreeView, {{SelectA}, {RefreshA}, {InsertA, UpdateA}, {DeleteA}});
    // With SkipInit the tree is made but neither loaded nor added to the window list; the
    // descendant loads it later.
    if (!SkipInit)
        Init();
    data::SetActionHints(ActionList1);
    data::SetupToolBar(ToolBar1, false, true);
    if (!SkipInit)
        if (data::TWindowsListFm* list = data::WindowsListFm())
            list->RegisterWindow(this);
}

// The images are set and Configure runs before SetConnection and Load, so the load uses the table
// and column names a descendant chose; EditDialog is set last, so until Init runs InsertAExecute
// and UpdateAExecute do nothing.
void TTreeFm::Init() {
    Tree->SetImages(TreeImages());
    Configure();
    Tree->SetConnection(0);
    Tree->setVisible(true);
    Tree->setEnabled(true);
    Tree->Load();
    EditDialog = TTreeEditFm::Shared();
}

void TTreeFm::Configure() {
    Tree->TableName = QStringLiteral("MX_USER");
    Tree->IdName = QStringLiteral("MX_TREEID");
    Tree->SetIdSql(data::DefaultGetIdSQL());
    Tree->FieldName = QStringLiteral("Name");
    Tree->FieldNameUp.clear();
    Tree->FieldSortOrder = QStringLiteral("Name");
    Tree->FieldIconInd = QStringLiteral("ICONINDEX");
    Tree->FieldIconIndS = QStringLiteral("ICONSELECTEDINDEX");
    Tree->FieldIsFolder = QStringLiteral("ISFOLDER");
    Tree->FieldIdParent = QStringLiteral("IDPARENT");
    Tree->FieldDescr = QStringLiteral("DESCRIPTION");
    Tree->SetNoDrag(false);
    setWindowTitle(QStringLiteral("Дерево"));
}

void TTreeFm::ShowStatus() { SetStatusText(Tree->GetDescrText()); }

void TTreeFm::showEvent(QShowEvent* event) {
    TModalFm::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TTreeFm::FormShow() {
    // Only the first showing focuses and selects; later showings keep the node the user left
    // selected.
    if (ShownOnce)
        return;
    Tree->FocusTree();
    SelectFirstNode();
    ShownOnce = true;
}

void TTreeFm::SelectFirstNode() {
    if (Tree->TreeView->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* first = Tree->TreeView->topLevelItem(0);
    Tree->TreeView->setCurrentItem(first);
    first->setExpanded(true);
}

void TTreeFm::SelectAExecute() {
    // The tree's select event comes back here: a window that does not
    // handle leaves itself must not go round in circles.
    if (inSelect_)
        return;
    TMxTreeNode* node = Tree ? Tree->Selected() : nullptr;
    if (!node)
        return;
    inSelect_ = true;
    try {
        // A folder (IsFolder 1) or any node with children opens or closes; only a childless
        // non-folder reaches OnSelect.
        if (node->Data.IsFolder == 1 || node->childCount() > 0)
            node->setExpanded(!node->isExpanded());
        else if (Tree->OnSelect)
            Tree->OnSelect(Tree);
    } catch (...) {
        // The flag is cleared before rethrowing, so one failure does not leave the window ignoring
        // every later select.
        inSelect_ = false;
        throw;
    }
    inSelect_ = false;
}

void TTreeFm::ExitAExecute() { close(); }

void TTreeFm::RefreshAExecute() { Tree->RefreshTree(); }

void TTreeFm::InsertAExecute() {
    if (!Tree->Selected() || !EditDialog)
        return;
    // Tree and Node are set before every show because the one dialog serves every tree window.
    EditDialog->Tree = Tree;
    EditDialog->Node = Tree->Selected();
    EditDialog->ShowForInsert();
}

void TTreeFm::UpdateAExecute() {
    if (!Tree->Selected() || !EditDialog)
        return;
    EditDialog->Tree = Tree;
    EditDialog->Node = Tree->Selected();
    EditDialog->ShowForUpdate();
}

void TTreeFm::DeleteAExecute() {
    TMxTreeNode* node = Tree->Selected();
    if (!node)
        return;
    // Only a Yes answer deletes; the question names the node by its first-column text.
    if (data::AskYesNo(QStringLiteral("Удалить: ") + node->text(0) + QStringLiteral(" ?")) == data::mrYes)
        Tree->DeleteSelected();
}

} // namespace tamsel::workbench
