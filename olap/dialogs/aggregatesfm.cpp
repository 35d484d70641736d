/*
 * Edits a working copy of a grid view's fact settings through a check tree, then writes it back on
 * OK. Setup copies the view's settings into copy_ and builds one node per fact, with function and
 * sub-function nodes below, recording in nodes_ which fact, function and sub-function each tree
 * item stands for. Check clicks write into the copy and redraw every box from it; selecting a node
 * drives the detail edit, which shows a user fact's formula or edits a sub-function's format.
 * Apply writes the boxes into the copy and copies that onto the view. loading_ keeps check events
 * from touching the copy while nodes are being built.
 */
#include "olap/dialogs/aggregatesfm.h"

#include "olap/dialogs/checkkeys.h"
#include "olap/dialogs/dialogbuttons.h"
#include "olap/dialogs/formulafm.h"
#include "olap/engine/formula.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "olap/engine/summarysettings.h"
#include "olap/grid/stddialogs.h"
#include "olap/grid/xpcontrols.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <tuple>

namespace tamsel::olap {

namespace {

// The default answer of the name prompt; AddSummary takes an answer equal to it, whether from
// Cancel or typed, as no new fact.
const QString kNoName = QStringLiteral("Без имени");
// One icon name per sub-function, indexed by the sub-function number used in addFactNode.
const char* const kSubImages[kSubFunctionCount] = {"AGGREGATIONS",  "SUB_RANKBYROW",    "SUB_RANKBYCOL",
                                                   "SUB_PERCBYROW", "SUB_PERCBYCOL",    "SUB_COMPAREBYROW",
                                                   "SUB_COMPAREBYCOL", "SUB_CUMULATROW", "SUB_CUMULATCOL"};

QIcon picture(const char* name) { return QIcon(LoadResBitmap(QString::fromLatin1(name))); }

}  // namespace

TfmAggregates::TfmAggregates(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmAggregates"));
    setWindowTitle(QStringLiteral("Настройка фактов"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(300, 420);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    tbAddSummary = ToolBar1->addAction(picture("SUMMARIES"), QStringLiteral("Добавить новый факт"));
    tbAddSummary->setObjectName(QStringLiteral("tbAddSummary"));
    tbRemoveSummary = ToolBar1->addAction(style()->standardIcon(QStyle::SP_TrashIcon),
                                          QStringLiteral("Удалить факт"));
    tbRemoveSummary->setObjectName(QStringLiteral("tbRemoveSummary"));
    tbRemoveSummary->setEnabled(false);
    connect(tbAddSummary, &QAction::triggered, this, &TfmAggregates::AddSummary);
    connect(tbRemoveSummary, &QAction::triggered, this, &TfmAggregates::RemoveSummary);

    tv = new TXPCheckTreeView(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->CheckMode = cmSingle;
    tv->setIconSize(QSize(16, 16));
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree hands each box click to checkClicked with the state it is about to apply.
    tv->OnCheckTreeItem = [this](TXPCheckTreeView*, TXPCheckTreeNode* node, int& state) { checkClicked(node, state); };
    EnableCheckKeys(tv);
    connect(tv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { selectionChanged(item); });

    gbDetails = new QGroupBox(this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    ed = new QLineEdit(gbDetails);
    ed->setObjectName(QStringLiteral("ed"));
    ed->setEnabled(false);
    connect(ed, &QLineEdit::textEdited, this, &TfmAggregates::editChanged);
    btnFormula = new TXHButton(gbDetails);
    btnFormula->setObjectName(QStringLiteral("btnFormula"));
    btnFormula->setText(QStringLiteral(">>"));
    btnFormula->setVisible(false);
    connect(btnFormula, &QToolButton::clicked, this, &TfmAggregates::EditFormula);
    auto* details = new QHBoxLayout(gbDetails);
    details->addWidget(ed, 1);
    details->addWidget(btnFormula);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 6);
    layout->setSpacing(2);
    layout->addWidget(ToolBar1);
    layout->addWidget(tv, 1);
    layout->addWidget(gbDetails);
    std::tie(btnOk, btnCancel) =
        AddDialogButtons(this, layout, QStringLiteral("OK"), "btnOk", QStringLiteral("Отмена"), "btnCancel");

    // The default prompt answers the given default whenever the query is not confirmed.
    InputBox = [this](const QString& caption, const QString& prompt, const QString& def) {
        QString answer = def;
        return InputQueryText(this, caption, prompt, answer) ? answer : def;
    };
}

TfmAggregates::~TfmAggregates() = default;

bool TfmAggregates::Execute(TGridInfo& view) {
    Setup(view);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (exec() != QDialog::Accepted)
        return false;
    Apply();
    return true;
}

void TfmAggregates::Setup(TGridInfo& view) {
    view_ = &view;
    // copy_ is replaced on each Setup, so the nodes and pointers of a previous fill refer to
    // settings that are gone; this is why the tree and nodes_ are cleared next.
    copy_ = std::make_unique<TSummarySettings>(&view);
    copy_->Assign(view.SummarySettings());
    selectedFact_ = nullptr;
    selectedFunction_ = selectedSub_ = -1;
    // Held while the nodes are built so that checkClicked ignores any check events the states set
    // during the fill might raise.
    loading_ = true;
    tv->clear();
    nodes_.clear();
    for (int i = 0; i < copy_->Count(); ++i)
        addFactNode(copy_->GetItem(i));
    loading_ = false;
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    tv->setFocus();
}

TXPCheckTreeNode* TfmAggregates::addFactNode(TSummaryInfo* fact) {
    TXPCheckTreeNode* factNode = tv->AddNode(nullptr, fact->DisplayName());
    factNode->setIcon(0, picture("SUMMARIES"));
    // A function and sub-function of -1 mark a fact node; dataVisible and setDataVisible pick the
    // level by the first index that is not negative.
    nodes_[factNode] = {fact, -1, -1};
    const bool statistics = view_ && view_->Cube() && view_->Cube()->Options.UseStatisticFunctions();
    // A user fact gets only function 0; other facts get every function when the cube uses
    // statistic functions and otherwise the first three.
    const int functions = fact->IsUserFact() ? 1 : statistics ? kFunctionCount : 3;
    for (int f = 0; f < functions; ++f) {
        TXPCheckTreeNode* functionNode = tv->AddNode(factNode, GetFunctionCaption(f));
        functionNode->setIcon(0, picture("AGGREGATIONS"));
        nodes_[functionNode] = {fact, f, -1};
        SetNodeState(functionNode, fact->Function(f).Visible() ? csChecked : csUnchecked);
        for (int s = 0; s < kSubFunctionCount; ++s) {
            TXPCheckTreeNode* subNode = tv->AddNode(functionNode, GetSubFunctionCaption(s));
            subNode->setIcon(0, picture(kSubImages[s]));
            nodes_[subNode] = {fact, f, s};
            SetNodeState(subNode, fact->Function(f).SubFunction(s).Visible ? csChecked : csUnchecked);
        }
    }
    // The fact's own box is set only after all its function and sub-function nodes exist.
    SetNodeState(factNode, fact->Visible() ? csChecked : csUnchecked);
    return factNode;
}

bool TfmAggregates::dataVisible(const NodeData& d) const {
    if (d.sub >= 0)
        return d.fact->Function(d.function).SubFunction(d.sub).Visible;
    if (d.function >= 0)
        return d.fact->Function(d.function).Visible();
    return d.fact->Visible();
}

void TfmAggregates::setDataVisible(const NodeData& d, bool visible) {
    if (d.sub >= 0)
        d.fact->Function(d.function).SubFunction(d.sub).Visible = visible;
    else if (d.function >= 0)
        d.fact->Function(d.function).SetVisible(visible);
    else
        d.fact->SetVisible(visible);
}

// Walks every item of the tree; items without an entry in nodes_ are skipped.
void TfmAggregates::refreshChecks() {
    for (QTreeWidgetItemIterator it(tv); *it; ++it) {
        const auto found = nodes_.find(*it);
        if (found != nodes_.end())
            SetNodeState(TXPCheckTreeView::AsNode(*it), dataVisible(found->second) ? csChecked : csUnchecked);
    }
}

// Unchecking one sub-function writes Visible false into the copy, and the redraw then shows its
// function and fact as the copy reports them, not as their boxes were.
void TfmAggregates::checkClicked(TXPCheckTreeNode* node, int state) {
    if (loading_)
        return;
    const auto found = nodes_.find(node);
    if (found == nodes_.end())
        return;
    setDataVisible(found->second, state == csChecked);
    refreshChecks();
}

void TfmAggregates::Apply() {
    if (!view_ || !copy_)
        return;
    // Pre-order: a fact before its functions, a function before its
    // sub-functions, so the finest switches decide.
    for (QTreeWidgetItemIterator it(tv); *it; ++it) {
        const auto found = nodes_.find(*it);
        if (found != nodes_.end())
            setDataVisible(found->second, TXPCheckTreeView::AsNode(*it)->CheckState() == csChecked);
    }
    // CopyTo sets the flag, which is passed on so the view knows whether its set of facts changed.
    bool changed = false;
    copy_->CopyTo(view_->SummarySettings(), changed);
    view_->SummariesChanged(changed);
}

void TfmAggregates::selectionChanged(QTreeWidgetItem* item) {
    // A null item, or one that is not in nodes_, disables the remove button and the edit and
    // forgets the selected fact.
    const auto found = item ? nodes_.find(item) : nodes_.end();
    if (found == nodes_.end()) {
        selectedFact_ = nullptr;
        tbRemoveSummary->setEnabled(false);
        ed->setEnabled(false);
        btnFormula->setVisible(false);
        return;
    }
    const NodeData& d = found->second;
    selectedFact_ = d.fact;
    selectedFunction_ = d.function;
    selectedSub_ = d.sub;
    // Fact and function nodes show the formula read-only, editable only through the formula
    // button, and only for a user fact; a sub-function node edits that sub-function's format
    // string directly.
    if (d.sub < 0) {
        gbDetails->setTitle(QStringLiteral("Пользовательская формула"));
        const bool user = d.fact->IsUserFact();
        tbRemoveSummary->setEnabled(user);
        ed->setEnabled(user);
        ed->setReadOnly(true);
        btnFormula->setVisible(user);
        ed->setText(user ? d.fact->Formula() : QStringLiteral("Предопределенный факт"));
    } else {
        gbDetails->setTitle(QStringLiteral("Формат"));
        tbRemoveSummary->setEnabled(false);
        ed->setEnabled(true);
        ed->setReadOnly(false);
        btnFormula->setVisible(false);
        ed->setText(d.fact->Function(d.function).SubFunction(d.sub).FormatString);
    }
}

void TfmAggregates::editChanged(const QString& text) {
    // Only a sub-function selection has a format to write into; for a fact or function node
    // selectedSub_ is -1 and typing is ignored.
    if (selectedFact_ && selectedSub_ >= 0)
        selectedFact_->Function(selectedFunction_).SubFunction(selectedSub_).FormatString = text;
}

void TfmAggregates::EditFormula() {
    if (!selectedFact_ || !selectedFact_->IsUserFact() || !view_)
        return;
    // The formula dialog lists the view's facts; the fact being edited is
    // the view's own fact of the same id when it has one, so that it is
    // left out of the list and cannot refer to itself.
    TSummaryInfo* own = selectedFact_->Id != kNone ? view_->SummarySettings().FindById(selectedFact_->Id) : nullptr;
    TfmFormula dialog(this);
    const std::unique_ptr<TFormulaParser> parser =
        dialog.EditFormula(view_, own ? own : selectedFact_, selectedFact_->Formula());
    // A null parser means the formula dialog was left without a formula, and the fact is left
    // unchanged.
    if (!parser)
        return;
    selectedFact_->DropParser();
    selectedFact_->SetFormula(parser->Text());
    ed->setText(selectedFact_->Formula());
}

void TfmAggregates::AddSummary() {
    const QString name = InputBox(QStringLiteral("Добавить новый факт"), QStringLiteral("Имя факта:"), kNoName);
    if (name == kNoName || !copy_)
        return;
    TSummaryInfo* fact = copy_->Add();
    // The new fact has no id, so EditFormula finds no counterpart for it in the view and passes
    // the copy's own fact to the formula dialog.
    fact->Id = kNone;
    fact->DimensionMapIndex = kNone;
    fact->FieldName = name;
    fact->SetDisplayName(name);
    fact->SetFormula(QStringLiteral("0"));
    // Only the sum's value sub-function starts shown, so the new fact is visible through exactly
    // one part.
    fact->Function(FunctionSum).SubFunction(SubFunctionValue).Visible = true;
    loading_ = true;
    // Built under loading_ like the initial fill; making it current then runs selectionChanged for
    // it.
    TXPCheckTreeNode* node = addFactNode(fact);
    loading_ = false;
    tv->setCurrentItem(node);
}

void TfmAggregates::RemoveSummary() {
    if (!selectedFact_ || !selectedFact_->IsUserFact() || !copy_)
        return;
    TSummaryInfo* fact = selectedFact_;
    QTreeWidgetItem* node = nullptr;
    // Only top-level items are searched, since each fact has exactly one top-level node.
    for (int i = 0; i < tv->topLevelItemCount() && !node; ++i) {
        const auto found = nodes_.find(tv->topLevelItem(i));
        if (found != nodes_.end() && found->second.fact == fact)
            node = tv->topLevelItem(i);
    }
    selectedFact_ = nullptr;
    if (node) {
        // Starting at the fact's node, the pre-order walk covers its functions and sub-functions
        // and stops at the first item that belongs to another fact; the entries go before the
        // items are deleted because nodes_ is keyed by item pointers.
        for (QTreeWidgetItemIterator it(node); *it && (*it == node || nodes_[*it].fact == fact); ++it)
            nodes_.erase(*it);
        delete node;
    }
    // The fact is removed from the copy only after its nodes, so no entry still points at it.
    copy_->Delete(copy_->IndexOf(fact));
    // Refreshes the buttons and edit for whatever item the tree made current after the deletion.
    selectionChanged(tv->currentItem());
}

}  // namespace tamsel::olap
