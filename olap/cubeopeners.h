// The windows the cube data module opens but does not own: the cube window
// (a live cube built from a template) and the cube template designer. Both
// live above this layer; each installs its opener at start-up. Without an
// opener, CubePreview and CubeDesign end with an error naming the missing
// window instead of doing nothing.
#pragma once

#include "olap/engine/cubelook.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tamsel::olap {

// What a cube window gets when a script previews a template.
struct TCubeWindowRequest {
    int CubeId = -1;          // the template's MX_CUBE id, -1 for none
    QString Name;             // the template's NAME
    int Number = 0;           // window number: component name "CubeFm" + Number,
                              // caption "Куб OLAP (" + Number + ") - " + Name
    bool IsModal = false;     // true: return only when the window has closed
    QString Definition;       // the template's definition text (empty for a new template)
    QStringList TitleLines;   // the module's title lines at opening (a copy)
    // True for the CUBE library's preview; false for the designer's.
    bool CanAddToWindowList = false;
    // The definition text of a template by id ("--NONE--" when there is
    // none), for looks borrowed from other templates.
    TCubeTemplateFetcher GetCubeDefinition;
};

// Creates a cube window as an application form, builds it from the request
// and shows it (modal: runs it until it closes). When building or showing
// fails, the opener destroys the window and raises; the exception reaches
// the script as its run-time error.
using TCubeWindowOpener = std::function<void(const TCubeWindowRequest&)>;

// Installs the opener (an empty one uninstalls) and returns the previous one.
TCubeWindowOpener SetCubeWindowOpener(TCubeWindowOpener opener);

// One designer window, as the module drives it: prepared, loaded, shown
// modally, then destroyed with the port.
class TCubeDesignerPort {
public:
    virtual ~TCubeDesignerPort() = default;
    // Caption, and the template's name and id used by the designer's save
    // (TCubeDm::SaveCubeDefinition) and preview actions.
    virtual void Prepare(const QString& Caption, const QString& Name, int CubeId) = 0;
    // Loads a definition text; may raise (the module shows the message and
    // shows the designer with what was loaded).
    virtual void LoadDefinitionText(const QString& Text) = 0;
    // Shows the designer modally; returns when it has closed.
    virtual void ShowModal() = 0;
};

// Makes the designer window (component name "CubeDesignFm") as an
// application form, or hands out the one the application already owns;
// destroying the port destroys a window the factory made.
using TCubeDesignerFactory = std::function<std::unique_ptr<TCubeDesignerPort>()>;

TCubeDesignerFactory SetCubeDesignerFactory(TCubeDesignerFactory factory);

} // namespace tamsel::olap
