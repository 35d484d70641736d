/*
 * Runs one OLAP cube window: a pivot grid over a chart in a vertical splitter, a menu and tool
 * bars of actions, two floating text windows and an export dialog. OpenCube reads a definition
 * text into the cube and the grid's look, builds the cube, rejects it when a formula fails to
 * parse, and shows the window. Actions run their work through guarded, which turns exceptions into
 * error boxes and then calls UpdateActions, so enabled states follow whether the cube is active.
 * The grid's drawing and export hooks colour totals and expandable labels, and mouse moves feed
 * the cell explanation window.
 */
#include "olap/window/cubefm.h"

#include "base/exceptionwhat.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "olap/chart/hiercubechart.h"
#include "olap/cubedefapply.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/dimension.h"
#include "olap/engine/formula.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/syscolors.h"
#include "olap/window/cubeexpfm.h"
#include "olap/window/cubeexportfm.h"
#include "platform/ini/inifile.h"
#include "script/engine/rtl_datetime.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamsel::olap {

namespace {

// Each action gets the given object name and a "category" property. A shortcut is set only when
// one is given.
QAction* newAction(QObject* owner, const char* name, const QString& caption, const char* category,
                   const QKeySequence& shortcut = {}) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("category", QString::fromUtf8(category));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

}  // namespace

// One handler serves every cube window and stays empty until set; while it is empty, the help
// action does nothing.
std::function<void()>& TCubeFm::UserGuideHandler() {
    static std::function<void()> handler;
    return handler;
}

TCubeFm::TCubeFm(QWidget* parent) : QDialog(parent, Qt::Window) {
    setObjectName(QStringLiteral("CubeFm"));
    setWindowTitle(QStringLiteral("Куб OLAP"));
    // The window is not deleted on close by default; closeEvent decides on each close from
    // InWindowList.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    layout->setMenuBar(MainMenu1);
    AllToolBar = new QToolBar(this);
    AllToolBar->setObjectName(QStringLiteral("AllToolBar"));
    layout->addWidget(AllToolBar);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    panelLayout->addWidget(Splitter1);
    // The grid is added to the splitter before the chart panel, so index 0, which takes all the
    // stretch, is the grid. The 430/210 split also favours it at the start.
    Grid = new THierCubeGrid(Splitter1);
    Grid->setObjectName(QStringLiteral("Grid"));
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* chartLayout = new QVBoxLayout(Panel2);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    GraphToolBar = new QToolBar(Panel2);
    GraphToolBar->setObjectName(QStringLiteral("GraphToolBar"));
    chartLayout->addWidget(GraphToolBar);
    xChart = new THierCubeChart(Panel2);
    xChart->setObjectName(QStringLiteral("xChart"));
    chartLayout->addWidget(xChart, 1);
    Splitter1->addWidget(Grid);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({430, 210});
    layout->addWidget(Panel1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    HierCube1.Options.ShowProgressBar = true;
    // The cube is handed to the grid before the grid is handed to the chart. The destructor undoes
    // the chart's link.
    Grid->SetHierCube(&HierCube1);
    xChart->SetHierGrid(Grid);

    // The look the form starts with.
    TVisualSettings& vs = Grid->VisualSettings();
    // The grid's screen fonts start as 11-pixel MS Sans Serif, with bold for captions. CurrentLook
    // reads them back when a look is applied.
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPixelSize(11);
    vs.SetDataFont(sans);
    vs.SetLabelFont(sans);
    vs.SetDimPanelFont(sans);
    QFont bold = sans;
    bold.setBold(true);
    vs.SetCaptionFont(bold);
    // Export defaults are 13-pixel Arial in the window colour. ExportToExcel replaces these fonts
    // and colours with the screen fonts and silver labels each time it runs.
    TExportOptions* eo = Grid->ExportOptions();
    eo->PrintEmptyWhenZero = true;
    eo->UseFontStyles = true;
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    eo->DataFont = eo->CaptionFont = eo->LabelFont = arial;
    eo->DataColor = eo->CaptionColor = eo->LabelColor = syscolors::clWindow;

    // Subtotal cells start with the grid's data colour, so totals look like other cells until a
    // look sets them.
    SubTotalCellColor = vs.DataColor();
    SubTotalFontColor = syscolors::clWindowText;
    SubTotalDataFontColor = syscolors::clWindowText;
    ExpandableNodeFontColor = syscolors::clWindowText;

    // The grid's hooks pass more than these methods use, so each lambda forwards only the colours,
    // coordinates and node. The lambdas capture this, and the grid is held inside the window.
    Grid->SetOnDrawDataCell([this](QWidget*, int col, int row, QString&, QFont&, QColor& color, QColor& fontColor,
                                   const TGridDrawState&) { GridDrawDataCell(col, row, color, fontColor); });
    Grid->SetOnDrawLabelCell([this](QWidget*, QString&, QFont&, QColor&, QColor& fontColor, TLabelNode* node) {
        GridDrawLabelCell(fontColor, node);
    });
    Grid->OnExportHTMLCell = [this](QWidget*, QString&, TExportNode* node, QString& tags, QString& begin,
                                    QString& end) { GridExportHTMLCell(node, tags, begin, end); };
    Grid->SetOnExportLabelCell([this](QWidget*, QString&, QFont&, QColor&, QColor& fontColor, bool&,
                                      TLabelNode* node) { GridExportLabelCell(fontColor, node); });
    // Mouse positions over the grid's drawing widget go to gridMouseMove, which feeds the cell
    // explanation.
    Grid->SetOnInternalGridMouseMove(
        [this](QWidget*, Qt::KeyboardModifiers, int x, int y) { gridMouseMove(x, y); });

    // A replaceable picker of a .hc file: save mode allows a new file, open mode only an existing
    // one. An empty string means cancelled.
    ChooseCubeFile = [](QWidget* parent, bool save) {
        const QString filter = QStringLiteral("Куб (*.hc)");
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setDefaultSuffix(QStringLiteral("hc"));
        dialog.selectFile(QStringLiteral("*.hc"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles()[0]
                                                                                      : QString();
    };

    // Order matters here. The menus and tool bars use the action pointers that createActions
    // makes, and setChartDefaults finds the chart menu actions by name, so those menus must exist
    // first.
    createActions();
    createMenus();
    createChartMenus();
    setChartDefaults();

    // The floating windows and the export dialog exist before their placements are restored.
    // UpdateActions then disables what needs an active cube.
    ExplanationWindow = new TCubeExpFm(this, false);
    InfoWindow = new TCubeExpFm(this, true);
    ExportDialog = new TCubeExportFm(this);
    restorePlacements();
    UpdateActions();
}

TCubeFm::~TCubeFm() {
    // Placements are saved while the floating windows still exist, and the data set is dropped
    // from the cube after that.
    savePlacements();
    HierCube1.SetDataSet(nullptr);
    // The chart lets go of the grid before either goes.
    xChart->SetHierGrid(nullptr);
}

void TCubeFm::restorePlacements() {
    // The shared name is set only around the restore call and cleared after. Every cube window
    // therefore reads and writes the same placement under MX_CUBE_EXPL and MX_CUBE_INFO.
    ExplanationWindow->setObjectName(QStringLiteral("MX_CUBE_EXPL"));
    data::RestoreFormPlacement(ExplanationWindow);
    ExplanationWindow->setObjectName(QString());
    InfoWindow->setObjectName(QStringLiteral("MX_CUBE_INFO"));
    data::RestoreFormPlacement(InfoWindow);
    InfoWindow->setObjectName(QString());
}

void TCubeFm::savePlacements() {
    // The naming matches restorePlacements, so what one window saves, the next one restores.
    ExplanationWindow->setObjectName(QStringLiteral("MX_CUBE_EXPL"));
    data::SaveFormPlacement(ExplanationWindow);
    ExplanationWindow->setObjectName(QString());
    InfoWindow->setObjectName(QStringLiteral("MX_CUBE_INFO"));
    data::SaveFormPlacement(InfoWindow);
    InfoWindow->setObjectName(QString());
}

void TCubeFm::createActions() {
    SaveToFileA = newAction(this, "SaveToFileA", QStringLiteral("Сохранить в файл..."), "Куб");
    LoadFromFileA = newAction(this, "LoadFromFileA", QStringLiteral("Загрузить из файла..."), "Куб");
    CloseCubeA = newAction(this, "CloseCubeA", QStringLiteral("Закрыть Куб"), "Куб");
    FetchCubeA = newAction(this, "FetchCubeA", QStringLiteral("Загрузить Куб из базы данных"), "Куб");
    SettingsA = newAction(this, "SettingsA", QStringLiteral("Настройка..."), "Вид");
    CloseA = newAction(this, "CloseA", QStringLiteral("Закрыть окно"), "Куб", QKeySequence(Qt::Key_Escape));
    ExportExcellA = newAction(this, "ExportExcellA", QStringLiteral("Экспорт в MS Excel"), "Экспорт");
    ExportHTMLA = newAction(this, "ExportHTMLA", QStringLiteral("Экспорт в HTML"), "Экспорт");
    ViewA = newAction(this, "ViewA", QStringLiteral("Просмотр ячейки Куба"), "Вид");
    ShowHideChartA = newAction(this, "ShowHideChartA", QStringLiteral("Включить диаграмму"), "Вид");
    ShowHideCubeA = newAction(this, "ShowHideCubeA", QStringLiteral("Включить таблицу"), "Вид");
    AddToWindowListA = newAction(this, "AddToWindowListA", QStringLiteral("Сохранить в списке окон"), "Вид",
                                 QKeySequence(Qt::CTRL | Qt::Key_W));
    ShowInformationA = newAction(this, "ShowInformationA", QStringLiteral("Информация по Кубу"), "Вид");
    HelpA = newAction(this, "HelpA", QStringLiteral("Руководство пользователя"), "Помощь", QKeySequence(Qt::Key_F1));
    const QList<QAction*> all{SaveToFileA,   LoadFromFileA, CloseCubeA,     FetchCubeA,       SettingsA,
                              CloseA,        ExportExcellA, ExportHTMLA,    ViewA,            ShowHideChartA,
                              ShowHideCubeA, AddToWindowListA, ShowInformationA, HelpA};
    // The actions are added to the window itself, so their shortcuts work without any menu being
    // open.
    addActions(all);
    // Window shortcuts keep Esc, Ctrl+W and F1 to the cube window that is active.
    for (QAction* a : all)
        a->setShortcutContext(Qt::WindowShortcut);
    data::SetActionHints(all);
    // Both panel toggles start checked, matching the grid and chart that are shown. ShowHideChart
    // and ShowHideCube keep them in step with the panels.
    ShowHideChartA->setCheckable(true);
    ShowHideChartA->setChecked(true);
    ShowHideCubeA->setCheckable(true);
    ShowHideCubeA->setChecked(true);

    QStyle* st = style();
    SaveToFileA->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    LoadFromFileA->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    CloseA->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    ExportExcellA->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    ExportHTMLA->setIcon(st->standardIcon(QStyle::SP_DirHomeIcon));
    ViewA->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    ShowInformationA->setIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
    ShowHideChartA->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ShowHideCubeA->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    AddToWindowListA->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    HelpA->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));

    // No failure may leave an action's slot: each is shown in an error box
    // and the window goes on with what it has.
    connect(SaveToFileA, &QAction::triggered, this, [this] {
        // Saving needs an active cube, even though the action is also disabled without one.
        if (!HierCube1.Active())
            return;
        const QString path = ChooseCubeFile(this, true);
        if (path.isEmpty())
            return;
        // On failure the box shows the context, a line break and the exception's text, for example
        // "Куб не сохранен в файл a.hc:" followed by the message.
        guarded([&] { SaveCubeFile(path); }, QStringLiteral("Куб не сохранен в файл ") + path);
    });
    connect(LoadFromFileA, &QAction::triggered, this, [this] {
        const QString path = ChooseCubeFile(this, false);
        if (path.isEmpty())
            return;
        guarded([&] { LoadCubeFile(path); }, QStringLiteral("Куб не загружен из файла ") + path);
    });
    connect(CloseCubeA, &QAction::triggered, this, [this] {
        guarded([this] { HierCube1.SetActive(false); });
        UpdateActions();
    });
    connect(FetchCubeA, &QAction::triggered, this, [this] { guarded([this] { FetchCube(); }); });
    connect(SettingsA, &QAction::triggered, this, [this] { guarded([this] { ShowSettings(); }); });
    connect(CloseA, &QAction::triggered, this, &TCubeFm::close);
    // RunExport catches std::exception itself; guarded still catches anything else.
    connect(ExportExcellA, &QAction::triggered, this, [this] { guarded([this] { RunExport(false); }); });
    connect(ExportHTMLA, &QAction::triggered, this, [this] { guarded([this] { RunExport(true); }); });
    // The explanation window is only shown here; its text comes from mouse moves over the grid.
    connect(ViewA, &QAction::triggered, this, [this] {
        ExplanationWindow->show();
        ExplanationWindow->raise();
    });
    connect(ShowHideChartA, &QAction::triggered, this, &TCubeFm::ShowHideChart);
    connect(ShowHideCubeA, &QAction::triggered, this, &TCubeFm::ShowHideCube);
    connect(AddToWindowListA, &QAction::triggered, this, &TCubeFm::AddToWindowList);
    connect(ShowInformationA, &QAction::triggered, this, [this] {
        // The info text is rebuilt only while the window is hidden, so an open info window keeps
        // what it shows.
        if (!InfoWindow->isVisible())
            FillCubeInfo();
        InfoWindow->show();
        InfoWindow->raise();
    });
    connect(HelpA, &QAction::triggered, this, [] {
        if (UserGuideHandler())
            UserGuideHandler()();
    });
}

void TCubeFm::createMenus() {
    QMenu* file = MainMenu1->addMenu(QStringLiteral("Файл"));
    file->addActions({LoadFromFileA, SaveToFileA});
    file->addSeparator();
    file->addAction(AddToWindowListA);
    file->addSeparator();
    file->addAction(CloseCubeA);
    file->addSeparator();
    file->addAction(CloseA);
    QMenu* view = MainMenu1->addMenu(QStringLiteral("Вид"));
    view->addActions({ShowInformationA, ViewA});
    view->addSeparator();
    // GridMn and ChartMn are the same actions as the panel toggles, not separate menu items.
    GridMn = ShowHideCubeA;
    ChartMn = ShowHideChartA;
    view->addActions({ShowHideCubeA, ShowHideChartA});
    view->addSeparator();
    view->addAction(SettingsA);
    QMenu* exp = MainMenu1->addMenu(QStringLiteral("Экспорт"));
    exp->addActions({ExportExcellA, ExportHTMLA});
    QMenu* help = MainMenu1->addMenu(QStringLiteral("Помощь"));
    help->addAction(HelpA);

    AllToolBar->addSeparator();
    AllToolBar->addAction(ShowHideCubeA);
    AllToolBar->addAction(ShowHideChartA);
    // The tool buttons are looked up after their actions are added. qobject_cast gives null when
    // the widget is not a QToolButton.
    GridBt = qobject_cast<QToolButton*>(AllToolBar->widgetForAction(ShowHideCubeA));
    ChartBt = qobject_cast<QToolButton*>(AllToolBar->widgetForAction(ShowHideChartA));
    AllToolBar->addSeparator();
    AllToolBar->addActions({ShowInformationA, ViewA});
    AllToolBar->addSeparator();
    AllToolBar->addActions({ExportExcellA, ExportHTMLA});
    AllToolBar->addSeparator();
    AllToolBar->addAction(AddToWindowListA);
    AllToolBar->addSeparator();
    AllToolBar->addAction(CloseA);
    data::SetupToolBar(AllToolBar, false, false);
}

// Each chart menu hangs on a pop-up tool button. Picking an item applies its setting to the chart
// and copies the item's icon and caption onto the button, so the button shows the current choice.
void TCubeFm::createChartMenus() {
    struct Item {
        const char* name;
        const char* caption;
        std::function<void()> apply;
        QStyle::StandardPixmap icon;
    };
    auto makeMenu = [this](const char* name, const char* button, QMenu*& menu, QToolButton*& btn,
                           const std::vector<Item>& items) {
        menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        btn = new QToolButton(GraphToolBar);
        btn->setObjectName(QString::fromLatin1(button));
        btn->setPopupMode(QToolButton::InstantPopup);
        btn->setMenu(menu);
        for (const Item& it : items) {
            QAction* a = menu->addAction(style()->standardIcon(it.icon), QString::fromUtf8(it.caption));
            a->setObjectName(QString::fromLatin1(it.name));
            QToolButton* b = btn;
            // The action, button and setting are captured by value, so each connection keeps its
            // own item after the item list is gone.
            connect(a, &QAction::triggered, this, [a, b, apply = it.apply] {
                apply();
                b->setIcon(a->icon());
                b->setToolTip(a->text());
                b->setText(a->text());
            });
        }
        // A separator goes before every chart button but the first.
        if (!GraphToolBar->actions().isEmpty())
            GraphToolBar->addSeparator();
        GraphToolBar->addWidget(btn);
    };
    using SP = QStyle::StandardPixmap;
    makeMenu("DimMenu", "DimBtn", DimMenu, DimBtn,
             {{"Userows1", "Использовать строки", [this] { xChart->SetUseDimension(xhcRows); }, SP::SP_ArrowRight},
              {"Usecolumns1", "Использовать колонки", [this] { xChart->SetUseDimension(xhcColumns); },
               SP::SP_ArrowDown}});
    makeMenu("ColorMenu", "ColorBtn", ColorMenu, ColorBtn,
             {{"Highestvaluesishot1", "Большие значения - ярче",
               [this] { xChart->SetColorSchema(xhcHighestIsHot); }, SP::SP_ArrowUp},
              {"Lowestvaluesishot1", "Меньшие значения - ярче",
               [this] { xChart->SetColorSchema(xhcHighestIsCold); }, SP::SP_ArrowDown}});
    makeMenu("SortMenu", "SortBtn", SortMenu, SortBtn,
             {{"Sortinglikeinthegrid1", "Сортировать как в Кубе", [this] { xChart->SetSortType(xhcGrid); },
               SP::SP_FileDialogListView},
              {"Sortingbynames1", "Сортировать по имени", [this] { xChart->SetSortType(xhcName); },
               SP::SP_FileDialogDetailedView},
              {"Sortingbyvalues1", "Сортировать по значению", [this] { xChart->SetSortType(xhcValue); },
               SP::SP_FileDialogInfoView}});
    makeMenu("SeriesMenu", "SeriesBtn", SeriesMenu, SeriesBtn,
             {{"Bar1", "Гистограмма", [this] { xChart->SetDefaultSeries(csBar); }, SP::SP_ToolBarVerticalExtensionButton},
              {"Line1", "График", [this] { xChart->SetDefaultSeries(csLine); }, SP::SP_MediaSeekForward},
              {"Horizontalbar1", "Линейчетая", [this] { xChart->SetDefaultSeries(csHorBar); },
               SP::SP_ToolBarHorizontalExtensionButton},
              {"Point1", "Точечная", [this] { xChart->SetDefaultSeries(csPoint); }, SP::SP_DialogNoButton},
              {"Pie1", "Круговая", [this] { xChart->SetDefaultSeries(csPie); }, SP::SP_BrowserReload},
              {"Area1", "С областями", [this] { xChart->SetDefaultSeries(csArea); }, SP::SP_DriveHDIcon}});
    data::SetupToolBar(GraphToolBar, true, false);
}

void TCubeFm::setChartDefaults() {
    // Triggering the named actions, rather than calling the chart directly, also sets the buttons'
    // icons and captions. A name that is not found is skipped.
    for (const char* name : {"Highestvaluesishot1", "Sortinglikeinthegrid1", "Userows1", "Bar1"})
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            a->trigger();
    Grid->VisualSettings().SetWordWrap(true);
}

// Save, close and both exports need an active cube. Adding to the window list needs the window to
// be allowed and not yet listed.
void TCubeFm::UpdateActions() {
    const bool active = HierCube1.Active();
    SaveToFileA->setEnabled(active);
    CloseCubeA->setEnabled(active);
    ExportExcellA->setEnabled(active);
    ExportHTMLA->setEnabled(active);
    AddToWindowListA->setEnabled(!InWindowList && CanAddToWindowList);
}

// ---- opening ----

void TCubeFm::OpenCube(int templateId, const QString& templateName, int windowNumber, bool modal,
                       const QString& definitionText) {
    // Known before the look is read, so that a chain of borrowed looks
    // that comes back to this template is cut there.
    TemplateId = templateId;
    // ApplyCubeDefinition first closes any open cube, then reads the cube definition and the look.
    ApplyCubeDefinition(definitionText);
    FetchCube();
    // A cube that did not become active, or that threw while building, keeps the window from being
    // shown, and the caller gets the exception.
    if (!HierCube1.Active())
        throw ECubeError(QStringLiteral("Куб не построен"));
    // A formula that does not parse over the cube's facts keeps the window
    // from opening: the message names the fact and the fault.
    const QString formulaErrors = Grid->GridInfo()->SummarySettings().FormulaErrors();
    if (!formulaErrors.isEmpty())
        throw EParseError(formulaErrors, 1);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The object name carries the window number, and SetCubeCaption matches window list entries by
    // it.
    setObjectName(QStringLiteral("CubeFm") + QString::number(windowNumber));
    WindowNumber = windowNumber;
    TemplateId = templateId;
    SetCubeCaption(templateName);
    InWindowList = false;
    BuildTime = QDateTime::currentDateTime();
    // The built cube lets go of the script's SQL object.
    HierCube1.ActivateFromFile = true;
    HierCube1.SetDataSet(nullptr);
    HierCube1.SetActive(true);
    UpdateActions();
    // A modal window blocks here until it is closed; otherwise OpenCube returns at once.
    if (modal)
        exec();
    else
        show();
}

void TCubeFm::FetchCube() {
    // Serves both OpenCube and the fetch action. A failure in SetActive reaches the caller after
    // the chart title has already been cleared.
    xChart->SetTitle(QString());
    HierCube1.ActivateFromFile = false;
    HierCube1.SetActive(true);
    UpdateActions();
}

// A std::exception's text is shown under the context, joined by ":\r\n". Any other exception shows
// the context alone, or "Неизвестная ошибка" when there is none. UpdateActions runs whether or not
// the work failed.
void TCubeFm::guarded(const std::function<void()>& work, const QString& context) {
    try {
        work();
    } catch (const std::exception& e) {
        const QString message = base::ExceptionWhat(e);
        data::ShowError(context.isEmpty() ? message : context + QStringLiteral(":\r\n") + message);
    } catch (...) {
        data::ShowError(context.isEmpty() ? QStringLiteral("Неизвестная ошибка") : context);
    }
    UpdateActions();
}

void TCubeFm::ApplyCubeDefinition(const QString& text) {
    // Closing goes through the close action's guarded slot, so a failure there ends in an error
    // box and the definition is still applied.
    CloseCubeA->trigger();
    HierCube1.ActivateFromFile = false;
    // The definition text is read as an INI file, and the cube definition is applied before the
    // look.
    ini::IniFile ini;
    ini.setText(text);
    olap::ApplyCubeDefinition(ReadCubeDefinition(ini), HierCube1, *Grid->GridInfo());
    ReadVisualSettings(ini);
}

TCubeLook TCubeFm::CurrentLook() const {
    TVisualSettings& vs = Grid->VisualSettings();
    TCubeLook look;
    look.WordWrap = vs.WordWrap();
    // Any style other than vsXP is stored as gsNormal, and any schema other than xhcHighestIsCold
    // as csHighestIsHot.
    look.Style = vs.VisualStyle() == vsXP ? gsXP : gsNormal;
    look.Schema = vs.ColorSchema() == xhcHighestIsCold ? csHighestIsCold : csHighestIsHot;
    look.Colors[vcBackground] = QColorToCubeColor(vs.BackgroundColor());
    look.Colors[vcDimPanel] = QColorToCubeColor(vs.DimPanelColor());
    look.Colors[vcCaption] = QColorToCubeColor(vs.CaptionColor());
    look.Colors[vcLabel] = QColorToCubeColor(vs.LabelColor());
    look.Colors[vcData] = QColorToCubeColor(vs.DataColor());
    look.Colors[vcLabelSum] = QColorToCubeColor(vs.LabelSumColor());
    look.Colors[vcGridLine] = QColorToCubeColor(vs.GridLineColor());
    look.Colors[vcSubTotalCell] = QColorToCubeColor(SubTotalCellColor);
    look.Colors[vcSubTotalFont] = QColorToCubeColor(SubTotalFontColor);
    look.Colors[vcSubTotalDataFont] = QColorToCubeColor(SubTotalDataFontColor);
    look.Colors[vcExpandableNodeFont] = QColorToCubeColor(ExpandableNodeFontColor);
    // The grid's fonts draw in the window text colour.
    const QColor text = syscolors::clWindowText;
    // Every font is stored with the window text colour, whatever colour the grid draws with.
    look.Fonts[vfCaption] = QFontToCubeFont(vs.CaptionFont(), QColorToCubeColor(text));
    look.Fonts[vfLabel] = QFontToCubeFont(vs.LabelFont(), QColorToCubeColor(text));
    look.Fonts[vfData] = QFontToCubeFont(vs.DataFont(), QColorToCubeColor(text));
    look.Fonts[vfDimPanel] = QFontToCubeFont(vs.DimPanelFont(), QColorToCubeColor(text));
    return look;
}

// Reverses CurrentLook field by field; the update at the end repaints the grid with the new
// settings.
void TCubeFm::SetLook(const TCubeLook& look) {
    TVisualSettings& vs = Grid->VisualSettings();
    vs.SetWordWrap(look.WordWrap);
    vs.SetVisualStyle(look.Style == gsXP ? vsXP : vsNormal);
    vs.SetColorSchema(look.Schema == csHighestIsCold ? xhcHighestIsCold : xhcHighestIsHot);
    vs.SetBackgroundColor(CubeColorToQColor(look.Colors[vcBackground]));
    vs.SetDimPanelColor(CubeColorToQColor(look.Colors[vcDimPanel]));
    vs.SetCaptionColor(CubeColorToQColor(look.Colors[vcCaption]));
    vs.SetLabelColor(CubeColorToQColor(look.Colors[vcLabel]));
    vs.SetDataColor(CubeColorToQColor(look.Colors[vcData]));
    vs.SetLabelSumColor(CubeColorToQColor(look.Colors[vcLabelSum]));
    vs.SetGridLineColor(CubeColorToQColor(look.Colors[vcGridLine]));
    SubTotalCellColor = CubeColorToQColor(look.Colors[vcSubTotalCell]);
    SubTotalFontColor = CubeColorToQColor(look.Colors[vcSubTotalFont]);
    SubTotalDataFontColor = CubeColorToQColor(look.Colors[vcSubTotalDataFont]);
    ExpandableNodeFontColor = CubeColorToQColor(look.Colors[vcExpandableNodeFont]);
    vs.SetCaptionFont(CubeFontToQFont(look.Fonts[vfCaption]));
    vs.SetLabelFont(CubeFontToQFont(look.Fonts[vfLabel]));
    vs.SetDataFont(CubeFontToQFont(look.Fonts[vfData]));
    vs.SetDimPanelFont(CubeFontToQFont(look.Fonts[vfDimPanel]));
    Grid->update();
}

void TCubeFm::ReadVisualSettings(const ini::IniFile& ini) {
    // ApplyCubeLook starts from the current look, with the panel's font and text colour as the
    // standard font. Without GetCubeDefinition, every template asked for answers "--NONE--".
    TCubeLook look = CurrentLook();
    TCubeLookDefaults defaults;
    defaults.StandardFont = QFontToCubeFont(Panel1->font(), QColorToCubeColor(Panel1->palette().color(QPalette::WindowText)));
    TCubeTemplateFetcher fetch = GetCubeDefinition ? GetCubeDefinition
                                                   : TCubeTemplateFetcher([](int) { return QStringLiteral("--NONE--"); });
    ApplyCubeLook(ini, look, defaults, fetch, TemplateId);
    SetLook(look);
}

void TCubeFm::SetCubeCaption(const QString& name) {
    CubeName = name;
    // Window 3 named Sales, for example, gets the title "Куб OLAP (3) - Sales".
    setWindowTitle(QStringLiteral("Куб OLAP (") + QString::number(WindowNumber) + QStringLiteral(") - ") + name);
    // The window list shows the caption the window has now.
    data::TWindowsListFm* list = InWindowList ? data::WindowsListFm() : nullptr;
    // Outside the window list, or with no list window, only the title changes.
    if (!list)
        return;
    data::TMxWindowsList* entries = list->List();
    // Entries are matched by object name, so every entry of this window gets the new title.
    for (int i = 0; i < entries->Count(); ++i)
        if (entries->Record(i).Name == objectName())
            entries->item(i)->setText(windowTitle());
}

// The moment as the program writes date-times everywhere (its short date
// format and the 24-hour clock), not as the machine's locale would.
QString TCubeFm::FooterLine() const {
    // When the date-time cannot be converted, the line starts with an empty date. A cube loaded
    // from a file shows template=-1.
    const engine::rtl::Outcome<QString> when =
        engine::rtl::dateTimeToStr(engine::rtl::toDateTime(BuildTime.date(), BuildTime.time()));
    return (when.ok() ? when.value : QString()) + QStringLiteral(" user=") + data::GetSysUser() + QStringLiteral(" comp=") +
           data::GetSysComputerName() + QStringLiteral(" template=") + QString::number(TemplateId);
}

void TCubeFm::FillCubeInfo() {
    // The text is the name, a blank line, the title lines, a blank line and the footer, set as one
    // plain text.
    QStringList lines{CubeName, QString()};
    lines << TitleLines << QString() << FooterLine();
    InfoWindow->Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TCubeFm::LoadCubeFile(const QString& path) {
    // If loading throws, the title lines, time, template and caption stay as they were, and the
    // caller's guarded shows the error.
    Grid->LoadFromFile(path);
    TitleLines.clear();
    BuildTime = QDateTime::currentDateTime();
    // The footer then shows template -1.
    TemplateId = -1;
    SetCubeCaption(QStringLiteral("Файл: ") + path);
    FillCubeInfo();
    xChart->SetTitle(QString());
    UpdateActions();
}

void TCubeFm::SaveCubeFile(const QString& path) { Grid->SaveToFile(path); }

// ---- cell explanation ----

QStringList TCubeFm::ExplainCell(int col, int row) {
    TGridInfo* view = Grid->GridInfo();
    // An empty list means there is nothing to explain, and gridMouseMove then keeps the old text.
    if (!HierCube1.Active() || !view || !view->IsActive())
        return {};
    // CellToDataCoord turns grid coordinates into data coordinates in place; a negative result
    // stops here.
    Grid->CellToDataCoord(col, row);
    if (col < 0 || row < 0)
        return {};
    int fact = 0, function = 0, sub = 0;
    if (!view->GetDataColumnInfo(col, fact, function, sub))
        return {};
    const std::vector<int>& dims = view->ActiveDimensions();
    const std::vector<int> members = view->GetCellMembers(row, col);
    QStringList lines;
    for (size_t i = 0; i < dims.size(); ++i) {
        const TDimension* d = view->Cache() ? view->Cache()->GetDimension(dims[i]) : nullptr;
        if (!d)
            continue;
        // A dimension with no member for this cell, whether -1 or past the member list, is shown
        // as "Итог".
        const int m = i < members.size() ? members[i] : -1;
        lines << d->DisplayName + QStringLiteral(": ") + (m == -1 ? QStringLiteral("Итог") : d->GetMemberCaption(m));
    }
    lines << QStringLiteral(" ");
    // A fact index out of range gives an empty fact name rather than an error.
    const TSummaryInfo* s = fact >= 0 && fact < view->SummarySettings().Count() ? view->SummarySettings().GetItem(fact)
                                                                              : nullptr;
    lines << QStringLiteral("Факт   : ") + (s ? s->DisplayName() : QString());
    lines << QStringLiteral("Функция: ") + GetFunctionCaption(function);
    lines << QStringLiteral("Формула: ") + GetSubFunctionCaption(sub);
    return lines;
}

void TCubeFm::gridMouseMove(int x, int y) {
    // Nothing is computed while the explanation window is hidden or the cube is not active.
    if (!ExplanationWindow->isVisible() || !HierCube1.Active())
        return;
    // MouseCoord maps the pixel position to a grid cell.
    const QPoint cell = Grid->InternalGrid()->MouseCoord(QPoint(x, y));
    const QStringList lines = ExplainCell(cell.x(), cell.y());
    if (!lines.isEmpty())
        ExplanationWindow->UpdateLines(lines);
}

// ---- drawing hooks ----

void TCubeFm::GridDrawDataCell(int col, int row, QColor& color, QColor& fontColor) {
    TGridInfo* view = Grid->GridInfo();
    if (!view)
        return;
    const TLabelNode* c = view->GetColumnNode(col);
    const TLabelNode* r = view->GetRowNode(row);
    // A data cell under a total column or in a total row takes both subtotal colours; other cells
    // keep the grid's colours.
    if ((c && c->IsTotal()) || (r && r->IsTotal())) {
        color = SubTotalCellColor;
        fontColor = SubTotalDataFontColor;
    }
}

void TCubeFm::GridDrawLabelCell(QColor& fontColor, TLabelNode* node) {
    if (!node)
        return;
    // A total node gets SubTotalFontColor even when it is also expandable, because that test runs
    // last.
    if (node->Expandable)
        fontColor = ExpandableNodeFontColor;
    if (node->IsTotal())
        fontColor = SubTotalFontColor;
}

// ---- grid and chart panels ----

void TCubeFm::ShowHideChart() {
    // The chart is hidden only while the grid is visible, so one panel always stays. The splitter
    // sizes are saved on hiding and put back on showing when exactly two were saved.
    if (!Panel2->isVisible()) {
        Panel2->show();
        if (savedSizes_.size() == 2)
            Splitter1->setSizes(savedSizes_);
    } else if (Grid->isVisible()) {
        savedSizes_ = Splitter1->sizes();
        Panel2->hide();
    }
    // The action follows the panel's real state, so a refused hide leaves it checked.
    ShowHideChartA->setChecked(Panel2->isVisible());
}

void TCubeFm::ShowHideCube() {
    if (!Grid->isVisible()) {
        Grid->show();
        if (savedSizes_.size() == 2)
            Splitter1->setSizes(savedSizes_);
        // The explanation window comes back only if hiding the grid was what hid it.
        if (explanationHiddenWithGrid_) {
            explanationHiddenWithGrid_ = false;
            ExplanationWindow->show();
        }
    } else if (Panel2->isVisible()) {
        // savedSizes_ is shared with ShowHideChart, since at most one panel is hidden at a time.
        savedSizes_ = Splitter1->sizes();
        Grid->hide();
        if (ExplanationWindow->isVisible()) {
            ExplanationWindow->hide();
            explanationHiddenWithGrid_ = true;
        }
    }
    ShowHideCubeA->setChecked(Grid->isVisible());
}

// ---- window list and life ----

void TCubeFm::AddToWindowList() {
    if (InWindowList) {
        data::ShowInfo(QStringLiteral("Куб OLAP уже добавлен в список окон\rи не может быть добавлен повторно."));
        return;
    }
    if (!CanAddToWindowList)
        return;
    // InWindowList becomes true even when no list window exists, so the window is never registered
    // twice.
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(this);
    InWindowList = true;
    UpdateActions();
}

void TCubeFm::closeEvent(QCloseEvent* event) {
    // The data set is let go on every close. A window in the window list is only hidden and can be
    // shown again; any other window is deleted.
    HierCube1.SetDataSet(nullptr);
    setAttribute(Qt::WA_DeleteOnClose, !InWindowList);
    QDialog::closeEvent(event);
}

void TCubeFm::hideEvent(QHideEvent* event) {
    // The floating windows are hidden along with the cube window, and whether each was open is
    // kept for showEvent.
    explanationShownAtHide_ = ExplanationWindow->isVisible();
    infoShownAtHide_ = InfoWindow->isVisible();
    ExplanationWindow->hide();
    InfoWindow->hide();
    QDialog::hideEvent(event);
}

void TCubeFm::showEvent(QShowEvent* event) {
    // Only the floating windows that were open at the last hide, and are not already visible, are
    // shown again.
    QDialog::showEvent(event);
    if (explanationShownAtHide_ && !ExplanationWindow->isVisible())
        ExplanationWindow->show();
    if (infoShownAtHide_ && !InfoWindow->isVisible())
        InfoWindow->show();
}

}  // namespace tamsel::olap
