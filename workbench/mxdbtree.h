// TMxDBTree: one hierarchical table of the database shown as a tree.
//
// Every tree of the program is one of these controls. The table has the
// tree columns (id, parent id with 0 at the root, name, optional upper-case
// name, folder flag 1, description, optional sort and image columns) and any
// payload columns; the control is told the column names.
//
// Levels are read lazily: the root level by Load, a folder's rows the first
// time the folder opens (a folder whose query returned nothing is read again
// at the next opening). Every row read so far is kept in Cache, an in-memory
// dataset with a hash from id to record, so owners read column values of the
// selected node without going to the database (GetFieldValue).
//
// Changes (insert, change, delete, move) run as statements with every value
// bound as a parameter, inside a transaction of the tree's connection that
// is rolled back on error; failures are shown in the program's error box and
// leave the tree as it was. While a running script holds a transaction on
// the tree's connection, changes are refused (admintransaction.h). Table and column names and WhereSql are the
// owner's configuration and are put into the statements as they stand.
#pragma once

#include "platform/dataset/dataset.h"

#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>
#include <functional>

class QAction;

namespace tamsel::workbench {

class TMxDBTree;

// What the control keeps for every node.
struct TMxNodeData {
    QString Descr; // set for nodes created or changed through the control
    int Id = 0;
    int IsFolder = 0;
};

// A node of the tree view. Folders always show an expand button, loaded or not.
class TMxTreeNode : public QTreeWidgetItem {
public:
    // Marks change only through the control, which keeps Checks in step:
    // the view's own check-box toggling is off.
    TMxTreeNode() : QTreeWidgetItem(UserType + 1) { setFlags(flags() & ~Qt::ItemIsUserCheckable); }
    TMxNodeData Data;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1; // check mark: 1 marked, -1 none
};

// The tree view inside the control: read-only, forwards the mouse, Enter
// and drag-and-drop events the control acts on.
class TMxTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TMxTreeView(TMxDBTree* owner);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TMxDBTree* owner_;
    // The last click toggled a check mark (it was on the mark's box): a
    // double click there is a second click on the box, not a choice.
    bool clickToggledCheck_ = false;
};

class TMxDBTree : public QFrame {
    Q_OBJECT
public:
    explicit TMxDBTree(QWidget* parent = nullptr);
    ~TMxDBTree() override;

    TMxTreeView* TreeView;
    int SavedSelectedId = 0;
    struct TSavedExpanded {
        int Id = 0;
        bool Expanded = false;
    };
    QList<TSavedExpanded> SavedExpanded;
    TMxTreeNode* DragNode = nullptr;
    dataset::TDataSet Cache;
    int Connection = 0;
    bool NoDrag = true;
    QList<QIcon> Images;
    QString TableName;
    QString FieldId = QStringLiteral("ID");
    QString FieldIdParent = QStringLiteral("IdParent");
    QString FieldSortOrder = QStringLiteral("SortOrder");
    QString FieldName = QStringLiteral("Name");
    QString FieldIconInd = QStringLiteral("IconInd");
    QString FieldIconIndS = QStringLiteral("IconIndS");
    QString FieldIsFolder = QStringLiteral("IsFolder");
    QString FieldDescr = QStringLiteral("Descr");
    QString FieldNameUp;
    // Read only the tree's own columns (those named above), not the rest of
    // the row: for tables whose other columns hold large texts, read by
    // their users when needed (the script tree leaves the texts of MX_SCR
    // in the database). Off: every column, so GetFieldValue serves them all.
    bool TreeColumnsOnly = false;
    bool Loaded = false;
    std::function<void(TMxDBTree*)> OnNodeChange;
    std::function<void(TMxDBTree*)> OnSelect;
    std::function<void(TMxTreeNode*)> OnDeleteNode;
    QString IdName = QStringLiteral("MX_SCRID");
    QString IdSqlPattern;
    QString IdSql;
    QString WhereSql;
    int MaxLevel = -1;
    bool CheckMarks = false;
    QList<int> Checks; // marked row ids, each once, in marking order
    QStringList ProtectedIds;
    bool UniqueNames = false;
    bool UniqueFolderNames = false;
    int MouseDownX = 0;
    int MouseDownY = 0;

    // Set-up.
    void SetIdSql(const QString& pattern);
    void SetNoDrag(bool flag);
    void SetConnection(int n) { Connection = n; }
    void SetImages(const QList<QIcon>& list);
    void SetOnSelect(std::function<void(TMxDBTree*)> handler) { OnSelect = std::move(handler); }
    void SetCheckMarks(bool flag);
    void FocusTree();

    // Loading. Load reads the root level afresh (dropping what was loaded);
    // RefreshTree re-reads the expanded levels, keeping the selected node
    // and the open folders.
    void Load();
    void RefreshTree();
    void Clear();
    void LoadLevel(TMxTreeNode* node);

    // Reading.
    TMxTreeNode* Selected() const;
    QVariant GetFieldValue(const QString& columnName);
    QString GetDescrText();
    static int NodeLevel(const QTreeWidgetItem* node);
    bool IsFirstRootNode(const QTreeWidgetItem* node) const;

    // Changing.
    void InsertNode(const QString& name, const QString& descr, int isFolder);
    bool UpdateNode(const QString& name, const QString& descr, int isFolder);
    bool DeleteSelected();
    bool DeleteNode(TMxTreeNode* node); // raises; no transaction of its own
    bool IsNameUnique(const QString& name, int isFolder, bool excludeSelf, int excludeId);
    // The end of a drag at (x, y) of the view's viewport; a database error is
    // rolled back and raised.
    void MoveNode(int x, int y);

    // Check marks.
    void ClearChecks();
    void AddCheck(int id);
    bool RemoveCheck(int id);
    int FindCheck(int id) const;
    bool IsChecked(const TMxTreeNode* node) const;
    void CheckNode(TMxTreeNode* node);
    void UncheckNode(TMxTreeNode* node);
    void ToggleCheck(TMxTreeNode* node);
    void ToggleSelectedCheck();
    void CheckSubtree();
    void UncheckSubtree();
    void InvertSubtree();
    void ShowCheckState(TMxTreeNode* node);

    // The select rule of a double click and of Enter (the view calls them).
    void DoDblClick();
    void DoEnterKey();

private:
    // The select list of a level's query: "*", or the tree's own columns.
    QString LevelColumns() const;
    void TreeViewChange();
    void NodeExpanded(QTreeWidgetItem* item);
    void ReadLevelRows(dataset::TDataSet& ds, QList<QTreeWidgetItem*>& added);
    bool DepthCheck(const QTreeWidgetItem* parent, int limit, int isFolder) const;
    void ApplyImages(TMxTreeNode* node);
    void ApplyCheckDisplay(TMxTreeNode* node);
    void SetDefaultImages(TMxTreeNode* node);
    bool PositionCache(int id);
    void VisitSubtree(TMxTreeNode* node, const std::function<void(TMxTreeNode*)>& action);
    void ApplyToSubtree(const std::function<void(TMxTreeNode*)>& action);
    void ShowDepthError() const;

    bool changeDetached_ = false;
    bool refreshing_ = false;
    QHash<int, int> cacheRow_; // id -> record number - 1 of its latest row
    QHash<quint64, QIcon> iconCache_;
};

// The images tree windows give their trees: the image module's tree images
// (folder 0, open folder 1, leaf 2, selected leaf 3), or the style's folder
// and file icons while there is no image module.
QList<QIcon> TreeImages();

// <action>"<name> " : <message>: the error box of a failed change of a
// node (name trimmed).
QString ChangeErrorText(const QString& action, const QString& name, const QString& message);
// The message of an exception, for error boxes ("out of memory" for a
// failed allocation).
QString ExceptionText(const std::exception& e);
// Runs an action from a Qt slot: an exception becomes an error box.
void RunGuarded(const std::function<void()>& action);
// Runs body guarded whenever the action triggers (while context lives).
void ConnectGuarded(QAction* action, QObject* context, std::function<void()> body);

} // namespace tamsel::workbench
