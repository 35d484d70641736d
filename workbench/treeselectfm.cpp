/*
 * Implements the check-mark tree window and its menu form. As in the tree window, the constructor
 * builds the actions and an empty tool bar, and FormCreate makes the tree, fills the tool bar from
 * the virtual ToolBarGroups and loads through Init with check marks on. The marking actions
 * forward to the tree's check operations; SelectA sets Saved and closes, and done turns every
 * close into OK or Cancel, asking when the marks were not saved. TMenuCheckFm puts the base
 * columns on the menu table and lives as one instance in a QPointer slot.
 */
#include "workbench/treeselectfm.h"

#include "data/ids.h"
#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "workbench/imagemd.h"
#include "workbench/mxdbtree.h"
#include "workbench/treefm.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

TTreeSelectFm::TTreeSelectFm(QWidget* parent) : TModalFm(parent) {
    setObjectName(QStringLiteral("TreeSelectFm"));
    SelectA = data::NewAction(this, "SelectA", QStringLiteral("Сохранить отметку"));
    SelectA->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    RefreshA = data::NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    CheckOneA = data::NewAction(this, "CheckOneA", QStringLiteral("Отметить/Снять отметку"), QKeySequence(Qt::Key_Space));
    CheckSubA = data::NewAction(this, "CheckSubA", QStringLiteral("Отметить все подпункты"));
    UnCheckSubA = data::NewAction(this, "UnCheckSubA", QStringLiteral("Снять отметку со всех подпунктов"));
    CheckSubInvertA = data::NewAction(this, "CheckSubInvertA", QStringLiteral("Инвертировать отметру подпунктов"));
    ActionList1 = {SelectA, RefreshA, CheckOneA, CheckSubA, UnCheckSubA, CheckSubInvertA};
    // Saved is set before closing, so done skips its question and answers OK.
    connect(SelectA, &QAction::triggered, this, [this] {
        Saved = true;
        close();
    });
    connect(RefreshA, &QAction::triggered, this, [this] { RunGuarded([this] { Tree->RefreshTree(); }); });
    connect(CheckOneA, &QAction::triggered, this, [this] { RunGuarded([this] { Tree->ToggleSelectedCheck(); }); });
    connect(CheckSubA, &QAction::triggered, this, [this] { RunGuarded([this] { Tree->CheckSubtree(); }); });
    connect(UnCheckSubA, &QAction::triggered, this, [this] { RunGuarded([this] { Tree->UncheckSubtree(); }); });
    connect(CheckSubInvertA, &QAction::triggered, this, [this] { RunGuarded([this] { Tree->InvertSubtree(); }); });

    // Filled in FormCreate: ToolBarGroups is virtual and would give only the base groups from a
    // constructor.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ClientLayout()->addWidget(ToolBar1);
    resize(400, 500);
}

// The callbacks are cleared because the tree, a child of this window, is destroyed only after this
// body.
TTreeSelectFm::~TTreeSelectFm() {
    if (Tree) {
        Tree->OnNodeChange = nullptr;
        Tree->OnSelect = nullptr;
    }
    data::SaveFormPlacement(this);
}

// The base tool bar has save, refresh and toggle one; the subtree actions are only in the popup
// menu.
QList<QList<QAction*>> TTreeSelectFm::ToolBarGroups() const { return {{SelectA}, {RefreshA}, {CheckOneA}}; }

void TTreeSelectFm::FormCreate() {
    ShownOnce = false;
    data::RestoreFormPlacement(this);
    Tree = new TMxDBTree(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    ClientLayout()->addWidget(Tree, 1);
    // A double click on a leaf (or Enter on the view) toggles its mark.
    Tree->SetOnSelect([this](TMxDBTree*) { CheckOneA->trigger(); });
    Tree->OnNodeChange = [this](TMxDBTree*) { ShowStatus(); };
    data::AddActionGroups(ToolBar1, ToolBarGroups());
    data::SetPopupMenu(Tree->TreeView, {{SelectA}, {RefreshA}, {CheckOneA, CheckSubA, UnCheckSubA, CheckSubInvertA}});
    // Unlike TTreeFm, there is no SkipInit: the tree is always loaded here.
    Init();
    data::SetActionHints(ActionList1);
    data::SetupToolBar(ToolBar1, false, true);
}

void TTreeSelectFm::Init() {
    Tree->SetImages(TreeImages());
    // Check marks are switched on before the tree is configured and loaded.
    Tree->SetCheckMarks(true);
    Configure();
    Tree->SetConnection(0);
    Tree->setVisible(true);
    Tree->setEnabled(true);
    Tree->Load();
}

void TTreeSelectFm::Configure() {
    Tree->TableName = QStringLiteral("MX_USER");
    Tree->IdName = QStringLiteral("MX_SCRID");
    Tree->SetIdSql(data::DefaultGetIdSQL());
    Tree->FieldName = QStringLiteral("Name");
    Tree->FieldNameUp.clear();
    Tree->FieldSortOrder = QStringLiteral("Name");
    Tree->FieldIconInd = QStringLiteral("ICONIND");
    Tree->FieldIconIndS = QStringLiteral("ICONINDS");
    Tree->FieldIsFolder = QStringLiteral("ISFOLDER");
    Tree->FieldIdParent = QStringLiteral("IDPARENT");
    Tree->FieldDescr = QStringLiteral("DESCR");
    Tree->SetNoDrag(false);
    setWindowTitle(QStringLiteral("Дерево"));
}

void TTreeSelectFm::ShowStatus() { SetStatusText(Tree->GetDescrText()); }

void TTreeSelectFm::showEvent(QShowEvent* event) {
    TModalFm::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

// The same first-show step as TTreeFm::FormShow: focus the tree and select and open its first
// top-level node.
void TTreeSelectFm::FormShow() {
    if (ShownOnce)
        return;
    Tree->FocusTree();
    if (Tree->TreeView->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = Tree->TreeView->topLevelItem(0);
        Tree->TreeView->setCurrentItem(first);
        first->setExpanded(true);
    }
    ShownOnce = true;
}

bool TTreeSelectFm::Execute() {
    // Reset for each run, so marks saved in an earlier run do not skip the question.
    Saved = false;
    return exec() == data::mrOk;
}

void TTreeSelectFm::done(int) {
    // OK stays when the marks were saved or the answer is Yes; any other answer gives Cancel, and
    // the window closes in both cases.
    int result = data::mrOk;
    if (!Saved) {
        // The question box runs its own event loop, during which this window can be deleted; the
        // QPointer then reads null and nothing of this object is touched.
        QPointer<TTreeSelectFm> self(this);
        if (data::AskYesNo(QStringLiteral("Сохранить отметку?")) == data::mrYes)
            Saved = true;
        else
            result = data::mrCancel;
        if (!self)
            return;
    }
    TModalFm::done(result);
}

// ---- TMenuCheckFm ------------------------------------------------------------

TMenuCheckFm::TMenuCheckFm(QWidget* parent) : TTreeSelectFm(parent) {
    setObjectName(QStringLiteral("MenuCheckFm"));
    // Esc closes through done, so unsaved marks still bring the question.
    ExitA = data::NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    connect(ExitA, &QAction::triggered, this, [this] { close(); });
    // Appended before FormCreate runs, so SetActionHints there covers it too.
    ActionList1 << ExitA;
}

QList<QList<QAction*>> TMenuCheckFm::ToolBarGroups() const {
    return {{SelectA}, {RefreshA}, {CheckOneA}, {CheckSubA, UnCheckSubA, CheckSubInvertA}, {ExitA}};
}

void TMenuCheckFm::Configure() {
    // The base's columns, on the menu table.
    TTreeSelectFm::Configure();
    Tree->TableName = QStringLiteral("MX_MENU");
    Tree->IdName = QStringLiteral("MX_MENUID");
    Tree->FieldId = QStringLiteral("ID");
    // The menu's own pictures, as the main window's menu tree shows them.
    const QList<QIcon> pictures = MenuPictures();
    if (!pictures.isEmpty())
        Tree->SetImages(pictures);
}

namespace {

// A function-local slot made at first call; the QPointer reads null once the window is deleted, by
// FreeInstance or otherwise, so Instance then makes a new one.
QPointer<TMenuCheckFm>& MenuCheckSlot() {
    static QPointer<TMenuCheckFm> form;
    return form;
}

} // namespace

TMenuCheckFm* TMenuCheckFm::Instance() {
    if (!MenuCheckSlot())
        MenuCheckSlot() = NewTreeWindow<TMenuCheckFm>();
    return MenuCheckSlot();
}

// With no window the pointer is null and delete does nothing; the slot clears itself when the
// window goes.
void TMenuCheckFm::FreeInstance() { delete MenuCheckSlot().data(); }

} // namespace tamsel::workbench
