/*
 * Builds the single window over the MX_CUBE template tree and passes a chosen template to the OLAP
 * cube designer. Folders and empty selections go to the base tree window's handling. It also
 * installs and removes the CubeShowTree procedure.
 */
#include "workbench/cubetreefm.h"

#include "olap/cubedm.h"
#include "script/host/lib_commonform.h"
#include "workbench/mxdbtree.h"
#include "workbench/windowprocedures.h"
#include "workbench/reptreefm.h"

namespace tamsel::workbench {

// ShowCubeTree finds an open window by this object name, so the two strings must stay equal.
TCubeTreeFm::TCubeTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("CubeTreeFm")); }

void TCubeTreeFm::Configure() {
    ConfigureTemplateTree(Tree, QStringLiteral("MX_CUBE"));
    setWindowTitle(QStringLiteral("Шаблоны Кубов OLAP"));
}

void TCubeTreeFm::ShowStatus() { SetStatusText(TemplateStatusText(Tree)); }

void TCubeTreeFm::SelectAExecute() {
    if (!SelectedTemplate(Tree)) {
        TTreeFm::SelectAExecute();
        return;
    }
    olap::TCubeDm* dm = olap::TCubeDm::Instance();
    // When there is no cube data module, the choice does nothing.
    if (!dm)
        return;
    TMxTreeNode* node = Tree->Selected();
    dm->OpenDesigner(node->text(0), node->Data.Id);
}

void ShowCubeTree() {
    // When an open window is raised, no second one is made.
    if (!RaiseTopLevelWindow(QStringLiteral("CubeTreeFm"), TCubeTreeFm::staticMetaObject))
        NewTreeWindow<TCubeTreeFm>()->show();
}

void InstallCubeTree() {
    InstallWindowProcedure(QStringLiteral("CubeShowTree"), [] { ShowCubeTree(); },
                           [] { return NewTreeWindow<TCubeTreeFm>(); });
}

// Removing the handler by the same name undoes InstallCubeTree.
void UninstallCubeTree() { host::SetCommonFormHandler(QStringLiteral("CubeShowTree"), nullptr); }

} // namespace tamsel::workbench
