// The facts tree of the designer: fact nodes with their function and
// sub-function nodes, check marks, the formula/format box beside it, user
// facts and the formula editor.
#include "olap/designer/cubedesignfm.h"

#include "data/messagebox.h"
#include "olap/designer/designcelldelegate.h"
#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/dialogs/cubeformulaeditorfm.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/formula.h"
#include "olap/grid/xpcontrols.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace tamsel::olap {

namespace {

// Item data roles under which each tree node keeps the fields of its TMxSumNodeData. They start
// above Qt::UserRole so they cannot clash with Qt's own roles. NodeData and SetNodeData read and
// write them.
enum NodeRole : int {
    RoleName = Qt::UserRole + 1,
    RoleCaption,
    RoleIsUser,
    RoleFormula,
    RoleFormat,
};

// Counts the parents up to the top, so a fact node gives 0, a function node under it gives 1 and a
// sub-function node gives 2. factSelectionChanged chooses between the format box and the formula
// box by this number.
int Level(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

}  // namespace

// Trims the text and upper-cases only ASCII a–z by subtracting 32, so " sum1 " becomes "SUM1".
// Letters outside a–z, Cyrillic included, keep their case, so names compare without case only for
// Latin letters.
QString TCubeDesignFm::FactName(const QString& text) {
    QString s = text.trimmed();
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// A null node yields a default TMxSumNodeData. A role that was never set reads back as an empty
// string, or as IsUser 0.
TMxSumNodeData TCubeDesignFm::NodeData(const QTreeWidgetItem* node) {
    TMxSumNodeData d;
    if (!node)
        return d;
    d.Name = node->data(0, RoleName).toString();
    d.Caption = node->data(0, RoleCaption).toString();
    d.IsUser = quint8(node->data(0, RoleIsUser).toInt());
    d.Formula = node->data(0, RoleFormula).toString();
    d.Format = node->data(0, RoleFormat).toString();
    return d;
}

void TCubeDesignFm::SetNodeData(QTreeWidgetItem* node, const TMxSumNodeData& d) {
    node->setData(0, RoleName, d.Name);
    node->setData(0, RoleCaption, d.Caption);
    node->setData(0, RoleIsUser, int(d.IsUser));
    node->setData(0, RoleFormula, d.Formula);
    node->setData(0, RoleFormat, d.Format);
}

// The name is upper-cased first and compared only against top-level nodes, and the first match
// wins. With userOnly, facts whose IsUser is not 1 are passed over.
TXPCheckTreeNode* TCubeDesignFm::FindFactByName(const QString& name, bool userOnly) const {
    const QString key = FactName(name);
    for (int i = 0; i < TreeSum->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = TreeSum->topLevelItem(i);
        const TMxSumNodeData d = NodeData(node);
        if (d.Name == key && (!userOnly || d.IsUser == 1))
            return TXPCheckTreeView::AsNode(node);
    }
    return nullptr;
}

// Only fact nodes carry a caption, so the search walks the top level.
TXPCheckTreeNode* TCubeDesignFm::FindNodeByCaption(const QString& caption, bool userOnly) const {
    const QString key = caption.trimmed();
    for (int i = 0; i < TreeSum->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = TreeSum->topLevelItem(i);
        const TMxSumNodeData d = NodeData(node);
        if (d.Caption == key && (!userOnly || d.IsUser == 1))
            return TXPCheckTreeView::AsNode(node);
    }
    return nullptr;
}

// A user fact gets only the first function (f = 0), while a predefined fact gets all
// kFunctionCount of them. Each function gets every sub-function, all with empty data. Then the
// fact, its first function and that function's first sub-function are ticked, so a new fact starts
// with one complete path chosen.
void TCubeDesignFm::addFunctionNodes(TXPCheckTreeNode* fact, bool isUser) {
    const int functions = isUser ? 1 : kFunctionCount;
    for (int f = 0; f < functions; ++f) {
        TXPCheckTreeNode* fn = TreeSum->AddNode(fact, GetFunctionCaption(f));
        SetNodeData(fn, TMxSumNodeData());
        for (int s = 0; s < kSubFunctionCount; ++s)
            SetNodeData(TreeSum->AddNode(fn, GetSubFunctionCaption(s)), TMxSumNodeData());
    }
    SetNodeState(fact, csChecked);
    TXPCheckTreeNode* first = fact->ChildNode(0);
    SetNodeState(first, csChecked);
    // The null check covers a fact that ended up with no function child.
    SetNodeState(first ? first->ChildNode(0) : nullptr, csChecked);
}

// Finds the fact by findName or creates a top-level node captioned newCaption. Name, caption and
// IsUser are rewritten only for a new node or a predefined fact; an existing user fact keeps its
// data. For user facts, the FactLb entry equal to oldCaption is renamed, or else newCaption is
// appended. Example: AddUserFact passes "X" four times, so a new fact gets Name "X", Caption "X"
// and a FactLb item "X".
TXPCheckTreeNode* TCubeDesignFm::AddOrUpdateFact(const QString& findName, const QString& newName,
                                                 const QString& oldCaption, const QString& newCaption,
                                                 bool isUser) {
    TXPCheckTreeNode* node = FindFactByName(findName, false);
    const bool isNew = !node;
    if (isNew)
        node = TreeSum->AddNode(nullptr, newCaption);
    if (isNew || !isUser) {
        TMxSumNodeData d = NodeData(node);
        d.Name = FactName(newName);
        d.Caption = newCaption;
        d.IsUser = isUser ? 1 : 0;
        node->setText(0, newCaption);
        SetNodeData(node, d);
    }
    if (isNew) {
        node->setIcon(0, isUser ? style()->standardIcon(QStyle::SP_FileDialogDetailedView)
                                : TDesignCellDelegate::RoleIcon(style(), frFact));
        addFunctionNodes(node, isUser);
    }
    if (isUser) {
        for (int i = 0; i < FactLb->count(); ++i)
            if (FactLb->item(i)->text() == oldCaption) {
                FactLb->item(i)->setText(newCaption);
                return node;
            }
        FactLb->addItem(newCaption);
    }
    return node;
}

// editedNode_ is cleared when it is the fact itself or any node beneath it, so storeFormulaBox
// never writes into a deleted item. The FactLb entry is looked up and removed even when no tree
// node matched.
void TCubeDesignFm::RemoveFact(const QString& name) {
    if (TXPCheckTreeNode* node = FindFactByName(name, false)) {
        for (QTreeWidgetItem* p = editedNode_; p; p = p->parent())
            if (p == node) {
                editedNode_ = nullptr;
                break;
            }
        delete node;
    }
    for (int i = 0; i < FactLb->count(); ++i)
        if (FactLb->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            delete FactLb->takeItem(i);
            break;
        }
}

// Ticking checks the node, then its chain of first children down to a leaf, then every ancestor.
// Unticking clears the node and its whole subtree, then walks up and clears each ancestor that has
// no ticked child left. The walk stops at the first ancestor that still has one. Example:
// unticking the only ticked sub-function of the only ticked function clears that function and then
// the fact.
void TCubeDesignFm::CheckNode(TXPCheckTreeNode* node, bool on) {
    if (!node)
        return;
    if (on) {
        SetNodeState(node, csChecked);
        for (TXPCheckTreeNode* c = node->ChildNode(0); c; c = c->ChildNode(0))
            SetNodeState(c, csChecked);
        for (TXPCheckTreeNode* p = node->ParentNode(); p; p = p->ParentNode())
            SetNodeState(p, csChecked);
    } else {
        std::function<void(TXPCheckTreeNode*)> clear = [&](TXPCheckTreeNode* n) {
            SetNodeState(n, csUnchecked);
            for (int i = 0; i < n->childCount(); ++i)
                clear(n->ChildNode(i));
        };
        clear(node);
        for (TXPCheckTreeNode* p = node->ParentNode(); p; p = p->ParentNode()) {
            bool anyTicked = false;
            for (int i = 0; i < p->childCount() && !anyTicked; ++i)
                anyTicked = p->ChildNode(i)->CheckState() == csChecked;
            if (anyTicked)
                break;
            SetNodeState(p, csUnchecked);
        }
    }
    SetModified(true);
}

// ---- the formula/format box ----

void TCubeDesignFm::storeFormulaBox() {
    // Writes the box text into Formula or Format of the edited node, depending on formulaMode_.
    // Unchanged text returns early, so merely showing a node never marks the template modified.
    if (!editedNode_)
        return;
    TMxSumNodeData d = NodeData(editedNode_);
    QString& target = formulaMode_ ? d.Formula : d.Format;
    if (target == FormulaEd->text())
        return;
    target = FormulaEd->text();
    SetNodeData(editedNode_, d);
    SetModified(true);
}

// A blank formula is accepted as it is. Otherwise it is parsed against the captions of all other
// top-level facts; the fact itself is left out, so a formula naming its own fact is not resolved.
// The result is the error text with the fact's caption, or an empty string.
QString TCubeDesignFm::CheckFormula(QTreeWidgetItem* fact, const QString& formula) const {
    if (formula.trimmed().isEmpty())
        return QString();
    QStringList facts;
    for (int i = 0; i < TreeSum->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* other = TreeSum->topLevelItem(i); other != fact)
            facts << NodeData(other).Caption;
    try {
        TFormulaParser(formula, facts);
    } catch (const EParseError& e) {
        return QStringLiteral("Формула факта \"%1\": %2").arg(fact ? NodeData(fact).Caption : QString(), e.message());
    }
    return QString();
}

void TCubeDesignFm::checkEnteredFormula() {
    // Only formula mode is checked. Format text for sub-functions is never parsed.
    if (!editedNode_ || !formulaMode_)
        return;
    const QString error = CheckFormula(editedNode_, FormulaEd->text());
    if (!error.isEmpty())
        data::ShowError(error);
}

void TCubeDesignFm::factSelectionChanged() {
    // The pending text is stored into the previously edited node before editedNode_ is replaced.
    storeFormulaBox();
    QTreeWidgetItem* node = TreeSum->currentItem();
    // While this flag is set, the setText calls below do not trigger storeFormulaBox, so the new
    // node's text is not written back over it.
    loadingControls_ = true;
    editedNode_ = nullptr;
    if (!node) {
        FormulaEd->clear();
        FormulaEd->setEnabled(false);
        FormulaBtn->setVisible(false);
        StatusFact->clear();
    } else if (Level(node) == 2) {
        editedNode_ = node;
        formulaMode_ = false;
        FormulaGb->setTitle(QStringLiteral("Формат"));
        FormulaEd->setEnabled(true);
        FormulaEd->setText(NodeData(node).Format);
        FormulaBtn->setVisible(false);
        StatusFact->clear();
    } else {
        QTreeWidgetItem* fact = Level(node) == 1 ? node->parent() : node;
        const TMxSumNodeData d = NodeData(fact);
        FormulaGb->setTitle(QStringLiteral("Пользовательская формула"));
        if (fact == node)
            StatusFact->setText(d.IsUser ? d.Caption : d.Caption + QStringLiteral(" : ") + d.Name);
        else
            StatusFact->clear();
        if (d.IsUser) {
            editedNode_ = fact;
            formulaMode_ = true;
            FormulaEd->setEnabled(true);
            FormulaEd->setText(d.Formula);
            FormulaBtn->setVisible(true);
        } else {
            FormulaEd->setEnabled(false);
            FormulaEd->setText(QStringLiteral("Предопределенный факт"));
            FormulaBtn->setVisible(false);
        }
    }
    loadingControls_ = false;
    UpdateControls();
}

// ---- user facts ----

void TCubeDesignFm::AddUserFact() {
    // The template is marked modified even if the dialog is then cancelled.
    SetModified(true);
    // The dialog reopens until it gets a non-blank name that matches no fact name (upper-cased)
    // and no caption, or until the user cancels.
    for (;;) {
        if (NameFm->exec() != QDialog::Accepted)
            return;
        const QString name = NameFm->Edit->text().trimmed();
        if (name.isEmpty()) {
            data::ShowError(QStringLiteral("Необходимо заполнить имя!"));
            continue;
        }
        if (FindFactByName(name, false) || FindNodeByCaption(name, false)) {
            data::ShowError(QStringLiteral("Имя не уникально!"));
            continue;
        }
        NameFm->Edit->setText(name);
        TXPCheckTreeNode* node = AddOrUpdateFact(name, name, name, name, true);
        TreeSum->setCurrentItem(node);
        UpdateControls();
        return;
    }
}

void TCubeDesignFm::DeleteUserFact() {
    QTreeWidgetItem* node = TreeSum->currentItem();
    // Acts only on a top-level user fact, and only after the user confirms.
    if (!node || node->parent() || NodeData(node).IsUser != 1)
        return;
    if (data::AskYesNo(QStringLiteral("Удалить текущую запись?")) != data::mrYes)
        return;
    SetModified(true);
    const QString caption = NodeData(node).Caption;
    // editedNode_ is cleared before the delete so that storeFormulaBox, run next inside
    // factSelectionChanged, does not touch the freed item.
    if (editedNode_ == node)
        editedNode_ = nullptr;
    delete node;
    for (int i = 0; i < FactLb->count(); ++i)
        if (FactLb->item(i)->text() == caption) {
            delete FactLb->takeItem(i);
            break;
        }
    // Reloads the box for whichever item becomes current after the delete.
    factSelectionChanged();
}

void TCubeDesignFm::EditFormula() {
    FormulaFm->SetSourceTree(TreeSum);
    FormulaFm->LoadTreeA->trigger();
    FormulaFm->SetText(FormulaEd->text());
    if (FormulaFm->exec() != QDialog::Accepted)
        return;
    QString text = FormulaFm->Text();
    // The editor returns multi-line text. Each CR and each LF becomes a space so the text fits the
    // single-line box; it is then stored and checked as if it had been typed.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    FormulaEd->setText(text);
    storeFormulaBox();
    checkEnteredFormula();
}

}  // namespace tamsel::olap
