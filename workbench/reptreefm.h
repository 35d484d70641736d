// The report template and print-form tree windows: TTreeFm configurations
// over MX_REP (report templates), MX_REPPT (text print forms) and MX_REPP
// (graphic print forms). Each is a single instance found by its component
// name; choosing a template (not a folder) opens it in its designer after
// asking. Names must be unique among templates (compared through NAMEUP),
// not among folders. Every window uses the program's shared node dialog and
// never frees it.
//
// The COMMONFORM procedures ReportShowTree, ReportPrShowTree and
// ReportPrTxShowTree open them (InstallReportTrees).
#pragma once

#include "workbench/treefm.h"

namespace tamsel::plugin {
class TMxPluginObject;
}

namespace tamsel::workbench {

class TRepTreeFm : public TTreeFm {
    Q_OBJECT
public:
    explicit TRepTreeFm(QWidget* parent = nullptr);
    void FormCreate() override;
    void Configure() override;
    void ShowStatus() override;
    void SelectAExecute() override;
};

class TRepPrTreeFm : public TTreeFm {
    Q_OBJECT
public:
    explicit TRepPrTreeFm(QWidget* parent = nullptr);
    // Loads the print-form engine's package and makes the engine of the
    // window's kind; a missing package or class has shown its box and the
    // window opens anyway.
    void FormCreate() override;
    void Configure() override;
    void ShowStatus() override;
    void SelectAExecute() override;

    bool IsGraphic = false;
    plugin::TMxPluginObject* Engine = nullptr;
};

class TRepPrGrTreeFm : public TRepPrTreeFm {
    Q_OBJECT
public:
    explicit TRepPrGrTreeFm(QWidget* parent = nullptr);
    void FormCreate() override;
    void Configure() override;
};

// Shows the window of that component name, making it first when the
// application has none (ReportShowTree and the print-form trees).
void ShowReportTree();
void ShowPrintFormTree();
void ShowTextPrintFormTree();

// Installs and removes the three COMMONFORM procedures.
void InstallReportTrees();
void UninstallReportTrees();

} // namespace tamsel::workbench
