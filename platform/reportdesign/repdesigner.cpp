/*
 * Runs the report designer as a modal window, with a menu, a toolbar, a palette of insert actions,
 * and a splitter holding the data dictionary, the design and XML views, and the property
 * inspector. The canvas shows one page or the dialog page, picked by the page tabs, and reports
 * selection, changes and edit requests back through signals. Every change goes through changed(),
 * which sets the modified flag, repaints and schedules one dictionary refresh. Text edited in the
 * XML view is read back into the report before leaving that view, saving or previewing. Closing
 * asks whether to save while the report is modified or holds unapplied XML.
 */
#include "platform/reportdesign/repdesigner.h"

#include "base/systemreason.h"
#include "platform/report/repcommon.h"
#include "platform/reportdesign/repdesignerui.h"
#include "platform/reportdesign/repdesignprops.h"
#include "platform/reportdesign/repdictionary.h"
#include "platform/reportdesign/repexprbuilder.h"
#include "platform/reportdesign/reppropgrid.h"
#include "platform/reportdesign/repobjecteditors.h"
#include "platform/widgets/reppreview.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

namespace tamsel::report {

namespace {

// The filter list given to the open-file chooser; its first entry is the template filter.
const QStringList kOpenFilters = {QStringLiteral("Форма отчета (*.frf)"), QStringLiteral("Все файлы (*)")};

// The palette's picture of a kind: its initials in a box.
QIcon paletteIcon(const QString& initials) {
    // A 24×24 transparent picture with a box drawn one pixel in from its edges, so the outline is
    // not clipped.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x40, 0x50, 0x70));
    p.setBrush(QColor(0xe8, 0xee, 0xf6));
    p.drawRect(1, 1, 21, 21);
    QFont f = p.font();
    f.setPointSizeF(7);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(1, 1, 21, 21), Qt::AlignCenter, initials);
    return QIcon(pm);
}

// Takes up to three upper-case letters of the name, in order, falling back to its first two
// characters; for example "CheckBox" gives "CB" and "memo" gives "me".
QString initialsOf(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (c.isUpper() && out.size() < 3)
            out += c;
    return out.isEmpty() ? name.left(2) : out;
}

// The preview of the design report: its pages in a preview control.
class TRepDesignPreviewFm : public QDialog {
public:
    // The title is read from pages before the pointer is moved into the preview control, so this
    // order must stay.
    TRepDesignPreviewFm(std::shared_ptr<TRepPreparedReport> pages, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("DesignPreviewFm"));
        setWindowTitle(pages->Title + QStringLiteral(" - просмотр"));
        setWindowFlags(Qt::Window);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QToolBar;
        Preview = new TRepPreview;
        Preview->setObjectName(QStringLiteral("frPreview1"));
        Preview->SetReport(std::move(pages));
        // These handlers use the Preview member, which is set above before any of them can fire.
        bar->addAction(QStringLiteral("Вся страница"), [this] { Preview->SetZoomMode(TRepPreview::TZoomMode::WholePage); });
        bar->addAction(QStringLiteral("По ширине"), [this] { Preview->SetZoomMode(TRepPreview::TZoomMode::PageWidth); });
        bar->addAction(QStringLiteral("100%"), [this] { Preview->SetZoom(100); });
        bar->addSeparator();
        bar->addAction(QStringLiteral("<<"), [this] { Preview->First(); });
        bar->addAction(QStringLiteral("<"), [this] { Preview->Prior(); });
        bar->addAction(QStringLiteral(">"), [this] { Preview->Next(); });
        bar->addAction(QStringLiteral(">>"), [this] { Preview->Last(); });
        bar->addSeparator();
        // Closing accepts the dialog; the preview shows only and returns nothing.
        bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);
        layout->addWidget(bar);
        layout->addWidget(Preview, 1);
        resize(820, 640);
    }
    TRepPreview* Preview;
};

} // namespace

// Two hint codes get fixed tooltip texts; any other hint is used as the tooltip unchanged.
QString TRepDesignerFm::HintText(const QString& hint) {
    if (hint == QLatin1String("55471"))
        return QStringLiteral("Вставить компонент 'Таблица'");
    if (hint == QLatin1String("55472"))
        return QStringLiteral("Вставить компонент 'Запрос'");
    return hint;
}

TRepDesignerFm::TRepDesignerFm(TRepReport& report, TRepDesignerSave onSave, QWidget* parent)
    : QDialog(parent), report_(report), onSave_(std::move(onSave)), editors_(std::make_unique<TRepQtObjectEditors>()) {
    setObjectName(QStringLiteral("DesignerFm"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The canvas and the page tabs expect at least one page, so an empty report gets one named
    // "Page1".
    if (report_.Pages.empty()) {
        report_.Pages.push_back(std::make_unique<TRepPage>());
        report_.Pages.back()->Name = QStringLiteral("Page1");
    }
    // The objects' editors are the ones installed (the program installs
    // these dialogs at start-up, a test its own); with none, ours while the
    // designer runs.
    if (TRepObjectEditors* previous = SetRepObjectEditors(editors_.get()))
        SetRepObjectEditors(previous);
    else
        editorsInstalled_ = true;
    // Kept so the destructor can put it back; the handler below replaces it for the designer's
    // lifetime.
    previousOnModified_ = report_.OnModified;
    // While an editor runs, what it says it changed is judged by the
    // document afterwards (runEditor).
    report_.OnModified = [this] {
        // editing_ is above zero only inside runEditor, which then decides the modified flag by
        // comparing documents.
        if (editing_ == 0)
            SetModified(true);
        refreshInspector();
        Canvas->update();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MenuBar = new QMenuBar(this);
    layout->setMenuBar(MenuBar);

    // Each action is also added to the dialog itself, so its shortcut works anywhere in the
    // window, even when it sits in no menu or toolbar.
    auto action = [this](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    OpenA = action("OpenA", QStringLiteral("Открыть..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Open(); });
    SaveA = action("SaveA", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(); });
    SaveAsA = action("SaveAsA", QStringLiteral("Сохранить как..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                     [this] { SaveAs(); });
    PreviewA = action("PreviewA", QStringLiteral("Просмотр"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Preview(); });
    // Goes through close(), so closeEvent asks about unsaved changes.
    ExitA = action("ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });
    // No shortcut here; the canvas handles the Delete key itself.
    DeleteA = action("DeleteA", QStringLiteral("Удалить"), QKeySequence(), [this] { Canvas->DeleteSelection(); });
    EditA = action("EditA", QStringLiteral("Изменить..."), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { EditSelection(); });
    NewPageA = action("NewPageA", QStringLiteral("Новая страница"), QKeySequence(), [this] { NewPage(); });
    NextPageA = action("NextPageA", QStringLiteral("Следующая страница"), QKeySequence(), [this] { StepPage(1); });
    // setShortcuts replaces the single key given to the helper, adding the alternatives.
    NextPageA->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    PriorPageA = action("PriorPageA", QStringLiteral("Предыдущая страница"), QKeySequence(), [this] { StepPage(-1); });
    // Shift+Tab arrives as Backtab; the sequence is written either way.
    PriorPageA->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                              QKeySequence(Qt::CTRL | Qt::Key_PageUp)});

    QMenu* file = MenuBar->addMenu(QStringLiteral("Файл"));
    file->addActions({OpenA, SaveA, SaveAsA});
    file->addSeparator();
    file->addAction(PreviewA);
    file->addSeparator();
    file->addAction(ExitA);
    QMenu* edit = MenuBar->addMenu(QStringLiteral("Правка"));
    edit->addActions({EditA, DeleteA, NewPageA});
    edit->addSeparator();
    edit->addActions({NextPageA, PriorPageA});
    QMenu* insert = MenuBar->addMenu(QStringLiteral("Вставка"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->addActions({OpenA, SaveA, SaveAsA});
    ToolBar1->addSeparator();
    ToolBar1->addAction(PreviewA);
    Palette = new QToolBar(this);
    Palette->setObjectName(QStringLiteral("Palette"));
    Palette->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(ToolBar1);
    layout->addWidget(Palette);

    // Visible objects: placed by the next click on a band.
    const QList<QPair<TRepViewKind, QString>> kinds = {{TRepViewKind::Memo, QStringLiteral("Текст")},
                                                       {TRepViewKind::Line, QStringLiteral("Линия")},
                                                       {TRepViewKind::Rect, QStringLiteral("Прямоугольник")},
                                                       {TRepViewKind::Picture, QStringLiteral("Рисунок")},
                                                       {TRepViewKind::CheckBox, QStringLiteral("Флажок")}};
    // Each visible kind gets one action, shared by the palette and the Insert menu; its object
    // name is built from the kind's base name, e.g. "InsertMemoA".
    for (const auto& [kind, text] : kinds) {
        auto* a = new QAction(paletteIcon(initialsOf(TRepDesignCanvas::ViewBaseName(kind))), text, this);
        a->setObjectName(QStringLiteral("Insert") + TRepDesignCanvas::ViewBaseName(kind) + QStringLiteral("A"));
        a->setToolTip(QStringLiteral("Вставить: ") + text + QStringLiteral(" (щелкните на бэнде)"));
        // A plain copy of the kind for the lambda to capture.
        const TRepViewKind k = kind;
        connect(a, &QAction::triggered, this, [this, k] {
            // Objects go on bands, so from the dialog page the first page tab is chosen; its
            // currentChanged handler moves the canvas there before the tool is set.
            if (Canvas->PageIndex() == TRepDesignCanvas::kDialogPage)
                PageTabs->setCurrentIndex(0);
            Canvas->SetInsertTool(k);
            showStatus(QStringLiteral("Щелкните на бэнде, куда поместить объект"));
        });
        InsertViewActions << a;
        Palette->addAction(a);
        insert->addAction(a);
    }
    // Bands: appended below the page's last band.
    auto* bandButton = new QToolButton(Palette);
    bandButton->setText(QStringLiteral("Бэнд"));
    bandButton->setIcon(paletteIcon(QStringLiteral("B")));
    bandButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bands = new QMenu(bandButton);
    // Walks the band types by their integer values from ReportTitle to GroupFooter inclusive, so
    // it relies on those enumerators being consecutive.
    for (int t = int(TRepBandType::ReportTitle); t <= int(TRepBandType::GroupFooter); ++t) {
        const TRepBandType type = TRepBandType(t);
        auto* a = bands->addAction(BandTypeCaption(type));
        a->setObjectName(QStringLiteral("Insert") + TRepDesignCanvas::BandBaseName(type) + QStringLiteral("A"));
        connect(a, &QAction::triggered, this, [this, type] {
            if (Canvas->PageIndex() == TRepDesignCanvas::kDialogPage)
                PageTabs->setCurrentIndex(0);
            Canvas->InsertBand(type);
        });
        InsertBandActions << a;
    }
    bandButton->setMenu(bands);
    Palette->addWidget(bandButton);
    // The same band menu serves both the palette button and the Insert menu.
    insert->addMenu(bands)->setText(QStringLiteral("Бэнд"));
    Palette->addSeparator();
    // The registered non-visual classes.
    for (const TRepNonVisualClass& cls : NonVisualClasses()) {
        auto* a = new QAction(paletteIcon(initialsOf(cls.BaseName)), cls.BaseName, this);
        a->setObjectName(QStringLiteral("Insert") + cls.ClassName + QStringLiteral("A"));
        a->setToolTip(HintText(cls.Hint));
        const QString className = cls.ClassName;
        connect(a, &QAction::triggered, this, [this, className] { InsertObject(className); });
        InsertObjectActions << a;
        Palette->addAction(a);
        insert->addAction(a);
    }

    // Dictionary | design and XML views | inspector.
    auto* splitter = new QSplitter(this);
    Dictionary = new TRepDictionary(report_, splitter);
    Views = new QTabWidget(splitter);
    Views->setObjectName(QStringLiteral("Views"));
    auto* design = new QWidget;
    auto* designLayout = new QVBoxLayout(design);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->setSpacing(0);
    PageTabs = new QTabBar;
    PageTabs->setObjectName(QStringLiteral("PageTabs"));
    PageTabs->setShape(QTabBar::RoundedSouth);
    PageTabs->setExpanding(false);
    Canvas = new TRepDesignCanvas(report_);
    CanvasScroll = new QScrollArea;
    CanvasScroll->setWidget(Canvas);
    // The canvas keeps its own size and the scroll area scrolls it, rather than shrinking it to
    // fit.
    CanvasScroll->setWidgetResizable(false);
    designLayout->addWidget(CanvasScroll, 1);
    designLayout->addWidget(PageTabs);
    Views->addTab(design, QStringLiteral("Дизайн"));
    XmlEditor = new QsciScintilla;
    XmlEditor->setObjectName(QStringLiteral("XmlEditor"));
    XmlEditor->setUtf8(true);
    XmlEditor->setLexer(new QsciLexerXML(XmlEditor));
    XmlEditor->setMarginLineNumbers(0, true);
    XmlEditor->setMarginWidth(0, QStringLiteral("00000"));
    Views->addTab(XmlEditor, QStringLiteral("XML"));
    Inspector = new TRepPropGrid(splitter);
    splitter->addWidget(Dictionary);
    splitter->addWidget(Views);
    splitter->addWidget(Inspector);
    // Index 1 is the views tab widget, which takes any width the dictionary and the inspector do
    // not.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 640, 260});
    layout->addWidget(splitter, 1);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(Status);

    connect(Canvas, &TRepDesignCanvas::SelectionChanged, this, [this] { refreshInspector(); });
    connect(Canvas, &TRepDesignCanvas::Changed, this, [this] { changed(); });
    connect(Canvas, &TRepDesignCanvas::EditRequested, this, [this] { EditSelection(); });
    connect(Canvas, &TRepDesignCanvas::StatusMessage, this, [this](const QString& t) { showStatus(t); });
    // The inspector is rebuilt only after the grid's signal returns, not from inside it.
    connect(Inspector, &TRepPropGrid::PropertyChanged, this, [this] {
        changed();
        QTimer::singleShot(0, this, [this] { refreshInspector(); });
    });
    connect(Inspector, &TRepPropGrid::Error, this, [this](const QString& t) { error(t); });
    connect(Dictionary, &TRepDictionary::InsertRequested, this,
            [this](const QString& t) { insertIntoSelectedMemo(t); });
    // Removing every tab can report -1, which is ignored. Indices past the last page are the
    // dialog tab: with two pages, tabs 0 and 1 are pages and tab 2 is the dialog page.
    connect(PageTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        Canvas->SetPageIndex(index < int(report_.Pages.size()) ? index : TRepDesignCanvas::kDialogPage);
        refreshInspector();
    });
    // ShowXml raises settingXml_ while filling the editor, so only typing by the user marks the
    // text as unapplied.
    connect(XmlEditor, &QsciScintilla::textChanged, this, [this] {
        if (!settingXml_)
            xmlDirty_ = true;
    });
    // Index 0 is the design view and 1 the XML view.
    connect(Views, &QTabWidget::currentChanged, this, [this](int index) {
        // The page keys belong to the design view; in the XML view they
        // are the editor's and the view tabs'.
        NextPageA->setEnabled(index == 0);
        PriorPageA->setEnabled(index == 0);
        // Entering the XML view regenerates the text from the report, unless unapplied text is
        // already there.
        if (index == 1) {
            // Text that did not read stays for the user to mend.
            if (!xmlDirty_)
                ShowXml();
        } else if (xmlDirty_ && !ApplyXml()) {
            // Leaving with text that fails to read returns to the XML view, after the current tab
            // change has finished.
            QTimer::singleShot(0, this, [this] { Views->setCurrentIndex(1); });
        }
    });

    // The tabs are built, then the inspector and the caption are set from the report as given.
    rebuildPages();
    refreshInspector();
    updateCaption();
    resize(1180, 760);
}

// Restores the report's previous modified handler and removes the object editors only if this
// designer installed them.
TRepDesignerFm::~TRepDesignerFm() {
    report_.OnModified = previousOnModified_;
    if (editorsInstalled_)
        SetRepObjectEditors(nullptr);
}

void TRepDesignerFm::SetModified(bool modified) {
    modified_ = modified;
    updateCaption();
}

// The caption shows the title, or the file name when the title is empty, with " *" while modified.
void TRepDesignerFm::updateCaption() {
    const QString name = report_.Title.isEmpty() ? report_.FileName : report_.Title;
    setWindowTitle(QStringLiteral("Дизайнер отчетов - ") + name + (modified_ ? QStringLiteral(" *") : QString()));
}

void TRepDesignerFm::showStatus(const QString& text) { Status->setText(text); }

void TRepDesignerFm::error(const QString& text) { CurrentRepDesignerUi().ShowError(this, text); }

// Several changes within one pass of the event loop cause one dictionary refresh, because the
// pending flag stays set until the deferred call runs.
void TRepDesignerFm::changed() {
    SetModified(true);
    Canvas->update();
    // Later: the change may come from a dictionary item's own signal.
    if (!dictionaryRefreshPending_) {
        dictionaryRefreshPending_ = true;
        QTimer::singleShot(0, this, [this] {
            dictionaryRefreshPending_ = false;
            Dictionary->Refresh();
        });
    }
}

// Tab signals are blocked while tabs are removed and added, so the canvas is not moved to
// intermediate indices; the canvas page is set explicitly below. There is one tab per page plus a
// final dialog tab, and unnamed pages get a generic caption.
void TRepDesignerFm::rebuildPages() {
    const QSignalBlocker block(PageTabs);
    while (PageTabs->count() > 0)
        PageTabs->removeTab(0);
    for (const auto& p : report_.Pages)
        PageTabs->addTab(p->Name.isEmpty() ? QStringLiteral("Страница") : p->Name);
    PageTabs->addTab(QStringLiteral("Диалог"));
    PageTabs->setCurrentIndex(0);
    // A tab bar not shown yet keeps its new height to itself: the layout
    // would go on giving it the height it had without tabs, none.
    PageTabs->updateGeometry();
    // With no pages, the only tab is the dialog tab, so the canvas shows the dialog page.
    Canvas->SetPageIndex(report_.Pages.empty() ? TRepDesignCanvas::kDialogPage : 0);
    Dictionary->Refresh();
}

// Builds the property list for the shown page and the selection, wrapping every property that has
// an editor in runEditor so the modified flag follows a before-and-after comparison.
void TRepDesignerFm::refreshInspector() {
    TRepDesignPropHooks hooks;
    hooks.EditMemoText = [this](TRepMemoView& m) { editMemo(m); };
    hooks.ChooseImage = [this](TRepPictureView& p) { chooseImage(p); };
    QList<TRepDesignProp> props = RepDesignProps(report_, Canvas->CurrentPage(), Canvas->Selection(), hooks);
    for (TRepDesignProp& p : props)
        if (p.Edit)
            p.Edit = [this, edit = p.Edit] { runEditor(edit); };
    Inspector->SetProps(props);
}

// A null array means the report could not be serialized; runEditor then treats the edit as a
// change.
QByteArray TRepDesignerFm::documentNow() const {
    try {
        return report_.SaveToXml();
    } catch (const std::exception&) {
        return QByteArray();
    }
}

// Snapshots the document, runs the editor with editing_ raised so OnModified does not set the flag
// itself, then compares. If the editor throws, the judgement still runs and the exception is
// rethrown to the caller.
void TRepDesignerFm::runEditor(const std::function<void()>& edit) {
    const QByteArray before = documentNow();
    ++editing_;
    auto judge = [this, &before] {
        --editing_;
        const QByteArray after = documentNow();
        // If either snapshot failed, the comparison cannot be trusted, so the edit counts as a
        // change.
        if (before.isNull() || after.isNull() || after != before)
            changed();
        refreshInspector();
        Canvas->update();
    };
    try {
        edit();
    } catch (...) {
        judge();
        throw;
    }
    judge();
}

// Steps through the tabs with wrap-around, the dialog tab included: with 3 tabs, index 0 and step
// -1 give (-1 % 3 + 3) % 3 = 2.
void TRepDesignerFm::StepPage(int step) {
    const int count = PageTabs->count();
    if (count > 0)
        PageTabs->setCurrentIndex(((PageTabs->currentIndex() + step) % count + count) % count);
}

// Named after the page count: with two pages the new one is "Page3". rebuildPages selects the
// first tab, so the new page's tab is selected afterwards.
void TRepDesignerFm::NewPage() {
    auto page = std::make_unique<TRepPage>();
    page->Name = QStringLiteral("Page") + QString::number(report_.Pages.size() + 1);
    report_.Pages.push_back(std::move(page));
    rebuildPages();
    PageTabs->setCurrentIndex(int(report_.Pages.size()) - 1);
    changed();
}

// Returns null for an unknown class. New objects are laid out in rows of six, 96 units apart
// across and 72 down: with 7 objects already present, the new one sits at Left 112, Top 88.
TRepNonVisualObject* TRepDesignerFm::InsertObject(const QString& className) {
    const TRepNonVisualClass* cls = FindNonVisualClass(className);
    if (!cls)
        return nullptr;
    std::unique_ptr<TRepNonVisualObject> object = CreateNonVisualObject(cls->ClassName);
    const int n = int(report_.DialogObjects().size());
    object->Name = report_.NewObjectName(cls->BaseName);
    object->Left = 16 + (n % 6) * 96;
    object->Top = 16 + (n / 6) * 72;
    TRepNonVisualObject* added = report_.AddDialogObject(std::move(object));
    // The last tab is the dialog page, where the new object is shown; the canvas relayouts before
    // selecting it.
    PageTabs->setCurrentIndex(PageTabs->count() - 1);
    TRepDesignSelection s;
    s.Kind = TRepDesignSelection::TKind::DialogObject;
    s.Object = added;
    Canvas->Relayout();
    Canvas->Select(s);
    changed();
    return added;
}

// Only memos, pictures and dialog objects have an editor; any other selection does nothing. The
// lambdas capture the local copy by reference, which is valid because runEditor completes here. An
// editor's exception is shown as an error.
void TRepDesignerFm::EditSelection() {
    const TRepDesignSelection s = Canvas->Selection();
    std::function<void()> edit;
    switch (s.Kind) {
    case TRepDesignSelection::TKind::View:
        if (s.View->Kind() == TRepViewKind::Memo)
            edit = [this, &s] { editMemo(static_cast<TRepMemoView&>(*s.View)); };
        else if (s.View->Kind() == TRepViewKind::Picture)
            edit = [this, &s] { chooseImage(static_cast<TRepPictureView&>(*s.View)); };
        break;
    case TRepDesignSelection::TKind::DialogObject:
        edit = [&s] { s.Object->DesignerEdit(); };
        break;
    default:
        break;
    }
    if (!edit)
        return;
    try {
        runEditor(edit);
    } catch (const std::exception& e) {
        error(ErrorText(e));
    }
}

// The memo text is replaced only when the editor is accepted.
void TRepDesignerFm::editMemo(TRepMemoView& memo) {
    TRepMemoEditorFm editor(report_, memo.Text, this);
    if (editor.exec() == QDialog::Accepted)
        memo.Text = editor.Text->toPlainText();
}

// A cancelled choice changes nothing. The file's raw bytes are stored only if Qt can decode them
// as an image; otherwise an error is shown and the picture keeps its data.
void TRepDesignerFm::chooseImage(TRepPictureView& picture) {
    QString file;
    if (!CurrentRepDesignerUi().ChooseImageFile(this, file))
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("Не удалось прочитать файл %1: %2").arg(file, base::SystemReason(f.errorString())));
        return;
    }
    const QByteArray data = f.readAll();
    if (QImage::fromData(data).isNull()) {
        error(QStringLiteral("Файл %1 не является рисунком PNG или JPEG").arg(file));
        return;
    }
    picture.ImageData = data;
}

// Appends the text at the end of the selected memo's text. With any other selection, only a status
// message is shown.
void TRepDesignerFm::insertIntoSelectedMemo(const QString& text) {
    const TRepDesignSelection s = Canvas->Selection();
    if (s.Kind != TRepDesignSelection::TKind::View || s.View->Kind() != TRepViewKind::Memo) {
        showStatus(QStringLiteral("Выберите текстовый объект, чтобы вставить ") + text);
        return;
    }
    static_cast<TRepMemoView&>(*s.View).Text += text;
    changed();
    refreshInspector();
}

// ---------------------------------------------------------------------------
// The XML view

void TRepDesignerFm::ShowXml() {
    // If serializing fails, the error is shown and the editor gets the empty text.
    QByteArray xml;
    try {
        xml = report_.SaveToXml();
    } catch (const std::exception& e) {
        error(ErrorText(e));
    }
    settingXml_ = true;
    XmlEditor->setText(QString::fromUtf8(xml));
    settingXml_ = false;
    xmlDirty_ = false;
}

// Nothing to apply counts as success. On failure the error is shown, the text and the unapplied
// flag stay, and the caller keeps the user in the XML view.
bool TRepDesignerFm::ApplyXml() {
    if (!xmlDirty_)
        return true;
    // The file name is taken before the load and put back after it, so reading the text does not
    // change which file the template belongs to.
    const QString fileName = report_.FileName;
    try {
        report_.LoadFromXml(XmlEditor->text().toUtf8());
    } catch (const std::exception& e) {
        error(QStringLiteral("Документ XML не прочитан: ") + ErrorText(e));
        return false;
    }
    report_.FileName = fileName;
    templateReplaced();
    changed();
    return true;
}

// Clears the unapplied-XML flag and the selection, then rebuilds the tabs and the inspector from
// the report as it is now.
void TRepDesignerFm::templateReplaced() {
    xmlDirty_ = false;
    Canvas->SelectNone();
    rebuildPages();
    refreshInspector();
}

// ---------------------------------------------------------------------------
// Files

bool TRepDesignerFm::Save() { return runSave(false); }

// The result is dropped; Save returns it for confirmClose.
void TRepDesignerFm::SaveAs() { runSave(true); }

// Pending XML is applied first; unreadable text or no save callback means nothing is saved. The
// callback may change the name and reports success through saved; the name is stored even when
// saving did not succeed, but the modified flag clears only on success. An open XML view is
// regenerated.
bool TRepDesignerFm::runSave(bool saveAs) {
    if (!ApplyXml() || !onSave_)
        return false;
    QString name = report_.FileName;
    bool saved = false;
    onSave_(name, saveAs, saved);
    report_.FileName = name;
    if (saved)
        SetModified(false);
    updateCaption();
    if (Views->currentIndex() == 1)
        ShowXml();
    return saved;
}

// A cancelled choice opens nothing.
void TRepDesignerFm::Open() {
    QString file;
    if (CurrentRepDesignerUi().ChooseOpenFile(this, kOpenFilters, file))
        OpenFile(file);
}

// On failure the error is shown and false is returned.
bool TRepDesignerFm::OpenFile(const QString& fileName) {
    try {
        report_.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        error(ErrorText(e));
        return false;
    }
    // The template now comes from a file: saving asks whether the file is
    // to become the stored template.
    report_.FileName = fileName;
    templateReplaced();
    // Marked modified because the loaded template differs from the stored one until it is saved.
    SetModified(true);
    if (Views->currentIndex() == 1)
        ShowXml();
    return true;
}

// Pending XML must read first, or there is no preview. The prepared report is handed to a shared
// pointer, which owns it from then on; a preparation error is shown and null returned.
std::shared_ptr<TRepPreparedReport> TRepDesignerFm::PreparePreview() {
    if (!ApplyXml())
        return nullptr;
    try {
        return std::shared_ptr<TRepPreparedReport>(report_.Prepare());
    } catch (const std::exception& e) {
        error(ErrorText(e));
        return nullptr;
    }
}

// Shows the prepared pages in a modal preview window.
void TRepDesignerFm::Preview() {
    std::shared_ptr<TRepPreparedReport> pages = PreparePreview();
    if (!pages)
        return;
    TRepDesignPreviewFm preview(std::move(pages), this);
    preview.exec();
}

// ---------------------------------------------------------------------------
// Closing

bool TRepDesignerFm::confirmClose() {
    // Closing needs no question when nothing is modified and no XML is unapplied. Yes closes only
    // if the save succeeds, No closes without saving, and Cancel keeps the window open.
    if (!modified_ && !xmlDirty_)
        return true;
    const QString name = report_.Title.isEmpty() ? report_.FileName : report_.Title;
    switch (CurrentRepDesignerUi().AskSaveChanges(
        this, QStringLiteral("Отчет \"") + name + QStringLiteral("\" изменен. Сохранить изменения?"))) {
    case TRepDesignerUi::TAnswer::Yes: return Save();
    case TRepDesignerUi::TAnswer::No: return true;
    case TRepDesignerUi::TAnswer::Cancel: break;
    }
    return false;
}

void TRepDesignerFm::closeEvent(QCloseEvent* event) {
    // Once closing is set, a later close event passes without asking again.
    if (closing_ || confirmClose()) {
        closing_ = true;
        event->accept();
        // exec() is ended by rejecting the dialog, after the close event has been accepted.
        QDialog::reject(); // ends the modal loop
    } else {
        event->ignore();
    }
}

// Escape calls reject(), which is routed through close() so the save question is asked.
void TRepDesignerFm::reject() { close(); }

// Edits the given report in place, in a modal designer that lives only for this call.
void RepDesign(TRepReport& report, const TRepDesignerSave& onSave) {
    TRepDesignerFm designer(report, onSave);
    designer.exec();
}

} // namespace tamsel::report
