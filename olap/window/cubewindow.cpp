/*
 * Creates a cube window over the active window, copies the request into it and opens the cube,
 * freeing the window itself when the open fails or a modal window has closed outside the window
 * list. Also installs the cube layer's handlers: the grid's facts and members dialogs, the
 * progress dialog factory, the window opener and the grid error box.
 */
#include "olap/window/cubewindow.h"

#include "data/messagebox.h"
#include "olap/dialogs/aggregatesfm.h"
#include "olap/dialogs/dimvaluesfrm.h"
#include "olap/grid/griderrors.h"
#include "olap/grid/gridhooks.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/hprogressdlg.h"
#include "olap/window/cubefm.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace tamsel::olap {

TCubeFm* OpenCubeWindow(const TCubeWindowRequest& request) {
    auto* fm = new TCubeFm(QApplication::activeWindow());
    // The guarded pointer becomes null if the window is destroyed while open, so the later deletes
    // never touch a freed object.
    QPointer<TCubeFm> window(fm);
    try {
        fm->TitleLines = request.TitleLines;
        fm->CanAddToWindowList = request.CanAddToWindowList;
        fm->GetCubeDefinition = request.GetCubeDefinition;
        fm->OpenCube(request.CubeId, request.Name, request.Number, request.IsModal, request.Definition);
    } catch (...) {
        // The failure is rethrown unchanged after the window is freed.
        delete window.data();
        throw;
    }
    if (request.IsModal) {
        // Closing may already have scheduled its deletion; deleting it now
        // drops that request.
        if (window && !window->InWindowList)
            delete window.data();
        return nullptr;
    }
    return fm;
}

void InstallCubeHandlers() {
    TCubeGridDialogs& d = CubeGridDialogs();
    d.ShowFactsDialog = [](TCustomHierCubeGrid* grid, const QPoint& at) {
        if (!grid || !grid->GridInfo())
            return;
        TfmAggregates dialog(grid);
        dialog.move(at);
        dialog.Execute(*grid->GridInfo());
    };
    d.ShowMembersDialog = [](TCustomHierCubeGrid* grid, TDimensionState* state, const QPoint& at, int width) {
        if (!grid || !state)
            return;
        TDimValuesFRM dialog(grid);
        dialog.Setup(state, grid->GridInfo());
        dialog.move(at);
        // The dialog is widened to the given width but never narrowed.
        if (width > dialog.width())
            dialog.resize(width, dialog.height());
        dialog.exec();
    };
    SetCubeProgressFactory([](bool useProgressBar) -> std::unique_ptr<TCubeProgress> {
        return std::make_unique<THProgressDlg>(QApplication::activeWindow(), useProgressBar);
    });
    // The opener drops the returned window.
    SetCubeWindowOpener([](const TCubeWindowRequest& request) { OpenCubeWindow(request); });
    // What the grid cannot do shows in the program's error box.
    SetGridErrorHandler([](const QString& message) { data::ShowError(message); });
}

}  // namespace tamsel::olap
