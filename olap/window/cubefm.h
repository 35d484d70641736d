// TCubeFm: the window in which a cube template becomes a live cube.
//
// The window binds a cube definition text to the script's SQL objects,
// builds the cube inside the engine's progress dialog, shows it in the
// pivot grid with the cube chart under it, and offers cube files, the Excel
// and HTML exports, the display settings, a floating explanation of the
// data cell under the mouse and a cube information window.
//
// Lifetime. After the build the cube stops referring to the script's SQL
// object (it is active "from file"), so the script may free that object
// while the window stays open. Closing a window that is not in the window
// list frees it; one in the list is only hidden and comes back from there.
//
// The window is a plain top-level dialog with a menu bar, tool bars and a
// status bar: the workbench's modal window base lives above the cube layer.
#pragma once

#include "olap/engine/cubelook.h"
#include "olap/grid/cubelookconvert.h"
#include "olap/engine/hiercube.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace tamsel::olap {

class THierCubeGrid;
class THierCubeChart;
class TCubeExpFm;
class TCubeExportFm;
class TLabelNode;
struct TExportNode;

class TCubeFm : public QDialog {
    Q_OBJECT
public:
    explicit TCubeFm(QWidget* parent = nullptr);
    ~TCubeFm() override;

    // ---- state ----
    QString CubeName;
    QStringList TitleLines;
    int TemplateId = -1;
    int WindowNumber = 0;
    QDateTime BuildTime;
    bool InWindowList = false;
    bool CanAddToWindowList = false;
    QColor SubTotalCellColor, SubTotalFontColor, SubTotalDataFontColor, ExpandableNodeFontColor;
    // The definition text of a template by id, for looks borrowed from
    // another template ("--NONE--" when it does not exist). Unset: no
    // template exists.
    TCubeTemplateFetcher GetCubeDefinition;

    // ---- parts ----
    THierCube HierCube1;
    QMenuBar* MainMenu1;
    QToolBar* AllToolBar;
    QWidget* Panel1;
    QSplitter* Splitter1;
    THierCubeGrid* Grid;
    QWidget* Panel2;
    QToolBar* GraphToolBar;
    QToolButton *DimBtn, *ColorBtn, *SortBtn, *SeriesBtn;
    QMenu *DimMenu, *ColorMenu, *SortMenu, *SeriesMenu;
    THierCubeChart* xChart;
    QStatusBar* StatusBar1;
    TCubeExpFm* ExplanationWindow;
    TCubeExpFm* InfoWindow;
    TCubeExportFm* ExportDialog;

    QAction *SaveToFileA, *LoadFromFileA, *CloseCubeA, *FetchCubeA, *SettingsA, *CloseA, *ExportExcellA,
        *ExportHTMLA, *ViewA, *ShowHideChartA, *ShowHideCubeA, *AddToWindowListA, *ShowInformationA, *HelpA;

    // Picks a file to save or load a cube file (empty: cancelled);
    // replaceable so that tests answer headless.
    std::function<QString(QWidget* parent, bool save)> ChooseCubeFile;
    // Runs the program's user guide; installed by the main window.
    static std::function<void()>& UserGuideHandler();

    // ---- operations ----
    // Binds the definition, builds the cube and shows the window (modally
    // when modal is set: returns when it closes). Failures raise.
    void OpenCube(int templateId, const QString& templateName, int windowNumber, bool modal,
                  const QString& definitionText);
    // Binds a definition text to the cube and the grid (the cube is closed
    // first) and applies its look.
    void ApplyCubeDefinition(const QString& text);
    // Builds the cube from its data set (the action FetchCubeA). Failures
    // raise.
    void FetchCube();
    // The look section of a definition onto the grid and the window.
    void ReadVisualSettings(const ini::IniFile& ini);
    void SetCubeCaption(const QString& name);
    // Date and time of the build, user, computer and template id.
    QString FooterLine() const;
    void FillCubeInfo();
    void LoadCubeFile(const QString& path);
    void SaveCubeFile(const QString& path);
    // The explanation lines of a grid cell (empty: not a data cell).
    QStringList ExplainCell(int col, int row);
    void UpdateActions();

    // Exports (cubeexport.cpp). Failures raise.
    void ExportToExcel(const QString& path, bool openAfter);
    void ExportToHTML(const QString& path, bool openAfter);
    // Asks for the file with the export dialog, then exports.
    void RunExport(bool html);

    // The look the window shows now, as the definition's look section
    // describes it (the start of ReadVisualSettings).
    TCubeLook CurrentLook() const;
    void SetLook(const TCubeLook& look);

    // Drawing and export hooks of the grid.
    // Totals: their background and text colours; expandable labels: their
    // text colour.
    void GridDrawDataCell(int col, int row, QColor& color, QColor& fontColor);
    void GridDrawLabelCell(QColor& fontColor, TLabelNode* node);
    // The font colour of an exported label: blue for an expandable node,
    // then the total font colour for a total.
    void GridExportLabelCell(QColor& fontColor, TLabelNode* node);
    void GridExportHTMLCell(TExportNode* node, QString& additionalTDTags, QString& beginTags, QString& endTags);

    void ShowHideChart();
    void ShowHideCube();
    void AddToWindowList();
    void ShowSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs the work of an action: a failure is shown in an error box (after
    // the context, when given), never thrown into the event loop.
    void guarded(const std::function<void()>& work, const QString& context = QString());
    void createActions();
    void createMenus();
    void createChartMenus();
    void setChartDefaults();
    void gridMouseMove(int x, int y);
    void savePlacements();
    void restorePlacements();

    QAction* GridMn = nullptr;
    QAction* ChartMn = nullptr;
    QToolButton* GridBt = nullptr;
    QToolButton* ChartBt = nullptr;
    QList<int> savedSizes_;
    bool explanationHiddenWithGrid_ = false;
    bool explanationShownAtHide_ = false;
    bool infoShownAtHide_ = false;
};


}  // namespace tamsel::olap
