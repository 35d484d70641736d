/*
 * Connects a data grid's key signals, its title clicks and a one-second timer to the shared grid
 * routines, which keep the typed text in Typed and the Ctrl state in Ctrl. LocateTyped and
 * ReapplySort act on the grid's current dataset, and RecordCountText formats its position.
 */
#include "workbench/gridhelper.h"

#include "data/toolbarutils.h"
#include "platform/dataset/dataset.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

namespace tamsel::workbench {

TGridHelper::TGridHelper(widgets::TDataSetGrid* grid, QLabel* typedPanel, QAction* locateAction, QObject* parent)
    : QObject(parent), SortTarget(grid), grid_(grid), typedPanel_(typedPanel) {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { data::GridSearchTimeout(typedPanel_, Typed, Timer1); });
    connect(grid, &widgets::TDataSetGrid::keyDown, this,
            [this](int key, Qt::KeyboardModifiers modifiers) { data::GridKeyDown(modifiers, key, Typed, Ctrl); });
    connect(grid, &widgets::TDataSetGrid::keyTyped, this, [this, locateAction](QChar c) {
        // The window's locate action runs only while it is enabled.
        data::GridKeyPress(c, Typed, Timer1, typedPanel_, [locateAction] {
            if (locateAction && locateAction->isEnabled())
                locateAction->trigger();
        });
    });
    connect(grid, &widgets::TDataSetGrid::keyUp, this, [this](int) { data::GridKeyUp(Ctrl); });
    connect(grid, &widgets::TDataSetGrid::titleClicked, this, [this](int column) {
        // Ctrl counts when it is tracked from key events or held at the moment of the click.
        const bool ctrl = Ctrl || QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        data::GridTitleClickSort(column, ctrl, SortList, grid_->Model(), &SortTarget, TitlesAsFieldNames);
    });
}

bool TGridHelper::LocateTyped() {
    dataset::TDataSet* ds = grid_->DataSet();
    const QString field = grid_->SelectedFieldName();
    if (!ds || !ds->active() || field.isEmpty() || !ds->findField(field))
        return false;
    const bool found = ds->locate(field, Typed, {true, true});
    // The grid's current row is moved to the dataset's cursor even when nothing was found.
    grid_->SyncFromDataSet();
    return found;
}

void TGridHelper::ReapplySort() {
    // With no sort chosen, or an inactive target, the new dataset keeps its row order.
    if (!SortList.isEmpty() && SortTarget.IsActive())
        data::ApplyGridSort(SortList, &SortTarget, grid_->Model(), TitlesAsFieldNames);
}

QString RecordCountText(const widgets::TDataSetGrid* grid) {
    const dataset::TDataSet* ds = grid->DataSet();
    if (!ds || !ds->active())
        return QStringLiteral("0 / 0");
    // For example the third of ten records gives "3 / 10".
    return QStringLiteral("%1 / %2").arg(ds->recNo()).arg(ds->recordCount());
}

} // namespace tamsel::workbench
