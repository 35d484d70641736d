// pivotshow [xp]
//
// Shows the pivot grid control over the shop cube of the cube tests (goods
// in a two-level hierarchy on rows, colours on columns, months as a
// filter, sizes unused) in a window, so that a person can look at it and
// drive it with mouse and keys. The facts and members dialogs belong to
// the cube window; here their handlers only print what they were asked.
// Run it under a virtual display with a window manager, for instance
//   Xvfb :92 -screen 0 1280x900x24 & DISPLAY=:92 openbox &
//   DISPLAY=:92 QT_QPA_PLATFORM=xcb build/tests/tools/pivotshow/pivotshow
#include "olap_engine/pivotfixture.h"

#include "olap/grid/gridhooks.h"
#include "olap/grid/hiercubegrid.h"

#include <QApplication>
#include <cstdio>

using namespace tamsel::olap;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    cubetest::Shop shop({dgRow, dgCol, dgPage, dgNone});
    CubeGridDialogs().ShowFactsDialog = [](TCustomHierCubeGrid*, const QPoint& at) {
        std::fprintf(stderr, "facts dialog at %d,%d\n", at.x(), at.y());
    };
    CubeGridDialogs().ShowMembersDialog = [](TCustomHierCubeGrid*, TDimensionState* state, const QPoint& at, int w) {
        std::fprintf(stderr, "members dialog of dimension %d at %d,%d, %d wide\n", state->Dimension, at.x(), at.y(), w);
    };
    THierCubeGrid grid;
    grid.setWindowTitle(QStringLiteral("Куб"));
    grid.resize(900, 560);
    if (argc > 1 && QByteArray(argv[1]) == "xp")
        grid.VisualSettings().SetVisualStyle(vsXP);
    grid.SetHierCube(&shop.cube);
    grid.show();
    return app.exec();
}
