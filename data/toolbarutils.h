// Routines shared by the program's windows: tool-bar and hint set-up, the
// elapsed-time text of a script run, type-ahead search and title-click
// sorting in grids, and opening the single editor window of a stored text.
//
// The windows of this folder (message window, progress window, window list)
// also reach a few things that live higher up in the program (the main
// window, the login's access level) through TWindowHooks, which the main
// window fills in when it is created.
#pragma once

#include <QDateTime>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/widgets/gridsort.h"

class QAbstractItemModel;
class QAbstractScrollArea;
class QVariant;
class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QWidget;

namespace tamsel::data {

struct TWindowHooks {
    // The login's access level: 1 administrator, 0 user, -1 nobody.
    std::function<int()> AccessLevel;
    // The main window's ShowMainWindow action.
    std::function<void()> ShowMainWindow;
    // Enables or disables the main window's actions a user's run locks.
    std::function<void(bool)> SetMainControlsEnabled;
};
TWindowHooks& WindowHooks();

// An action of a window, named objectName, with its caption and shortcut.
QAction* NewAction(QWidget* owner, const char* objectName, const QString& caption,
                   const QKeySequence& shortcut = QKeySequence());
// Stay-on-top on or off, keeping a shown window shown.
void SetStaysOnTop(QWidget* window, bool on);
bool StaysOnTop(const QWidget* window);
// The usual "Поверх всех окон" / main window / close actions of a window.
void BindCommonWindowActions(QWidget* window, QAction* showOnTop, QAction* showMainWindow,
                             QAction* exitA);

// Groups of actions with a separator between groups, for tool bars and the
// pop-up menu of a scrolling view (shown at the mouse on a right click).
using TActionGroups = QList<QList<QAction*>>;
void AddActionGroups(QToolBar* toolBar, const TActionGroups& groups);
void SetPopupMenu(QAbstractScrollArea* view, const TActionGroups& groups);

// Flat tool bar with hints; with captionsAsHints every button's hint is its
// caption; with autoSize the bar's height (width for a vertical bar) is the
// largest non-separator button plus 4.
void SetupToolBar(QToolBar* toolBar, bool captionsAsHints, bool autoSize);
// Every action's hint (tool tip and status tip) becomes its caption.
void SetActionHints(const QList<QAction*>& actions);
// The label shows icon index of the list (nothing for an index outside it).
void SetImageIcon(QLabel* picture, const QList<QIcon>& images, int index);

struct TElapsed {
    qint64 Hours = 0, Minutes = 0, Seconds = 0, TotalSeconds = 0;
    QString Text; // "h:m:s (total sec )"
};
TElapsed FormatElapsed(const QDateTime& start, const QDateTime& end);

// Type-ahead in a grid: the window keeps the search text, its 1000 ms timer,
// the status panel that shows the text and its search action.
void GridKeyDown(Qt::KeyboardModifiers shift, int key, QString& searchText, bool& ctrl);
void GridKeyPress(QChar ch, QString& searchText, QTimer* timer, QLabel* statusPanel,
                  const std::function<void()>& searchAction);
void GridKeyUp(bool& ctrl);
void GridSearchTimeout(QLabel* statusPanel, QString& searchText, QTimer* timer);

// The dataset side of grid sorting: a temporary index over the sort fields
// (TDataSetSortTarget of platform/widgets/datasetgrid.h for grids over a
// dataset).
using widgets::TGridSortTarget;

inline const char* const GridSortIndexName = "MX_TEMPSQL_INX";

// Sorting by title clicks. The grid's columns are the model's horizontal
// headers: the display text is the title, the header data of
// GridFieldNameRole the field name (the title when missing). The sort list
// holds "FIELD=-1" (descending) or "FIELD=0" lines in sort order.
void GridTitleClickSort(int column, bool ctrl, QStringList& sortList, QAbstractItemModel* grid,
                        TGridSortTarget* dataset, bool titlesAsFieldNames);
void ApplyGridSort(const QStringList& sortList, TGridSortTarget* dataset,
                   QAbstractItemModel* grid, bool titlesAsFieldNames);

// The search-and-replace options shared by every text editor window and
// the tracer for the whole run of the program; only the search dialog
// changes them. Histories hold their items separated by CR LF, newest first.
struct TTextSearchOptions {
    bool Backward = false;
    bool CaseSensitive = false;
    bool FromCaret = true;
    bool SelectedOnly = false;
    bool WholeWords = false;
    QString SearchText;
    QString SearchHistory;
    QString ReplaceText;
    QString ReplaceHistory;
};
TTextSearchOptions& TextSearchOptions();

// The number of the last SQL runner opened (its caption "SQL Runner N" and
// its window name "SQLViewFm_N"); never decreases while the program runs.
int& SQLRunnerCounter();

// What reading the local settings resets in the script tools: the runner
// counter to 0 and the search-from-caret option on.
void ResetScriptToolStartValues();

// The single editor window of a stored script (kind 0), SQL text (1) or ini
// text (2). The editor itself is a window of the workbench, made by the
// factory it installs; see TTextEditorWindow in windowlist.h.
class TTextEditorWindow;
using TextEditorFactory = std::function<TTextEditorWindow*()>;
void SetTextEditorFactory(TextEditorFactory factory);

struct TTextEditorSetup {
    QString TextColumn;
    int TextKind = 0;
    QString KeyColumn;
    QString Table;
    QString KindText;
};
// Kinds other than 1 and 2 are set up as scripts.
TTextEditorSetup TextEditorSetupForKind(int kind);
// Trimmed name + "_Fm", then "_SQL" for kind 1 and "_INI" for kind 2.
QString TextEditorWindowName(const QString& name, int kind);
// Brings an open editor of that name to the front, or creates, loads,
// registers and shows a new one; an editor whose row cannot be loaded is
// freed. Nothing happens for a null name. Exceptions do not pass.
void OpenTextEditor(const QVariant& name, int id, const QString& descr, int kind);

} // namespace tamsel::data
