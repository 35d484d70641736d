// What the pivot grid asks of the windows above it: the facts dialog and
// the members dialog live with the cube dialogs, which depend on the grid,
// so they reach the grid through handlers installed at start-up. The input
// query for a view name is a seam as well, so tests answer it headless.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace tamsel::olap {

class TCustomHierCubeGrid;
class TDimensionState;

struct TCubeGridDialogs {
    // The facts dialog at a screen point: edits a copy of the grid's facts
    // and applies it to the view model on OK.
    std::function<void(TCustomHierCubeGrid* grid, const QPoint& screenPos)> ShowFactsDialog;
    // The members dialog of a dimension (member filter and custom order) at
    // a screen point and in a width; modal.
    std::function<void(TCustomHierCubeGrid* grid, TDimensionState* state, const QPoint& screenPos, int width)>
        ShowMembersDialog;
    // A line of text: false when cancelled.
    std::function<bool(QWidget* parent, const QString& caption, const QString& prompt, QString& value)> InputQuery;
};

// The installed handlers; an empty dialog handler means the dialog is not
// available yet (the grid says so), an empty input query uses a plain
// input dialog.
TCubeGridDialogs& CubeGridDialogs();

}  // namespace tamsel::olap
