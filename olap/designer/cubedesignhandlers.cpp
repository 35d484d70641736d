/*
 * Holds the designer's replaceable hooks: the template store, the preview, the help and the file,
 * colour and font dialogs, each kept in a function-local static. Each Set function swaps in a new
 * hook and returns the one it replaced, so an installer can put it back later. Store, preview and
 * help calls throw EDesignerError while no hook is set. The dialogs start as Qt-backed defaults.
 */
#include "olap/designer/cubedesignhandlers.h"

#include "olap/designer/cubedesignfm.h"
#include "olap/grid/stddialogs.h"

#include <QFileDialog>
#include <utility>

namespace tamsel::olap {

namespace {

// Being a function-local static, the hook exists on first use, whatever order other files' statics
// are initialised in.
TCubeDefinitionStore& Store() {
    static TCubeDefinitionStore store;
    return store;
}
TCubePreviewHandler& Preview() {
    static TCubePreviewHandler preview;
    return preview;
}
TCubeHelpHandler& Help() {
    static TCubeHelpHandler help;
    return help;
}

const QString kFilter = QStringLiteral("Шаблон Куба (*.hct)");

TCubeDesignDialogs QtDialogs() {
    TCubeDesignDialogs d;
    d.FileName = [](QWidget* parent, bool save) {
        QFileDialog dialog(parent);
        dialog.setNameFilter(kFilter);
        dialog.setDefaultSuffix(QStringLiteral("hct"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.selectFile(QStringLiteral("*.hct"));
        // Cancelling or selecting nothing yields an empty string in place of a file name.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    d.Color = [](QWidget* parent, QColor& color) { return ChooseColor(parent, color); };
    d.Font = [](QWidget* parent, QFont& font) { return ChooseFont(parent, font); };
    return d;
}

}  // namespace

// std::exchange stores the new hook and hands back the previous one.
TCubeDefinitionStore SetCubeDefinitionStore(TCubeDefinitionStore store) { return std::exchange(Store(), std::move(store)); }
TCubePreviewHandler SetCubePreviewHandler(TCubePreviewHandler preview) {
    return std::exchange(Preview(), std::move(preview));
}
TCubeHelpHandler SetCubeDesignHelpHandler(TCubeHelpHandler help) { return std::exchange(Help(), std::move(help)); }

// The check turns an unset store into a message the user sees, rather than calling it.
bool StoreCubeDefinition(int templateId, const QString& text) {
    if (!Store())
        throw EDesignerError(QStringLiteral("The cube template store is not available yet"));
    return Store()(templateId, text);
}

void PreviewCubeDefinition(QWidget* owner, int templateId, const QString& templateName, const QString& text) {
    if (!Preview())
        throw EDesignerError(QStringLiteral("The cube preview is not available yet"));
    Preview()(owner, templateId, templateName, text);
}

void ShowCubeDesignHelp() {
    if (!Help())
        throw EDesignerError(QStringLiteral("The administrator's guide is not available yet"));
    Help()();
}

// The Qt defaults are built once, on the first call; SetCubeDesignDialogs overwrites them through
// this same reference.
TCubeDesignDialogs& CubeDesignDialogs() {
    static TCubeDesignDialogs dialogs = QtDialogs();
    return dialogs;
}

TCubeDesignDialogs SetCubeDesignDialogs(TCubeDesignDialogs dialogs) {
    return std::exchange(CubeDesignDialogs(), std::move(dialogs));
}

}  // namespace tamsel::olap
