// TGridHelper: the type-ahead search and title-click sorting of a window's
// data grid, wired the same way in every list window (script search, SQL
// runner, and the pickers and administration lists that follow).
//
// Typed characters collect in Typed (shown in the window's status panel)
// and run the window's locate action; a pause of one second (Timer1)
// starts a new text. A title click sorts by that column, a Ctrl-click adds
// the column as a further key (data/toolbarutils.h).
#pragma once

#include "platform/widgets/datasetgrid.h"

#include <QObject>
#include <QStringList>

class QAction;
class QLabel;
class QTimer;

namespace tamsel::workbench {

class TGridHelper : public QObject {
    Q_OBJECT
public:
    // locateAction runs after each typed character; typedPanel shows the text.
    TGridHelper(widgets::TDataSetGrid* grid, QLabel* typedPanel, QAction* locateAction, QObject* parent);

    // Titles become the field names when sorting (else the grid's own titles stay).
    bool TitlesAsFieldNames = false;
    QStringList SortList;
    QString Typed;
    bool Ctrl = false;
    QTimer* Timer1;
    widgets::TDataSetSortTarget SortTarget;

    // Moves to the first record whose selected column starts with Typed,
    // case ignored; false when there is none (or no open dataset).
    bool LocateTyped();
    // Sorts a fresh dataset of the same fields by the sort list again.
    void ReapplySort();
    // Forgets the sort (a new result of other columns).
    void ClearSort() { SortList.clear(); }

private:
    widgets::TDataSetGrid* grid_;
    QLabel* typedPanel_;
};

// "record / count" of a grid's dataset ("0 / 0" without an open one).
QString RecordCountText(const widgets::TDataSetGrid* grid);

} // namespace tamsel::workbench
