// How the rest of the program opens a cube window, and the handlers the
// cube layer needs at start-up.
#pragma once

#include "olap/cubeopeners.h"

#include <QString>
#include <QStringList>

namespace tamsel::olap {

class TCubeFm;

// Creates the window (the request as the CUBE library's preview makes it),
// binds the definition to the script's SQL objects (through the data
// module), builds the cube and shows the window. A
// failure frees the window and raises (the definition's or the engine's
// error). Modal: returns null once the window has closed; else the window,
// which frees itself when closed outside the window list.
TCubeFm* OpenCubeWindow(const TCubeWindowRequest& request);

// The grid's facts and members dialogs, the cube build's progress dialog,
// the CUBE library's window opener and the grid's error box; the program
// installs them once at start-up.
void InstallCubeHandlers();

// The template store's designer factory, the designer's store and its
// preview in a cube window; installed once at start-up, after the cube data
// module exists.
void InstallCubeDesignerHandlers();

}  // namespace tamsel::olap
