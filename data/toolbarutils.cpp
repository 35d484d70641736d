/*
 * Shared window plumbing: action creation and binding, tool bar and context menu setup, grid
 * type-ahead, and multi-column sorting driven by title clicks. Sorting keeps its state in a list
 * of "FIELD=0" (ascending) or "FIELD=-1" (descending) entries in rank order. Each change rebuilds
 * one named index on the dataset and writes a " v n " or " ^ n " marker into the sorted titles.
 * Text editors come from a factory that must be set with SetTextEditorFactory, and an editor is
 * opened at most once for each name and kind.
 */
#include "data/toolbarutils.h"

#include "data/placement.h"
#include "data/windowlist.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QAbstractScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

namespace tamsel::data {

TWindowHooks& WindowHooks() {
    // Members left unset are checked before use; ShowMainWindow does nothing without one.
    static TWindowHooks hooks;
    return hooks;
}

QAction* NewAction(QWidget* owner, const char* objectName, const QString& caption,
                   const QKeySequence& shortcut) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(objectName));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // The owner parents the action and also carries it, which its shortcut needs in order to fire.
    owner->addAction(action);
    return action;
}

void SetStaysOnTop(QWidget* window, bool on) {
    // Returning early avoids a needless hide and show when nothing changes.
    if (StaysOnTop(window) == on) return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) window->show(); // changing the flags hides a window
}

bool StaysOnTop(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void BindCommonWindowActions(QWidget* window, QAction* showOnTop, QAction* showMainWindow,
                             QAction* exitA) {
    showOnTop->setCheckable(true);
    // The window is the connection context, so the lambdas are dropped when the window is
    // destroyed.
    QObject::connect(showOnTop, &QAction::toggled, window,
                     [window](bool on) { SetStaysOnTop(window, on); });
    QObject::connect(showMainWindow, &QAction::triggered, window, [] {
        if (WindowHooks().ShowMainWindow) WindowHooks().ShowMainWindow();
    });
    // close() sends a close event, which the window may still refuse.
    QObject::connect(exitA, &QAction::triggered, window, [window] { window->close(); });
}

// ---------------------------------------------------------------------------
// Tool bars and hints

void AddActionGroups(QToolBar* toolBar, const TActionGroups& groups) {
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // Separators go between groups, not before the first group.
        if (g > 0) toolBar->addSeparator();
        toolBar->addActions(groups.at(g));
    }
}

void SetPopupMenu(QAbstractScrollArea* view, const TActionGroups& groups) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The groups are captured by value. Each request builds a new menu on the stack, which exec
    // runs modally and which is destroyed afterwards. A scroll area reports the position in
    // viewport coordinates, which is why it is mapped through the viewport.
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view, groups](const QPoint& at) {
        QMenu menu(view);
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (g > 0) menu.addSeparator();
            menu.addActions(groups.at(g));
        }
        menu.exec(view->viewport()->mapToGlobal(at));
    });
}

void SetupToolBar(QToolBar* toolBar, bool captionsAsHints, bool autoSize) {
    toolBar->setMovable(false);
    toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 1px solid palette(mid); }"));
    // -1 lets Qt derive how long a tip shows from the length of its text.
    toolBar->setToolTipDuration(-1);
    int widest = 0, tallest = 0;
    for (QAction* action : toolBar->actions()) {
        // Tips are set before separators are skipped, so separators get the caption too.
        if (captionsAsHints) action->setToolTip(action->text());
        if (action->isSeparator()) continue;
        if (QWidget* button = toolBar->widgetForAction(action)) {
            if (autoSize) button->adjustSize();
            widest = std::max(widest, button->sizeHint().width());
            tallest = std::max(tallest, button->sizeHint().height());
        }
    }
    // Only the cross dimension is fixed, to the largest button plus 4 pixels.
    if (toolBar->orientation() == Qt::Vertical)
        toolBar->setFixedWidth(widest + 4);
    else
        toolBar->setFixedHeight(tallest + 4);
}

void SetActionHints(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        action->setToolTip(action->text());
        action->setStatusTip(action->text());
    }
}

void SetImageIcon(QLabel* picture, const QList<QIcon>& images, int index) {
    // An index out of range leaves the picture as it was.
    if (index < 0 || index >= images.size()) return;
    const QIcon& icon = images.at(index);
    const QList<QSize> sizes = icon.availableSizes();
    // An icon that lists no fixed sizes is drawn at 16x16.
    picture->setPixmap(icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first()));
}

TElapsed FormatElapsed(const QDateTime& start, const QDateTime& end) {
    TElapsed e;
    e.TotalSeconds = start.secsTo(end);
    e.Hours = e.TotalSeconds / 3600;
    // For example, 3725 seconds gives 1 hour, 62 − 60 = 2 minutes and 5 seconds, so "1:2:5 (3725
    // sec )"; there is no zero padding, and an end before the start makes the parts negative.
    e.Minutes = e.TotalSeconds / 60 - e.Hours * 60;
    e.Seconds = e.TotalSeconds - e.Hours * 3600 - e.Minutes * 60;
    e.Text = QStringLiteral("%1:%2:%3 (%4 sec )")
                 .arg(e.Hours).arg(e.Minutes).arg(e.Seconds).arg(e.TotalSeconds);
    return e;
}

// ---------------------------------------------------------------------------
// Type-ahead in grids

void GridKeyDown(Qt::KeyboardModifiers shift, int key, QString& searchText, bool& ctrl) {
    if (key == Qt::Key_Backspace) {
        // Backspace only shortens the text and leaves ctrl as it was; GridKeyPress then skips the
        // backspace character.
        searchText.chop(1);
        return;
    }
    // Ctrl counts only when it is alone; Ctrl+Shift gives false.
    ctrl = (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                     Qt::MetaModifier)) == Qt::ControlModifier;
}

void GridKeyPress(QChar ch, QString& searchText, QTimer* timer, QLabel* statusPanel,
                  const std::function<void()>& searchAction) {
    if (ch != QChar(8)) searchText += ch;
    if (statusPanel) statusPanel->setText(searchText);
    // The search runs on every key press, backspace included.
    if (searchAction) searchAction();
    if (timer) {
        // Stopping and starting restarts the interval, so the timeout counts from the last key.
        timer->stop();
        timer->start();
    }
}

void GridKeyUp(bool& ctrl) { ctrl = false; }

void GridSearchTimeout(QLabel* statusPanel, QString& searchText, QTimer* timer) {
    if (statusPanel) statusPanel->clear();
    searchText.clear();
    if (timer) timer->stop();
}

// ---------------------------------------------------------------------------
// Sorting by title clicks

namespace {

QString columnTitle(const QAbstractItemModel* grid, int column) {
    return grid->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The marker a sorted column's title starts with: " v 1 " ascending,
// " ^ 12 " descending. Matching the whole number keeps titles intact from
// the tenth sort column on, where a fixed-length cut would not.
const QRegularExpression sortMarker(QStringLiteral("^ [v^] \\d+ "));

// A column without a field name of its own is known by its title, without
// the sort marker.
QString columnField(const QAbstractItemModel* grid, int column) {
    const QVariant field = grid->headerData(column, Qt::Horizontal, FieldNameRole);
    // A field name stored in the header takes precedence over the title.
    if (field.isValid() && !field.toString().isEmpty()) return field.toString();
    return columnTitle(grid, column).remove(sortMarker);
}

void setColumnTitle(QAbstractItemModel* grid, int column, const QString& title, bool bold) {
    grid->setHeaderData(column, Qt::Horizontal, title, Qt::DisplayRole);
    // A default font with only bold set replaces the header font, so a second call with false
    // removes the bold again.
    QFont font;
    font.setBold(bold);
    grid->setHeaderData(column, Qt::Horizontal, font, Qt::FontRole);
}

} // namespace

void GridTitleClickSort(int column, bool ctrl, QStringList& sortList, QAbstractItemModel* grid,
                        TGridSortTarget* dataset, bool titlesAsFieldNames) {
    if (!grid || !dataset || !dataset->IsActive()) return;
    if (column < 0 || column >= grid->columnCount()) return;
    // Without Ctrl the sort is reduced to the clicked column alone.
    if (!ctrl) sortList.clear();
    // Only a column now marked ascending turns descending; a column that is unsorted or descending
    // turns ascending, so repeated clicks alternate.
    const bool descending = columnTitle(grid, column).startsWith(QStringLiteral(" v "));
    const QString field = columnField(grid, column);
    const QString line = field + QLatin1Char('=') + (descending ? QStringLiteral("-1")
                                                                 : QStringLiteral("0"));
    bool replaced = false;
    for (QString& existing : sortList) {
        // An existing entry for the field is replaced in place and keeps its rank; a new field is
        // appended last.
        if (existing.section(QLatin1Char('='), 0, 0) == field) {
            existing = line;
            replaced = true;
            break;
        }
    }
    if (!replaced) sortList << line;
    ApplyGridSort(sortList, dataset, grid, titlesAsFieldNames);
}

void ApplyGridSort(const QStringList& sortList, TGridSortTarget* dataset,
                   QAbstractItemModel* grid, bool titlesAsFieldNames) {
    const int columns = grid->columnCount();
    // Every title is stripped of its marker and unbolded first, so afterwards each sorted column
    // carries exactly one marker.
    for (int c = 0; c < columns; ++c) {
        QString title = columnTitle(grid, c);
        if (titlesAsFieldNames)
            title = columnField(grid, c);
        else
            title.remove(sortMarker);
        setColumnTitle(grid, c, title, false);
    }
    const QString indexName = QLatin1String(GridSortIndexName);
    // The previous sort index is deleted only while an index is selected on the dataset.
    if (dataset->HasIndexSelected()) dataset->DeleteIndex(indexName);
    QString fields, descFields;
    for (const QString& line : sortList) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        // Both lists end in ";", for example "NAME;DATE;" with descFields "DATE;".
        fields += name + QLatin1Char(';');
        if (line.section(QLatin1Char('='), 1) == QStringLiteral("-1"))
            descFields += name + QLatin1Char(';');
    }
    dataset->AddIndex(indexName, fields, descFields, true);
    dataset->SelectIndex(indexName);
    // The rank k + 1 is the 1-based position in sortList. A field shown in more than one column is
    // marked only in the first, and a field with no column gets no marker.
    for (int k = 0; k < sortList.size(); ++k) {
        const QString name = sortList.at(k).section(QLatin1Char('='), 0, 0);
        const bool descending = sortList.at(k).section(QLatin1Char('='), 1) == QStringLiteral("-1");
        for (int c = 0; c < columns; ++c) {
            if (columnField(grid, c) != name) continue;
            setColumnTitle(grid, c,
                           (descending ? QStringLiteral(" ^ ") : QStringLiteral(" v ")) +
                               QString::number(k + 1) + QLatin1Char(' ') + columnTitle(grid, c),
                           true);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Script-tool state

TTextSearchOptions& TextSearchOptions() {
    static TTextSearchOptions options;
    return options;
}

int& SQLRunnerCounter() {
    static int counter = 0;
    return counter;
}

void ResetScriptToolStartValues() {
    SQLRunnerCounter() = 0;
    // Other search options keep their values.
    TextSearchOptions().FromCaret = true;
}

// ---------------------------------------------------------------------------
// Editors of stored texts

namespace {
TextEditorFactory& editorFactory() {
    // Empty until SetTextEditorFactory is called; OpenTextEditor does nothing while it is empty.
    static TextEditorFactory factory;
    return factory;
}
} // namespace

void SetTextEditorFactory(TextEditorFactory factory) { editorFactory() = std::move(factory); }

TTextEditorSetup TextEditorSetupForKind(int kind) {
    // Kinds 1 and 2 pick their own tables; any other kind uses the script table with text kind 0
    // and an empty kind text.
    switch (kind) {
    case 1: return {QStringLiteral("SQLDATA"), 1, QStringLiteral("ID"), QStringLiteral("MX_SQL"),
                    QStringLiteral(" sql-файлов ")};
    case 2: return {QStringLiteral("INIDATA"), 2, QStringLiteral("ID"), QStringLiteral("MX_INI"),
                    QStringLiteral(" ini-файлов ")};
    default: return {QStringLiteral("SCRDATA"), 0, QStringLiteral("ID"), QStringLiteral("MX_SCR"),
                     QString()};
    }
}

QString TextEditorWindowName(const QString& name, int kind) {
    const QString suffix = kind == 1 ? QStringLiteral("_SQL")
                           : kind == 2 ? QStringLiteral("_INI") : QString();
    // For example, " Rep " with kind 1 gives "Rep_Fm_SQL"; other kinds add no suffix.
    return name.trimmed() + QStringLiteral("_Fm") + suffix;
}

void OpenTextEditor(const QVariant& name, int id, const QString& descr, int kind) {
    if (name.isNull() || !name.isValid()) return;
    const QString text = name.toString();
    const QString windowName = TextEditorWindowName(text, kind);
    // A window already open under this name is brought forward instead of a second one being
    // opened.
    if (QWidget* open = FindWindowByName(windowName)) {
        BringWindowToFront(open);
        return;
    }
    if (!editorFactory()) return;
    TTextEditorWindow* editor = nullptr;
    try {
        editor = editorFactory()();
        if (!editor) return;
        QWidget* window = editor->EditorWidget();
        // This is the same name the lookup above uses, so a later call finds this window.
        window->setObjectName(windowName);
        const TTextEditorSetup setup = TextEditorSetupForKind(kind);
        editor->SetUp(setup.TextColumn, setup.TextKind, setup.KeyColumn, setup.Table,
                      setup.KindText);
        editor->SetScriptName(text);
        editor->SetRecordId(id);
        editor->SetDescr(descr);
        editor->SetWindowListKind(kind);
        // An editor that cannot load is freed and never registered.
        if (!editor->LoadFromDB()) {
            FreeWindow(window);
            return;
        }
        if (TWindowsListFm* list = WindowsListFm()) list->RegisterWindow(window);
        BringWindowToFront(window);
    } catch (...) {
        // Any exception is swallowed once the editor's window, if one was made, has been freed.
        if (editor) FreeWindow(editor->EditorWidget());
    }
}

} // namespace tamsel::data
