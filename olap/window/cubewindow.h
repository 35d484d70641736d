// How the rest of the program opens a cube window, and the handlers the
// cube layer needs at start-up.
#pragma once

#include "olap/engine/cubelook.h"

#include <QString>
#include <QStringList>

namespace tamsel::olap {

class TCubeFm;

struct TCubeWindowRequest {
    int TemplateId = -1;
    QString TemplateName;
    QString DefinitionText;
    QStringList TitleLines;
    int WindowNumber = 0;
    bool Modal = false;
    // True for the CUBE library's preview; false for the designer's.
    bool CanAddToWindowList = false;
    // The definition text of a template by id ("--NONE--" when there is
    // none), for looks borrowed from other templates.
    TCubeTemplateFetcher GetCubeDefinition;
};

// Creates the window, binds the definition to the script's SQL objects
// (through the data module), builds the cube and shows the window. A
// failure frees the window and raises (the definition's or the engine's
// error). Modal: returns null once the window has closed; else the window,
// which frees itself when closed outside the window list.
TCubeFm* OpenCubeWindow(const TCubeWindowRequest& request);

// The grid's facts and members dialogs and the cube build's progress
// dialog; the program installs them once at start-up.
void InstallCubeHandlers();

}  // namespace tamsel::olap
