// What the cube designer reaches outside its own folder: the template store
// (storing a definition text into MX_CUBE), the preview in a cube window and
// the administrator's guide belong to higher components, which install a
// handler each at start-up. An action whose handler is not installed fails
// with "... is not available yet".
//
// The file, colour and font dialogs go through handlers too, so that every
// path of the designer runs headless in tests; the built-in ones show the
// Qt dialogs.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace tamsel::olap {

// Stores text as the definition of template templateId; false, or an
// exception carrying the cause, when the store failed.
using TCubeDefinitionStore = std::function<bool(int templateId, const QString& text)>;
// Shows a cube built from text in a modal cube window owned by owner,
// numbered 0, kept out of the window list, with a copy of the store's title
// lines; returns when the window is closed. Raises when opening fails.
using TCubePreviewHandler =
    std::function<void(QWidget* owner, int templateId, const QString& templateName, const QString& text)>;
using TCubeHelpHandler = std::function<void()>;

// Each returns the previous handler; an empty one uninstalls.
TCubeDefinitionStore SetCubeDefinitionStore(TCubeDefinitionStore store);
TCubePreviewHandler SetCubePreviewHandler(TCubePreviewHandler preview);
TCubeHelpHandler SetCubeDesignHelpHandler(TCubeHelpHandler help);

// Run the installed handler; raise EDesignerError "... is not available
// yet" when none is installed.
bool StoreCubeDefinition(int templateId, const QString& text);
void PreviewCubeDefinition(QWidget* owner, int templateId, const QString& templateName, const QString& text);
void ShowCubeDesignHelp();

// Dialogs. A file name: empty when cancelled. A colour or font: false when
// cancelled.
struct TCubeDesignDialogs {
    std::function<QString(QWidget* parent, bool save)> FileName;
    std::function<bool(QWidget* parent, QColor& color)> Color;
    std::function<bool(QWidget* parent, QFont& font)> Font;
};
// The dialogs in use (the Qt ones unless replaced); SetCubeDesignDialogs
// returns the previous set.
TCubeDesignDialogs& CubeDesignDialogs();
TCubeDesignDialogs SetCubeDesignDialogs(TCubeDesignDialogs dialogs);

}  // namespace tamsel::olap
