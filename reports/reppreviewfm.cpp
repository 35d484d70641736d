/*
 * Builds the report preview window: a tool bar above a TRepPreview that takes the rest of the
 * height, and seventeen actions with window-wide shortcuts, shown in the same groups on the tool
 * bar and in the preview's context menu. Every action handler is wrapped so that a std::exception
 * becomes an error box instead of leaving the Qt slot. Paging, zoom, search, saving and printing
 * go to the preview widget, and printer setup goes to the report data module. Finishing or closing
 * the dialog frees the window once, unless it was put into the window list, where it stays alive.
 */
#include "reports/reppreviewfm.h"

#include "data/messagebox.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "platform/report/repcommon.h"
#include "reports/printerselect.h"
#include "reports/repdatamd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::reports {

using report::TRepPreview;

TRepPreviewFm::TRepPreviewFm(QWidget* parent) : QDialog(parent) {
    // A top-level window with minimize, maximize and close buttons rather than a plain dialog
    // frame.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    frPreview1 = new TRepPreview(this);
    frPreview1->setObjectName(QStringLiteral("frPreview1"));
    layout->addWidget(ToolBar1);
    // Stretch 1 gives the preview all the height the tool bar leaves.
    layout->addWidget(frPreview1, 1);

    // Each action is owned by the dialog and added to it, so its shortcut works while focus is
    // anywhere in this window, even for actions that are only reached through the menu.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    ViewPageAllA = action("ViewPageAllA", QStringLiteral("Страница целиком"), QKeySequence(Qt::CTRL | Qt::Key_A));
    ViewTwoPageAllA = action("ViewTwoPageAllA", QStringLiteral("Две страницы целиком"), QKeySequence(Qt::CTRL | Qt::Key_T));
    Zoom100A = action("Zoom100A", QStringLiteral("Масштаб 100%"), QKeySequence(Qt::CTRL | Qt::Key_M));
    ViewAllWidthA = action("ViewAllWidthA", QStringLiteral("Во всю ширину"), QKeySequence(Qt::CTRL | Qt::Key_S));
    ZoomPlusA = action("ZoomPlusA", QStringLiteral("Увеличить"), QKeySequence(Qt::CTRL | Qt::Key_I));
    ZoomMinusA = action("ZoomMinusA", QStringLiteral("Уменьшить"), QKeySequence(Qt::CTRL | Qt::Key_U));
    PageFirstA = action("PageFirstA", QStringLiteral("Первая страница"), QKeySequence(Qt::CTRL | Qt::Key_B));
    PagePriorA = action("PagePriorA", QStringLiteral("Предыдущая страница"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PageNextA = action("PageNextA", QStringLiteral("Следущая страница"), QKeySequence(Qt::CTRL | Qt::Key_N));
    PageLastA = action("PageLastA", QStringLiteral("Последняя страница"), QKeySequence(Qt::CTRL | Qt::Key_E));
    FindA = action("FindA", QStringLiteral("Поиск..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    PrinterSetUpA = action("PrinterSetUpA", QStringLiteral("Настройка принтера"), QKeySequence(Qt::ALT | Qt::Key_F9));
    PrintA = action("PrintA", QStringLiteral("Печать"), QKeySequence(Qt::Key_F9));
    SaveToWindowListA = action("SaveToWindowListA", QStringLiteral("Сохранить в списке окон"), QKeySequence(Qt::CTRL | Qt::Key_W));
    SaveToFileA = action("SaveToFileA", QStringLiteral("Сохранить в файл"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    LoadFromFileA = action("LoadFromFileA", QStringLiteral("Открыть из файла"), QKeySequence(Qt::ALT | Qt::Key_L));
    ExitA = action("ExitA", QStringLiteral("Выход"), QKeySequence(Qt::Key_Escape));

    // Every handler runs inside a Qt slot: nothing may escape it.
    auto guarded = [](auto&& body) {
        // Each returned callable keeps its own copy of body. Only exceptions derived from
        // std::exception are turned into an error box; anything else is not caught here.
        return [body]() {
            try {
                body();
            } catch (const std::exception& e) {
                data::ShowError(report::ErrorText(e));
            }
        };
    };
    connect(ViewPageAllA, &QAction::triggered, this, guarded([this] { frPreview1->SetZoomMode(TRepPreview::TZoomMode::WholePage); }));
    connect(ViewTwoPageAllA, &QAction::triggered, this, guarded([this] { frPreview1->SetZoomMode(TRepPreview::TZoomMode::TwoPages); }));
    connect(Zoom100A, &QAction::triggered, this, guarded([this] { frPreview1->SetZoom(100); }));
    connect(ViewAllWidthA, &QAction::triggered, this, guarded([this] { frPreview1->SetZoomMode(TRepPreview::TZoomMode::PageWidth); }));
    // The zoom moves by 2 per press, e.g. 100 to 102; no bound is checked here, so any limit is
    // left to SetZoom.
    connect(ZoomPlusA, &QAction::triggered, this, guarded([this] { frPreview1->SetZoom(frPreview1->Zoom() + 2); }));
    connect(ZoomMinusA, &QAction::triggered, this, guarded([this] { frPreview1->SetZoom(frPreview1->Zoom() - 2); }));
    connect(PageFirstA, &QAction::triggered, this, guarded([this] { frPreview1->First(); }));
    connect(PagePriorA, &QAction::triggered, this, guarded([this] { frPreview1->Prior(); }));
    connect(PageNextA, &QAction::triggered, this, guarded([this] { frPreview1->Next(); }));
    connect(PageLastA, &QAction::triggered, this, guarded([this] { frPreview1->Last(); }));
    connect(FindA, &QAction::triggered, this, guarded([this] { frPreview1->Find(); }));
    connect(PrinterSetUpA, &QAction::triggered, this, guarded([this] { PrinterSetUpAExecute(); }));
    connect(PrintA, &QAction::triggered, this, guarded([this] { PrintAExecute(); }));
    connect(SaveToWindowListA, &QAction::triggered, this, guarded([this] { SaveToWindowListAExecute(); }));
    connect(SaveToFileA, &QAction::triggered, this, guarded([this] { SaveToFileAExecute(); }));
    connect(LoadFromFileA, &QAction::triggered, this, guarded([this] { LoadFromFileAExecute(); }));
    connect(ExitA, &QAction::triggered, this, guarded([this] { ExitAExecute(); }));

    // The groups fix the order of both the tool bar and the context menu; the menu puts a
    // separator between groups.
    const data::TActionGroups groups = {
        {ViewPageAllA, ViewTwoPageAllA, Zoom100A, ViewAllWidthA}, {ZoomPlusA, ZoomMinusA},
        {PageFirstA, PagePriorA, PageNextA, PageLastA},           {FindA},
        {PrinterSetUpA, PrintA},                                  {SaveToWindowListA, SaveToFileA, LoadFromFileA},
        {ExitA}};
    // Flattened into one list because hints are set per action, not per group.
    QList<QAction*> all;
    for (const auto& g : groups)
        all << g;
    data::SetActionHints(all);
    data::AddActionGroups(ToolBar1, groups);
    data::SetupToolBar(ToolBar1, false, true);
    PopupMenu1 = new QMenu(this);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // A separator goes before every group but the first, so the seven groups give six
        // separators.
        if (g > 0)
            PopupMenu1->addSeparator();
        PopupMenu1->addActions(groups.at(g));
    }
    frPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is mapped from the preview's viewport to screen coordinates, so the menu
    // opens under the cursor.
    connect(frPreview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(frPreview1->viewport()->mapToGlobal(at)); });

    // Runs before the preview prints: when a program printer name is set it replaces the QPrinter
    // default; otherwise the default printer stays.
    frPreview1->OnPreparePrinter = [](QPrinter& printer) {
        if (!ProgramPrinterName().isEmpty())
            printer.setPrinterName(ProgramPrinterName());
    };
    // The size is the geometry used once the user restores the window from maximized.
    resize(900, 700);
    setWindowState(Qt::WindowMaximized);
}

TRepPreviewFm::~TRepPreviewFm() = default;

QStringList TRepPreviewFm::OpenFilters() {
    return {QStringLiteral("Подготовленный отчет (*.frp)"), QStringLiteral("Все файлы (*)")};
}

// Goes through the overridden done, so the window is also freed unless it is listed.
void TRepPreviewFm::ExitAExecute() { done(QDialog::Accepted); }

// Cancelling the file choice leaves the window untouched. The title changes only when loading
// succeeds and keeps the window number, e.g. "Файл: a.frp - просмотр 3".
void TRepPreviewFm::LoadFromFileAExecute() {
    QString fileName;
    if (!report::CurrentRepPreviewUi().ChooseOpenFile(this, OpenFilters(), fileName))
        return;
    if (frPreview1->LoadFromFile(fileName))
        setWindowTitle(QStringLiteral("Файл: ") + fileName + QStringLiteral(" - просмотр") + QLatin1Char(' ') +
                       QString::number(WindowNumber));
}

void TRepPreviewFm::SaveToFileAExecute() { frPreview1->SaveToFile(); }

// Does nothing when no report data module exists.
void TRepPreviewFm::PrinterSetUpAExecute() {
    if (TRepDataMd* md = TRepDataMd::Instance())
        md->PrinterSetup(false);
}

void TRepPreviewFm::PrintAExecute() { frPreview1->Print(); }

void TRepPreviewFm::SaveToWindowListAExecute() {
    // A window can be listed only once; after that the action is disabled and closing no longer
    // frees the window.
    if (isInWindowList) {
        // QChar(13) breaks the message onto two lines.
        data::ShowInfo(QStringLiteral("Отчет уже добавлен в список окон") + QChar(13) +
                       QStringLiteral("и не может быть добавлен повторно."));
        return;
    }
    if (data::TWindowsListFm* list = data::WindowsListFm())
        list->RegisterWindow(this);
    isInWindowList = true;
    SaveToWindowListAUpdate();
}

void TRepPreviewFm::SaveToWindowListAUpdate() { SaveToWindowListA->setEnabled(!isInWindowList); }

// Frees the window at most once: done and closeEvent can both reach here for the same closing, and
// freed_ stops the second FreeWindow. A listed window is only hidden.
void TRepPreviewFm::freeUnlessListed() {
    if (isInWindowList || freed_)
        return;
    freed_ = true;
    data::FreeWindow(this);
}

void TRepPreviewFm::done(int result) {
    // The base class hides the dialog and records the result before the window is freed.
    QDialog::done(result);
    freeUnlessListed();
}

void TRepPreviewFm::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // A close that the base class or another handler refused leaves the window alive.
    if (event->isAccepted())
        freeUnlessListed();
}

} // namespace tamsel::reports
