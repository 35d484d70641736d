/*
 * Implements a database-backed tree. TMxTreeView is the QTreeWidget that hands mouse, key and drop
 * events to its owner, TMxDBTree. The owner reads the table one level at a time, on a node's first
 * expansion, with a statement filtered by parent id. Every row read is also appended to Cache, an
 * in-memory dataset, and cacheRow_ maps a node id to its cache row so GetFieldValue can read any
 * column of the selected node. Inserts, updates, moves and deletes run their statement and then
 * patch the nodes and the cache instead of rereading. changeDetached_ mutes the node-change
 * handler while the tree is rebuilt, and check marks are kept both in each node's StateIndex and
 * in the Checks id list.
 */
#include "workbench/mxdbtree.h"

#include "base/exceptionwhat.h"
#include "data/ids.h"
#include "data/messagebox.h"
#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "data/transaction.h"
#include "workbench/admintransaction.h"
#include "workbench/imagemd.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace tamsel::workbench {

using namespace tamsel::data;

namespace {

// A scoped SQL object of the connection's own kind for one statement, with
// the setters the tree's statements use.
class TTempSQL : public TScopedSQL {
public:
    // handle is taken once from the base's Handle(), and every accessor below acts on it.
    explicit TTempSQL(int connection) : TScopedSQL(connection), handle(Handle()) {}

    dataset::TDataSet& dataSet() { return SQLObjectOf(handle).DataSet; }
    void setText(const QString& text) { SetSQLText(handle, text, false); }
    void bindInt(const QString& name, int value) { SetParamAs(handle, name, value, vAsInteger); }
    void bindText(const QString& name, const QString& value) { SetParamAs(handle, name, value, vAsString); }

    const int handle;
};

// The node's text for the upper-case name column.
QString UpperName(const QString& name) { return name.trimmed().toUpper(); }

QString Quoted(const QString& caption) { return QLatin1Char('"') + caption + QLatin1Char('"'); }

// A missing column, a null or a negative value gives the fallback. For example, ICONIND -1 on a
// folder gives 0, because ApplyImages adds no pixmap for an index outside Images.
int ImageValue(const dataset::TField* field, int fallback) {
    if (!field || field->isNull())
        return fallback;
    const qlonglong v = field->asInteger();
    return v < 0 ? fallback : int(v);
}

TMxTreeNode* AsNode(QTreeWidgetItem* item) { return static_cast<TMxTreeNode*>(item); }

// Depth-first walk that records only expanded nodes, by id. Ids rather than pointers are kept
// because RefreshTree deletes every node before reading again.
void CollectExpanded(QTreeWidgetItem* item, QList<TMxDBTree::TSavedExpanded>& out) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->isExpanded())
            out.append({AsNode(child)->Data.Id, true});
        CollectExpanded(child, out);
    }
}

// True when item is root itself or root is one of its ancestors; MoveNode uses it to refuse a drop
// into the dragged node's own subtree.
bool InSubtree(const QTreeWidgetItem* root, const QTreeWidgetItem* item) {
    for (const QTreeWidgetItem* p = item; p; p = p->parent())
        if (p == root)
            return true;
    return false;
}

} // namespace

// With action "x", name " A " and message "m" the text is x"A " : m, since only the name's leading
// blanks are trimmed away before the closing part is added.
QString ChangeErrorText(const QString& action, const QString& name, const QString& message) {
    return action + QLatin1Char('"') + name.trimmed() + QStringLiteral(" \" : ") + message;
}

// Data errors carry their own message; any other exception is turned into text by
// base::ExceptionWhat.
QString ExceptionText(const std::exception& e) {
    if (auto* d = dynamic_cast<const EDataError*>(&e))
        return d->message();
    return base::ExceptionWhat(e);
}

// Catches every exception so none leaves a Qt event or signal handler; the error is shown in a box
// and the action is abandoned.
void RunGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

// The body runs guarded on each trigger; context limits the connection to that object's lifetime.
void ConnectGuarded(QAction* action, QObject* context, std::function<void()> body) {
    QObject::connect(action, &QAction::triggered, context, [body = std::move(body)] { RunGuarded(body); });
}

// Uses the image module's tree list when it has icons. Otherwise it returns four style icons in
// the order the default indices expect: closed folder 0, open folder 1, item 2 and selected item
// 3.
QList<QIcon> TreeImages() {
    QList<QIcon> images;
    if (TImageDm* dm = ImageDm(); dm && dm->TreeIL)
        for (int i = 0; i < dm->TreeIL->Count(); ++i)
            images.append(dm->TreeIL->Icon(i));
    if (!images.isEmpty())
        return images;
    QStyle* style = QApplication::style();
    return {style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_DirOpenIcon),
            style->standardIcon(QStyle::SP_FileIcon), style->standardIcon(QStyle::SP_FileIcon)};
}

// ---- the view ----------------------------------------------------------------

TMxTreeView::TMxTreeView(TMxDBTree* owner) : QTreeWidget(owner), owner_(owner) {
    setHeaderHidden(true);
    setColumnCount(1);
    // Items are never edited in place; a node's name changes only through UpdateNode.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setUniformRowHeights(true);
}

// The press position is kept so DoDblClick can check that the double click landed on the current
// node.
void TMxTreeView::mousePressEvent(QMouseEvent* event) {
    owner_->MouseDownX = event->position().toPoint().x();
    owner_->MouseDownY = event->position().toPoint().y();
    QTreeWidget::mousePressEvent(event);
}

void TMxTreeView::mouseReleaseEvent(QMouseEvent* event) {
    // A click on a check mark's box toggles it (the view does, through the
    // item's check state, which the owner follows).
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    // The state before the base handler runs; comparing it afterwards tells whether this click
    // toggled the box.
    const Qt::CheckState before = item ? item->checkState(0) : Qt::Unchecked;
    QTreeWidget::mouseReleaseEvent(event);
    // Kept for the double click that may follow, so a quick second click on the box does not count
    // as a select.
    clickToggledCheck_ = item && owner_->CheckMarks && item->checkState(0) != before;
}

void TMxTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (clickToggledCheck_) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
    // The view opens only folders with loaded children on a double click;
    // a folder not read yet opens here, which reads it.
    auto* item = static_cast<TMxTreeNode*>(itemAt(event->position().toPoint()));
    if (item && item->childCount() == 0 && item->Data.IsFolder == 1)
        item->setExpanded(!item->isExpanded());
    // Last: the owner's select handler may close the window.
    RunGuarded([this] { owner_->DoDblClick(); });
}

// Return and Enter never reach the view: they go to DoEnterKey, which opens or closes a folder and
// otherwise selects.
void TMxTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunGuarded([this] { owner_->DoEnterKey(); });
        return;
    }
    // Space toggles a mark through the owner's action, not the view's own
    // handling of a checkable item.
    if (owner_->CheckMarks && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        // An ignored event goes on to the parent widgets instead of toggling the item inside the
        // view.
        event->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// Only drags started in this view are taken; drops from other widgets or programs are refused.
void TMxTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TMxTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // Every drag inside the view is accepted; MoveNode decides at the drop.
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TMxTreeView::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // Not a move for the drag itself: the control has moved the node, and
    // the view must not remove the dragged rows afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drop point in view coordinates; MoveNode looks up the target item there.
    const QPoint at = event->position().toPoint();
    RunGuarded([this, at] { owner_->MoveNode(at.x(), at.y()); });
}

// ---- construction and set-up ------------------------------------------------------

TMxDBTree::TMxDBTree(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TreeView = new TMxTreeView(this);
    layout->addWidget(TreeView);
    // Dragging starts off; a tree that allows moving nodes turns it on with SetNoDrag(false).
    SetNoDrag(true);
    // currentItemChanged also fires while nodes are cleared or added; changeDetached_ silences it
    // then, so OnNodeChange never sees a half-built tree.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
        if (!changeDetached_)
            RunGuarded([this] { TreeViewChange(); });
    });
    // The box of a check mark clicked: the mark follows its new state.
    connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        TMxTreeNode* node = AsNode(item);
        if (!CheckMarks || column != 0 || !node)
            return;
        const bool shown = item->checkState(0) == Qt::Checked;
        // Acting only on a real difference keeps the setCheckState call in ApplyCheckDisplay,
        // which raises itemChanged again, from recursing.
        if (shown != IsChecked(node))
            RunGuarded([this, node, shown] { shown ? CheckNode(node) : UncheckNode(node); });
    });
    // Expanding a node reads its level from the table when it has no children yet.
    connect(TreeView, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { RunGuarded([this, item] { NodeExpanded(item); }); });
}

// Handlers are cleared and changes detached before Clear, so deleting the nodes calls none of the
// owner's code.
TMxDBTree::~TMxDBTree() {
    OnNodeChange = nullptr;
    OnSelect = nullptr;
    OnDeleteNode = nullptr;
    changeDetached_ = true;
    Clear();
}

// The pattern is padded with a space on each side and its GETID macro replaced by IdName, so
// IdName must be set before this call.
void TMxDBTree::SetIdSql(const QString& pattern) {
    IdSqlPattern = pattern;
    IdSql = QLatin1Char(' ') + pattern + QLatin1Char(' ');
    ReplaceMacroText(IdSql, QStringLiteral("GETID"), IdName);
}

// Drops default to moves, but dropEvent reports a copy so the view does not remove the rows
// itself.
void TMxDBTree::SetNoDrag(bool flag) {
    NoDrag = flag;
    TreeView->setDragEnabled(!flag);
    TreeView->setAcceptDrops(!flag);
    TreeView->setDragDropMode(flag ? QAbstractItemView::NoDragDrop : QAbstractItemView::DragDrop);
    TreeView->setDefaultDropAction(Qt::MoveAction);
}

// The icon cache is keyed by index pairs into the old list, so it is emptied and every node's icon
// is rebuilt.
void TMxDBTree::SetImages(const QList<QIcon>& list) {
    Images = list;
    iconCache_.clear();
    QTreeWidgetItemIterator it(TreeView);
    for (; *it; ++it)
        ApplyImages(AsNode(*it));
}

// A loaded tree is read again so that each node gets or loses its check box.
void TMxDBTree::SetCheckMarks(bool flag) {
    CheckMarks = flag;
    if (Loaded)
        RefreshTree();
}

void TMxDBTree::FocusTree() {
    if (TreeView->isVisible() && TreeView->isEnabled())
        TreeView->setFocus();
}

// ---- nodes -------------------------------------------------------------------

TMxTreeNode* TMxDBTree::Selected() const { return AsNode(TreeView->currentItem()); }

// Top-level nodes are level 0 and their children level 1.
int TMxDBTree::NodeLevel(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// The first top-level node acts as the tree's root: it cannot be deleted, moved, or turned into an
// item.
bool TMxDBTree::IsFirstRootNode(const QTreeWidgetItem* node) const {
    return node && !node->parent() && TreeView->topLevelItemCount() > 0 && TreeView->topLevelItem(0) == node;
}

// Default indices into Images: 0 and 1 for a folder, 2 and 3 for an item, normal and selected.
void TMxDBTree::SetDefaultImages(TMxTreeNode* node) {
    const bool folder = node->Data.IsFolder == 1;
    node->ImageIndex = folder ? 0 : 2;
    node->SelectedIndex = folder ? 1 : 3;
}

void TMxDBTree::ApplyImages(TMxTreeNode* node) {
    const int n = int(Images.size());
    if (n == 0) {
        node->setIcon(0, QIcon());
        return;
    }
    // The key packs the normal index into the high 32 bits and the selected index into the low 32,
    // so nodes with the same pair share one icon. For example, 2 and 3 give 2·2^32 + 3.
    const quint64 key = (quint64(quint32(node->ImageIndex)) << 32) | quint32(node->SelectedIndex);
    auto found = iconCache_.constFind(key);
    if (found == iconCache_.constEnd()) {
        QIcon icon;
        // Pixmaps are taken at the view's icon height, but never smaller than 16 pixels.
        const QSize size = TreeView->iconSize().isValid() ? TreeView->iconSize() : QSize(16, 16);
        const int extent = qMax(16, size.height());
        // An index outside Images adds no pixmap for that mode.
        if (node->ImageIndex >= 0 && node->ImageIndex < n)
            icon.addPixmap(Images.at(node->ImageIndex).pixmap(extent), QIcon::Normal);
        if (node->SelectedIndex >= 0 && node->SelectedIndex < n)
            icon.addPixmap(Images.at(node->SelectedIndex).pixmap(extent), QIcon::Selected);
        found = iconCache_.insert(key, icon);
    }
    node->setIcon(0, *found);
}

// This adds the box but never removes it, so turning check marks off relies on RefreshTree making
// new nodes.
void TMxDBTree::ApplyCheckDisplay(TMxTreeNode* node) {
    if (CheckMarks && !(node->flags() & Qt::ItemIsUserCheckable))
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    if (CheckMarks)
        node->setCheckState(0, node->StateIndex == 1 ? Qt::Checked : Qt::Unchecked);
}

// ---- loading -----------------------------------------------------------------

bool TMxDBTree::PositionCache(int id) {
    // cacheRow_ holds 0-based rows while setRecNo takes 1-based numbers. The result is false when
    // the id was never read or the cache is closed.
    auto it = cacheRow_.constFind(id);
    if (it == cacheRow_.constEnd() || !Cache.active())
        return false;
    Cache.setRecNo(*it + 1);
    return true;
}

// With TreeColumnsOnly set, only the mapped columns are read. Names are trimmed, blanks are
// skipped, and a name repeated in another case is listed once; for example, "Name" and "NAME" give
// one column.
QString TMxDBTree::LevelColumns() const {
    if (!TreeColumnsOnly)
        return QStringLiteral("*");
    QStringList columns;
    for (const QString& column : {FieldId, FieldIdParent, FieldName, FieldNameUp, FieldIsFolder, FieldDescr,
                                  FieldSortOrder, FieldIconInd, FieldIconIndS}) {
        const QString name = column.trimmed();
        if (!name.isEmpty() && !columns.contains(name, Qt::CaseInsensitive))
            columns << name;
    }
    return columns.join(QStringLiteral(", "));
}

// A node with children has already been read, so a level is never read twice. nullptr reads the
// top level, whose rows have parent id 0.
void TMxDBTree::LoadLevel(TMxTreeNode* node) {
    if (node && node->childCount() > 0)
        return;
    TTempSQL q(Connection);
    QString text = QStringLiteral("select  ") + LevelColumns() + QStringLiteral(" from ") + TableName +
                   QStringLiteral(" where ") + FieldIdParent +
                   QStringLiteral(" = :MXIDPARENT");
    // WhereSql goes in parentheses so an OR inside it cannot widen the parent filter.
    if (!WhereSql.trimmed().isEmpty())
        text += QStringLiteral(" and (") + WhereSql + QLatin1Char(')');
    if (!FieldSortOrder.trimmed().isEmpty())
        text += QStringLiteral(" order by ") + FieldSortOrder;
    q.setText(text);
    q.bindInt(QStringLiteral("MXIDPARENT"), node ? node->Data.Id : 0);
    SQLClose(q.handle);
    SQLOpen(q.handle);

    // Items are collected first and added in one call, so a failure partway leaves the view as it
    // was.
    QList<QTreeWidgetItem*> added;
    try {
        ReadLevelRows(q.dataSet(), added);
    } catch (...) {
        qDeleteAll(added); // not in the view yet
        throw;
    }
    if (added.isEmpty())
        return;
    if (node)
        node->addChildren(added);
    else
        TreeView->addTopLevelItems(added);

    if (!refreshing_)
        return;
    // A refresh runs: the selected node and the open folders come back.
    // Expanding loads the folder's level at once, so this goes down the tree.
    for (QTreeWidgetItem* item : added) {
        TMxTreeNode* child = AsNode(item);
        if (child->Data.Id == SavedSelectedId)
            TreeView->setCurrentItem(child);
        for (const TSavedExpanded& saved : SavedExpanded)
            if (saved.Id == child->Data.Id) {
                child->setExpanded(saved.Expanded);
                break;
            }
    }
}

// The cache takes its columns from the first query's data fields and keeps them until Clear.
// Values are copied by position, so later levels must return the same columns in the same order.
void TMxDBTree::ReadLevelRows(dataset::TDataSet& ds, QList<QTreeWidgetItem*>& added) {
    if (Cache.fieldDefs().count() == 0) {
        for (const dataset::TFieldDef& def : ds.fieldDefs().list())
            if (def.kind == dataset::TFieldKind::fkData)
                Cache.fieldDefs().add(def.name, def.dataType, def.size);
        Cache.createDataSet();
        cacheRow_.clear();
    }
    const dataset::TField& idField = ds.fieldByName(FieldId);
    const dataset::TField& nameField = ds.fieldByName(FieldName);
    const dataset::TField& folderField = ds.fieldByName(FieldIsFolder);
    // With no icon column mapped, ImageValue gets a null field and the default indices are used.
    const dataset::TField* iconField = FieldIconInd.isEmpty() ? nullptr : &ds.fieldByName(FieldIconInd);
    const dataset::TField* iconSField = FieldIconIndS.isEmpty() ? nullptr : &ds.fieldByName(FieldIconIndS);
    // Cache columns by position of the query's data fields.
    std::vector<int> sourceFields;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (!ds.field(i).isCalculated())
            sourceFields.push_back(i);
    // Fields are copied by position; when the query has more data fields than the cache has
    // columns, the extra ones are dropped.
    const int copyCount = qMin(int(sourceFields.size()), Cache.fieldCount());

    for (; !ds.eof(); ds.next()) {
        auto* child = new TMxTreeNode;
        added.append(child);
        child->Data.Id = int(idField.asInteger());
        child->setText(0, FromDatabaseText(nameField.asString()));
        child->Data.IsFolder = int(folderField.asInteger());
        const bool folder = child->Data.IsFolder == 1;
        child->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        child->ImageIndex = ImageValue(iconField, folder ? 0 : 2);
        child->SelectedIndex = ImageValue(iconSField, folder ? 1 : 3);
        ApplyImages(child);
        // -1 means unchecked. ShowCheckState sets 1 when the id is in Checks, so marks made before
        // a refresh come back.
        child->StateIndex = -1;
        if (CheckMarks)
            ShowCheckState(child);

        Cache.append();
        for (int k = 0; k < copyCount; ++k)
            Cache.field(k).setValue(ds.field(sourceFields[size_t(k)]).value());
        Cache.post();
        // Maps the id to the row just posted, which PositionCache later turns back into a record
        // number.
        cacheRow_.insert(child->Data.Id, Cache.recNo() - 1);
    }
}

void TMxDBTree::NodeExpanded(QTreeWidgetItem* item) { LoadLevel(AsNode(item)); }

// Reads the top level afresh: old nodes and the cache are dropped, and node-change notices are
// held until the tree is built, then sent once.
void TMxDBTree::Load() {
    const bool wasDetached = changeDetached_;
    changeDetached_ = true;
    TreeView->setUpdatesEnabled(false);
    try {
        Clear();
        LoadLevel(nullptr);
    } catch (...) {
        TreeView->setUpdatesEnabled(true);
        changeDetached_ = wasDetached;
        throw;
    }
    Loaded = true;
    TreeView->setUpdatesEnabled(true);
    changeDetached_ = wasDetached;
    TreeViewChange();
}

// Like Load, but the current node and the open folders are first recorded by id, then restored as
// LoadLevel meets them while reading.
void TMxDBTree::RefreshTree() {
    const bool wasDetached = changeDetached_;
    changeDetached_ = true;
    TreeView->setUpdatesEnabled(false);
    SavedExpanded.clear();
    TMxTreeNode* selected = Selected();
    SavedSelectedId = selected ? selected->Data.Id : 0;
    CollectExpanded(TreeView->invisibleRootItem(), SavedExpanded);
    refreshing_ = true;
    try {
        Clear();
        LoadLevel(nullptr);
    } catch (...) {
        refreshing_ = false;
        SavedExpanded.clear();
        TreeView->setUpdatesEnabled(true);
        changeDetached_ = wasDetached;
        throw;
    }
    refreshing_ = false;
    SavedExpanded.clear();
    // Moves the cache to the restored selection; if that id no longer exists, PositionCache just
    // returns false.
    PositionCache(SavedSelectedId);
    if (TMxTreeNode* now = Selected())
        TreeView->scrollToItem(now);
    TreeView->setUpdatesEnabled(true);
    changeDetached_ = wasDetached;
    TreeViewChange();
}

// Items are taken out of the view with changes detached before they are deleted, and DragNode is
// cleared so no pointer to a freed node remains.
void TMxDBTree::Clear() {
    const bool wasDetached = changeDetached_;
    changeDetached_ = true;
    DragNode = nullptr;
    for (int i = TreeView->topLevelItemCount() - 1; i >= 0; --i)
        delete TreeView->takeTopLevelItem(i);
    changeDetached_ = wasDetached;
    // With the field definitions cleared, ReadLevelRows rebuilds the cache from the next query's
    // columns.
    Cache.close();
    Cache.fieldDefs().clear();
    cacheRow_.clear();
}

// Keeps the cache on the current node's row, so the handler can read that node's fields through
// Cache.
void TMxDBTree::TreeViewChange() {
    if (TMxTreeNode* node = Selected())
        PositionCache(node->Data.Id);
    if (OnNodeChange)
        OnNodeChange(this);
}

// ---- reading -----------------------------------------------------------------

QVariant TMxDBTree::GetFieldValue(const QString& columnName) {
    // Returns an empty QVariant when the tree is not loaded, nothing is selected, or the node's
    // row is not cached.
    TMxTreeNode* node = Selected();
    if (!Loaded || !node || !PositionCache(node->Data.Id))
        return QVariant();
    return Cache.fieldByName(columnName).value();
}

QString TMxDBTree::GetDescrText() {
    const QVariant v = GetFieldValue(FieldDescr);
    if (!v.isValid() || v.isNull())
        return QString();
    return FromDatabaseText(VToStr(v));
}

// ---- changing ----------------------------------------------------------------

bool TMxDBTree::DepthCheck(const QTreeWidgetItem* parent, int limit, int isFolder) const {
    // A negative limit means no limit, and a missing parent always passes. Items may go under a
    // parent up to level limit-1, folders only up to limit-2. For example, with limit 3 a folder
    // fits under a level-1 parent but not a level-2 one.
    if (limit < 0 || !parent)
        return true;
    const int level = NodeLevel(parent);
    return isFolder == 1 ? level < limit - 1 : level < limit;
}

// Nothing is shown when the depth is unlimited.
void TMxDBTree::ShowDepthError() const {
    if (MaxLevel >= 0)
        ShowError(QStringLiteral("Максимально допустимый уровень вложенности дерева=") + QString::number(MaxLevel));
}

// Compares on the upper-case column when one is mapped, otherwise on the trimmed name as given.
// excludeSelf leaves the renamed node's own row out, and folders are checked only with
// UniqueFolderNames set.
bool TMxDBTree::IsNameUnique(const QString& name, int isFolder, bool excludeSelf, int excludeId) {
    if (!UniqueNames)
        return true;
    if (isFolder == 1 && !UniqueFolderNames)
        return true;
    TTempSQL q(Connection);
    const QString column = FieldNameUp.isEmpty() ? FieldName : FieldNameUp;
    QString text = QStringLiteral(" select ") + FieldId + QStringLiteral(" from ") + TableName +
                   QStringLiteral(" where ") + column + QStringLiteral(" = :MXNAME");
    if (excludeSelf)
        text += QStringLiteral(" and ") + FieldId + QStringLiteral(" <> :MXEXCLUDEID");
    q.setText(text);
    q.bindText(QStringLiteral("MXNAME"), FieldNameUp.isEmpty() ? name.trimmed() : UpperName(name));
    if (excludeSelf)
        q.bindInt(QStringLiteral("MXEXCLUDEID"), excludeId);
    SQLOpen(q.handle);
    dataset::TDataSet& ds = q.dataSet();
    // The name counts as unique when no row comes back or the first row's id is null.
    return ds.eof() || ds.fieldByName(FieldId).isNull();
}

void TMxDBTree::InsertNode(const QString& nameIn, const QString& descrIn, int isFolder) {
    if (RefuseWhileTransactionOpen(Connection))
        return;
    const QString name = nameIn.trimmed();
    if (!IsNameUnique(name, isFolder, false, 0)) {
        ShowError(QStringLiteral("Имя узла не уникально: ") + Quoted(name));
        return;
    }
    const QString descr = descrIn.trimmed();
    TMxTreeNode* selected = Selected();
    if (!selected)
        return;
    // A new row goes into the selected folder, or beside the selected leaf.
    TMxTreeNode* parent = VToInt(GetFieldValue(FieldIsFolder)) == 1 ? selected : AsNode(selected->parent());
    try {
        // A leaf at the top level has no parent folder, so there is nowhere to add the new node.
        if (!parent)
            throw EDataError(QStringLiteral("Узел верхнего уровня не является папкой: новый узел некуда добавить"));
        // The depth error returns without an exception, so it is not wrapped in the change error
        // text.
        if (!DepthCheck(parent, MaxLevel, isFolder)) {
            ShowDepthError();
            return;
        }
        TTempSQL q(Connection);
        // The new id is fetched before the insert, so the node and the cache row get it without
        // reading the row back.
        const int newId = GetIdOnSQLObject(q.handle, IdName, FieldId);
        QString text = QStringLiteral("insert into  ") + TableName + QStringLiteral(" (") + FieldName +
                       QLatin1Char(',') + FieldDescr + QLatin1Char(',') + FieldIsFolder + QLatin1Char(',') + FieldId +
                       QLatin1Char(',') + FieldIdParent;
        if (!FieldNameUp.isEmpty())
            text += QLatin1Char(',') + FieldNameUp;
        text += QStringLiteral(") VALUES (:MXNAME, :MXDESCR, :MXISFOLDER, :MXID, :MXIDPARENT");
        if (!FieldNameUp.isEmpty())
            text += QStringLiteral(", :MXNAMEUP");
        text += QLatin1Char(')');
        q.setText(text);
        q.bindText(QStringLiteral("MXNAME"), name);
        q.bindText(QStringLiteral("MXDESCR"), descr);
        q.bindInt(QStringLiteral("MXISFOLDER"), isFolder);
        q.bindInt(QStringLiteral("MXID"), newId);
        q.bindInt(QStringLiteral("MXIDPARENT"), parent->Data.Id);
        if (!FieldNameUp.isEmpty())
            q.bindText(QStringLiteral("MXNAMEUP"), UpperName(name));
        // Read the level first, so the new row does not come in twice.
        if (parent->childCount() == 0)
            LoadLevel(parent);
        // Only the insert runs in the transaction; the view and the cache change only after it
        // succeeds.
        RunInTransaction(Connection, [&] { SQLExecute(q.handle); });

        auto* node = new TMxTreeNode;
        node->setText(0, name);
        node->Data = {descr, newId, isFolder};
        node->setChildIndicatorPolicy(isFolder == 1 ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        SetDefaultImages(node);
        ApplyImages(node);
        if (CheckMarks)
            ShowCheckState(node);
        parent->addChild(node);
        // The cache row gets only the tree's main columns; the others stay empty until the tree is
        // read again.
        if (Cache.active()) {
            Cache.append();
            Cache.fieldByName(FieldId).setValue(newId);
            Cache.fieldByName(FieldIdParent).setValue(parent->Data.Id);
            Cache.fieldByName(FieldName).setValue(name);
            Cache.fieldByName(FieldDescr).setValue(descr);
            Cache.fieldByName(FieldIsFolder).setValue(isFolder);
            Cache.post();
            cacheRow_.insert(newId, Cache.recNo() - 1);
        }
        TreeView->setCurrentItem(node);
        TreeView->scrollToItem(node);
    } catch (const std::exception& e) {
        ShowError(ChangeErrorText(QStringLiteral("Не удается добавить "), name, ExceptionText(e)));
    }
}

// Returns false after showing why, or when nothing is selected. On success the node's text, data
// and cache row take the new values.
bool TMxDBTree::UpdateNode(const QString& nameIn, const QString& descrIn, int isFolder) {
    const QString name = nameIn.trimmed();
    const QString descr = descrIn.trimmed();
    TMxTreeNode* node = Selected();
    if (!node || RefuseWhileTransactionOpen(Connection))
        return false;
    if (!IsNameUnique(name, isFolder, true, node->Data.Id)) {
        ShowError(QStringLiteral("Имя узла не уникально: ") + Quoted(name));
        return false;
    }
    // Only a change into a folder is depth-checked, since a folder needs one level of room below
    // it.
    if (isFolder == 1 && node->parent() && !DepthCheck(node->parent(), MaxLevel, isFolder)) {
        ShowDepthError();
        return false;
    }
    // The first top-level node must stay a folder.
    if (IsFirstRootNode(node) && isFolder != 1) {
        ShowError(QStringLiteral("First node mast be a folder"));
        return false;
    }
    try {
        TTempSQL q(Connection);
        QString text = QStringLiteral("update ") + TableName + QStringLiteral(" set ") + FieldName +
                       QStringLiteral("=:MXNAME,") + FieldDescr + QStringLiteral("=:MXDESCR,") + FieldIsFolder +
                       QStringLiteral("=:MXISFOLDER");
        if (!FieldNameUp.isEmpty())
            text += QLatin1Char(',') + FieldNameUp + QStringLiteral("=:MXNAMEUP");
        text += QStringLiteral(" where ") + FieldId + QStringLiteral("=:MXID");
        q.setText(text);
        q.bindText(QStringLiteral("MXNAME"), name);
        q.bindText(QStringLiteral("MXDESCR"), descr);
        q.bindInt(QStringLiteral("MXISFOLDER"), isFolder);
        if (!FieldNameUp.isEmpty())
            q.bindText(QStringLiteral("MXNAMEUP"), UpperName(name));
        q.bindInt(QStringLiteral("MXID"), node->Data.Id);
        RunInTransaction(Connection, [&] { SQLExecute(q.handle); });
    } catch (const std::exception& e) {
        ShowError(ChangeErrorText(QStringLiteral("Не удается изменить "), node->text(0), ExceptionText(e)));
        return false;
    }
    node->setText(0, name);
    node->Data.Descr = descr;
    node->setChildIndicatorPolicy(isFolder == 1 ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    node->Data.IsFolder = isFolder;
    // Pictures fall back to the defaults only when the node's index no longer points into Images;
    // a custom index survives a change of kind.
    if (node->ImageIndex < 0 || node->ImageIndex >= int(Images.size())) {
        SetDefaultImages(node);
        ApplyImages(node);
    }
    if (PositionCache(node->Data.Id)) {
        Cache.edit();
        Cache.fieldByName(FieldName).setValue(name);
        Cache.fieldByName(FieldDescr).setValue(descr);
        Cache.fieldByName(FieldIsFolder).setValue(isFolder);
        Cache.post();
    }
    return true;
}

// Refusals are thrown rather than shown, so one refusal anywhere in a subtree ends the whole
// recursive delete started by DeleteSelected.
bool TMxDBTree::DeleteNode(TMxTreeNode* node) {
    if (IsFirstRootNode(node))
        throw EDataError(QStringLiteral("Can not delete first node: ") + Quoted(node->text(0)));
    // ProtectedIds holds ids as text; for example, id 7 is looked up as "7".
    if (ProtectedIds.contains(QString::number(node->Data.Id)))
        throw EDataError(QStringLiteral("Can not delete this node: ") + Quoted(node->text(0)));
    if (node->Data.IsFolder == 1 || node->childCount() > 0) {
        // The whole subtree from the table, also levels never opened.
        const bool wasDetached = changeDetached_;
        changeDetached_ = true;
        // Children already loaded are dropped and the level is read again, so the recursion also
        // reaches children that were never expanded.
        for (int i = node->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = node->takeChild(i);
            if (DragNode && InSubtree(child, DragNode))
                DragNode = nullptr;
            delete child;
        }
        changeDetached_ = wasDetached;
        LoadLevel(node);
        // Each recursive call deletes child 0, so the loop ends when the level is empty;
        // children's rows go before their parent's.
        while (node->childCount() > 0)
            DeleteNode(AsNode(node->child(0)));
    }
    {
        TTempSQL q(Connection);
        q.setText(QStringLiteral("delete from ") + TableName + QStringLiteral(" where ") + FieldId +
                  QStringLiteral("=:MXID"));
        q.bindInt(QStringLiteral("MXID"), node->Data.Id);
        SQLExecute(q.handle);
    }
    // The handler sees the node before it is freed.
    if (OnDeleteNode)
        OnDeleteNode(node);
    if (DragNode == node)
        DragNode = nullptr;
    delete node;
    return true;
}

bool TMxDBTree::DeleteSelected() {
    TMxTreeNode* node = Selected();
    if (!node || RefuseWhileTransactionOpen(Connection))
        return false;
    // The caption is copied before the delete runs, so the error text never reads from the node.
    const QString caption = node->text(0);
    try {
        RunInTransaction(Connection, [&] { DeleteNode(node); });
    } catch (const std::exception& e) {
        ShowError(ChangeErrorText(QStringLiteral("Не удается удалить "), caption, ExceptionText(e)));
        return false;
    }
    return true;
}

// Called at a drop with view coordinates; the current node is taken as the dragged one, and the
// first root node never moves.
void TMxDBTree::MoveNode(int x, int y) {
    TMxTreeNode* selected = Selected();
    if (!selected || IsFirstRootNode(selected) || RefuseWhileTransactionOpen(Connection))
        return;
    DragNode = selected;
    TMxTreeNode* target = AsNode(TreeView->itemAt(x, y));
    if (!target)
        return;
    // Dropping on a leaf drops into the leaf's folder.
    int targetFolder = target->Data.IsFolder;
    // When the target's row is cached, its cached folder flag wins over the node's Data.
    if (PositionCache(target->Data.Id))
        targetFolder = VToInt(Cache.fieldByName(FieldIsFolder).value());
    if (targetFolder != 1)
        target = AsNode(target->parent());
    if (!target) // a leaf of the root level has no folder to go into
        return;
    // A node cannot go into itself or its own descendants.
    if (InSubtree(DragNode, target)) {
        ShowDepthError();
        return;
    }
    const bool dragHasChildren = DragNode->Data.IsFolder == 1 || DragNode->childCount() > 0;
    // A leaf needs room under the target, and a node with children needs one more level. For
    // example, with MaxLevel 3 a folder can be dropped only into a target at level 0 or 1; a
    // refusal here shows nothing.
    if (!DepthCheck(target, MaxLevel, 0) || (dragHasChildren && !DepthCheck(target, MaxLevel - 1, 0)))
        return;
    target->setExpanded(true);
    if (target->childCount() == 0)
        LoadLevel(target); // an expansion inside a collapsed parent is not reported by the view
    // Without a cached row for the dragged node, nothing is moved.
    if (!DragNode || !PositionCache(DragNode->Data.Id))
        return;
    try {
        // The cache goes into edit before the statement runs; if anything throws, the edit is
        // cancelled so the cache keeps the old parent.
        Cache.edit();
        Cache.fieldByName(FieldIdParent).setValue(target->Data.Id);
        TTempSQL q(Connection);
        q.setText(QStringLiteral("update ") + TableName + QStringLiteral("  set ") + FieldIdParent +
                  QStringLiteral("=:MXIDPARENT where ") + FieldId + QStringLiteral("=:MXID"));
        q.bindInt(QStringLiteral("MXIDPARENT"), target->Data.Id);
        q.bindInt(QStringLiteral("MXID"), DragNode->Data.Id);
        RunInTransaction(Connection, [&] { SQLExecute(q.handle); });
        Cache.post();
    } catch (...) {
        if (Cache.state() == dataset::TDataSetState::dsEdit)
            Cache.cancel();
        throw;
    }
    // The view changes last, once the table and the cache agree on the new parent.
    TMxTreeNode* moved = DragNode;
    if (QTreeWidgetItem* oldParent = moved->parent())
        oldParent->removeChild(moved);
    else
        TreeView->takeTopLevelItem(TreeView->indexOfTopLevelItem(moved));
    target->addChild(moved);
    TreeView->setCurrentItem(moved);
    TreeView->scrollToItem(moved);
}

// ---- check marks -------------------------------------------------------------

void TMxDBTree::ClearChecks() {
    // Clears both the id list and the mark of every loaded node; nodes read later take their state
    // from the now empty list.
    TreeView->setUpdatesEnabled(false);
    Checks.clear();
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        AsNode(*it)->StateIndex = -1;
        ApplyCheckDisplay(AsNode(*it));
    }
    TreeView->setUpdatesEnabled(true);
}

// Checks stays free of duplicates, so a single removeOne in RemoveCheck takes an id out
// completely.
void TMxDBTree::AddCheck(int id) {
    if (!Checks.contains(id))
        Checks.append(id);
}

bool TMxDBTree::RemoveCheck(int id) { return Checks.removeOne(id); }

int TMxDBTree::FindCheck(int id) const { return int(Checks.indexOf(id)); }

bool TMxDBTree::IsChecked(const TMxTreeNode* node) const { return node && node->StateIndex == 1; }

// The node's mark and the Checks list change together; a node already checked is left alone.
void TMxDBTree::CheckNode(TMxTreeNode* node) {
    if (!node || IsChecked(node))
        return;
    node->StateIndex = 1;
    ApplyCheckDisplay(node);
    AddCheck(node->Data.Id);
}

void TMxDBTree::UncheckNode(TMxTreeNode* node) {
    if (!node || !IsChecked(node))
        return;
    node->StateIndex = -1;
    ApplyCheckDisplay(node);
    RemoveCheck(node->Data.Id);
}

void TMxDBTree::ToggleCheck(TMxTreeNode* node) {
    if (!node)
        return;
    if (IsChecked(node))
        UncheckNode(node);
    else
        CheckNode(node);
}

void TMxDBTree::ToggleSelectedCheck() { ToggleCheck(Selected()); }

// The mark is taken from Checks by id, so marks survive the node being rebuilt.
void TMxDBTree::ShowCheckState(TMxTreeNode* node) {
    node->StateIndex = Checks.contains(node->Data.Id) ? 1 : -1;
    ApplyCheckDisplay(node);
}

// The action runs on a node before its children. Each folder is opened so its level is read, then
// set back to its old open state.
void TMxDBTree::VisitSubtree(TMxTreeNode* node, const std::function<void(TMxTreeNode*)>& action) {
    const bool expanded = node->isExpanded();
    action(node);
    if (node->Data.IsFolder == 1) {
        node->setExpanded(true);
        LoadLevel(node); // also when the view did not report the expansion
        for (int i = 0; i < node->childCount(); ++i)
            VisitSubtree(AsNode(node->child(i)), action);
    }
    node->setExpanded(expanded);
}

// Acts on the selected node and everything under it, including levels never opened, with painting
// off meanwhile.
void TMxDBTree::ApplyToSubtree(const std::function<void(TMxTreeNode*)>& action) {
    TMxTreeNode* selected = Selected();
    if (!selected)
        return;
    TreeView->setUpdatesEnabled(false);
    try {
        VisitSubtree(selected, action);
    } catch (...) {
        TreeView->setUpdatesEnabled(true);
        throw;
    }
    TreeView->setUpdatesEnabled(true);
    TreeView->setCurrentItem(selected);
}

void TMxDBTree::CheckSubtree() {
    ApplyToSubtree([this](TMxTreeNode* n) { CheckNode(n); });
}

void TMxDBTree::UncheckSubtree() {
    ApplyToSubtree([this](TMxTreeNode* n) { UncheckNode(n); });
}

void TMxDBTree::InvertSubtree() {
    ApplyToSubtree([this](TMxTreeNode* n) { ToggleCheck(n); });
}

// ---- select rule ---------------------------------------------------------------

void TMxDBTree::DoDblClick() {
    // Fires OnSelect only for a leaf: folders and nodes with children only open or close.
    TMxTreeNode* node = Selected();
    if (!node || node->Data.IsFolder == 1 || node->childCount() > 0)
        return;
    // The node under the last mouse press must be the current one; this check also applies to
    // Enter, which arrives through DoEnterKey.
    if (TreeView->itemAt(MouseDownX, MouseDownY) != node)
        return;
    if (OnSelect)
        OnSelect(this);
}

void TMxDBTree::DoEnterKey() {
    // A folder toggles open or closed here; DoDblClick then does nothing for it, so only a leaf
    // reaches OnSelect.
    if (TMxTreeNode* node = Selected(); node && (node->Data.IsFolder == 1 || node->childCount() > 0))
        node->setExpanded(!node->isExpanded());
    DoDblClick();
}

} // namespace tamsel::workbench
