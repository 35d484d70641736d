// The cube template tree window: a TTreeFm over MX_CUBE, a single instance
// with the component name "CubeTreeFm". Choosing a template (not a folder)
// offers to load it into the cube designer; choosing a folder opens or
// closes it. The COMMONFORM procedure CubeShowTree opens the window
// (InstallCubeTree).
#pragma once

#include "workbench/treefm.h"

namespace tamsel::workbench {

class TCubeTreeFm : public TTreeFm {
    Q_OBJECT
public:
    explicit TCubeTreeFm(QWidget* parent = nullptr);
    void Configure() override;
    void ShowStatus() override;
    void SelectAExecute() override;
};

// Shows the window, making it first when the application has none.
void ShowCubeTree();

void InstallCubeTree();
void UninstallCubeTree();

} // namespace tamsel::workbench
