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

// What the template tree windows share (the report, print-form and cube
// trees): ids from MX_REPID, columns ID, IDPARENT, ISFOLDER, Name, DESCR
// and NAMEUP, sorted by name, no per-node icons, nodes can be dragged,
// names unique among templates and not among folders.
void ConfigureTemplateTree(TMxDBTree* tree, const QString& table);
// True when a node is selected and its ISFOLDER is not 1 (an empty value
// counts as a template).
bool SelectedTemplate(TMxDBTree* tree);
// "Id=" + the selected row's ID + " " + its description (an empty id text
// when nothing is selected).
QString TemplateStatusText(TMxDBTree* tree);
// Shows and brings forward the top-level window of that component name and
// class; false when the application has none.
bool RaiseTopLevelWindow(const QString& name, const QMetaObject& kind);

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
