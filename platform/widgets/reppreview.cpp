/*
 * Shows a prepared report as pages in a scroll area, and keeps the dialogs it needs behind a
 * replaceable TRepPreviewUi. relayout turns the zoom mode into a zoom and lays out page rectangles
 * in content coordinates. Painting, hit testing and paging move those rectangles by the scroll bar
 * values. Find keeps the last found object and its page, so FindNext goes on after it. Clicks and
 * mouse moves go to the report's handlers. Printing, saving and loading call the report library,
 * and their exceptions are shown through the current UI.
 */
#include "platform/widgets/reppreview.h"

#include "platform/report/repcommon.h"
#include "platform/report/repexport.h"
#include "platform/report/reprender.h"
#include "platform/report/repprintfile.h"
#include "platform/widgets/dialogtexts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace tamsel::report {

namespace {

// Pixels between pages and around the laid-out content.
constexpr int kGap = 10;

// A single slot shared by CurrentRepPreviewUi and SetRepPreviewUi; it is null until something is
// installed.
TRepPreviewUi*& installedUi() {
    static TRepPreviewUi* ui = nullptr;
    return ui;
}

// Shared by the save and open dialogs for the life of the process: RunFileDialog sets it to the
// chosen file's folder, so the next dialog opens there.
QString lastFolder;

} // namespace

// ---------------------------------------------------------------------------
// Dialogs

bool TRepQtPreviewUi::AskFindText(QWidget* parent, QString& text, bool& caseSensitive) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Поиск"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("&Текст:"), &dialog);
    layout->addWidget(label);
    auto* edit = new QLineEdit(text, &dialog);
    edit->setObjectName(QStringLiteral("FindEdit"));
    label->setBuddy(edit); // "&" marks the mnemonic, and Alt+Т reaches the edit
    layout->addWidget(edit);
    auto* matchCase = new QCheckBox(QStringLiteral("&С учетом регистра"), &dialog);
    matchCase->setChecked(caseSensitive);
    layout->addWidget(matchCase);
    layout->addWidget(widgets::OkCancelButtons(&dialog));
    // An empty text counts as a cancel, and text and caseSensitive keep the values passed in.
    if (dialog.exec() != QDialog::Accepted || edit->text().isEmpty())
        return false;
    text = edit->text();
    caseSensitive = matchCase->isChecked();
    return true;
}

bool TRepQtPreviewUi::ChooseSaveFile(QWidget* parent, const QStringList& filters, QString& fileName, int& filter) {
    QString chosen;
    // The dialog starts with no file name; filter goes in as the starting filter and comes back as
    // the chosen one.
    if (!widgets::RunFileDialog(parent, QStringLiteral("Сохранить в файл"), true, filters, lastFolder, chosen, filter))
        return false;
    fileName = chosen;
    return true;
}

bool TRepQtPreviewUi::ChooseOpenFile(QWidget* parent, const QStringList& filters, QString& fileName) {
    QString chosen;
    // Opening always starts at the first filter, and the filter chosen is not handed back.
    int filter = 0;
    if (!widgets::RunFileDialog(parent, QStringLiteral("Открыть из файла"), false, filters, lastFolder, chosen, filter))
        return false;
    fileName = chosen;
    return true;
}

bool TRepQtPreviewUi::RunPrintDialog(QWidget* parent, QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, parent);
    // The upper bound is at least 1, so a report with no pages still gives a valid range.
    dialog.setMinMax(1, std::max(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

void TRepQtPreviewUi::ShowError(QWidget* parent, const QString& text) { QMessageBox::critical(parent, QString(), text); }
void TRepQtPreviewUi::ShowInfo(QWidget* parent, const QString& text) { QMessageBox::information(parent, QString(), text); }

// The Qt dialogs serve whenever nothing is installed, and installing nullptr returns to them.
TRepPreviewUi& CurrentRepPreviewUi() {
    static TRepQtPreviewUi qt;
    return installedUi() ? *installedUi() : qt;
}

// Returns the UI installed before, so that a caller can put it back.
TRepPreviewUi* SetRepPreviewUi(TRepPreviewUi* ui) {
    TRepPreviewUi* previous = installedUi();
    installedUi() = ui;
    return previous;
}

// ---------------------------------------------------------------------------
// The control

TRepPreview::TRepPreview(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

TRepPreview::~TRepPreview() = default;

void TRepPreview::SetReport(std::shared_ptr<TRepPreparedReport> report) {
    report_ = std::move(report);
    // The found, pressed and page pointers point into the old report, so they are dropped before
    // the layout and scroll start over at the top.
    found_ = nullptr;
    foundPage_ = -1;
    pressed_ = nullptr;
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

int TRepPreview::PageCount() const { return report_ ? report_->PageCount() : 0; }

// Pixels per report unit: the zoom as a fraction times the screen's dots per unit, so zoom 200
// doubles every page.
double TRepPreview::scale() const { return zoom_ / 100.0 * logicalDpiX() / kUnitsPerInch; }

QSizeF TRepPreview::largestPage() const {
    // With no report or no pages, the fitting modes fit a 210 by 297 mm page; otherwise they fit
    // the widest and the tallest of the pages.
    QSizeF s(MmToUnits(210), MmToUnits(297));
    if (report_ && !report_->Pages.empty()) {
        s = QSizeF(0, 0);
        for (const auto& p : report_->Pages)
            s = s.expandedTo(QSizeF(p->Width, p->Height));
    }
    return s;
}

void TRepPreview::SetZoom(double percent) {
    // A set percent switches the mode to Percent, so later resizes keep this zoom instead of
    // fitting again.
    mode_ = TZoomMode::Percent;
    zoom_ = std::clamp(percent, 5.0, 1000.0);
    relayout();
}

void TRepPreview::SetZoomMode(TZoomMode mode) {
    mode_ = mode;
    relayout();
}

void TRepPreview::relayout() {
    // The current page is read before the rectangles are rebuilt, because it depends on the old
    // layout and scroll position.
    const int oldPage = CurrentPage();
    const QSizeF page = largestPage();
    const double perUnit = logicalDpiX() / kUnitsPerInch;
    const QSize vp = viewport()->size();
    switch (mode_) {
    case TZoomMode::WholePage:
        // The smaller of the two ratios fits the page both ways with a gap on each side: a 820 px
        // viewport and a page 800 px wide at 100% give a width ratio of (820-20)/800, which is
        // 100%.
        zoom_ = 100 * std::min((vp.height() - 2.0 * kGap) / (page.height() * perUnit),
                               (vp.width() - 2.0 * kGap) / (page.width() * perUnit));
        break;
    case TZoomMode::TwoPages:
        // Two pages side by side need room for two page widths and three gaps.
        zoom_ = 100 * std::min((vp.height() - 2.0 * kGap) / (page.height() * perUnit),
                               (vp.width() - 3.0 * kGap) / (2 * page.width() * perUnit));
        break;
    case TZoomMode::PageWidth:
        zoom_ = 100 * (vp.width() - 2.0 * kGap) / (page.width() * perUnit);
        break;
    case TZoomMode::Percent:
        break;
    }
    // Fitted zooms are clamped too, so a viewport smaller than the gaps cannot give a zero or
    // negative zoom.
    zoom_ = std::clamp(zoom_, 5.0, 1000.0);

    pageRects_.clear();
    const double s = scale();
    const int perRow = mode_ == TZoomMode::TwoPages ? 2 : 1;
    int y = kGap;
    int width = 0;
    // Rows of one or two pages run downward, and each row is as tall as its tallest page.
    for (int first = 0; first < PageCount(); first += perRow) {
        int rowWidth = 0, rowHeight = 0;
        QList<QSize> sizes;
        for (int i = first; i < std::min(PageCount(), first + perRow); ++i) {
            const TRepPreparedPage& p = *report_->Pages[size_t(i)];
            const QSize size(int(std::lround(p.Width * s)), int(std::lround(p.Height * s)));
            sizes << size;
            rowWidth += size.width() + (rowWidth ? kGap : 0);
            rowHeight = std::max(rowHeight, size.height());
        }
        // A row is centred, but it starts no nearer than kGap to the left edge; a row wider than
        // the viewport is reached with the horizontal scroll bar.
        int x = std::max(kGap, (vp.width() - rowWidth) / 2);
        for (const QSize& size : sizes) {
            pageRects_ << QRect(QPoint(x, y), size);
            x += size.width() + kGap;
        }
        width = std::max(width, rowWidth + 2 * kGap);
        y += rowHeight + kGap;
    }
    contentSize_ = QSize(width, y);
    horizontalScrollBar()->setRange(0, std::max(0, contentSize_.width() - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, std::max(0, contentSize_.height() - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(20);
    // Going back to the old page keeps the reader on the same page across zoom and resize; oldPage
    // is 0 only when there were no pages.
    if (oldPage > 0)
        GotoPage(oldPage);
    viewport()->update();
}

QRect TRepPreview::PageRect(int page) const {
    if (page < 0 || page >= pageRects_.size())
        return QRect();
    // pageRects_ holds content coordinates, and subtracting the scroll values gives viewport
    // coordinates; an index out of range gives an empty rectangle.
    return pageRects_.at(page).translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

int TRepPreview::CurrentPage() const {
    if (pageRects_.isEmpty())
        return 0;
    // The current page (1-based) is the first whose bottom plus gap reaches a third of the way
    // down the viewport; past all pages it is the last.
    const int top = verticalScrollBar()->value() + viewport()->height() / 3;
    for (int i = 0; i < pageRects_.size(); ++i)
        if (pageRects_.at(i).bottom() + kGap >= top)
            return i + 1;
    return int(pageRects_.size());
}

void TRepPreview::GotoPage(int page) {
    if (pageRects_.isEmpty())
        return;
    page = std::clamp(page, 1, int(pageRects_.size()));
    // The page's top is scrolled to a gap below the viewport's top; setValue clamps to the range,
    // so the last pages may stop lower.
    verticalScrollBar()->setValue(pageRects_.at(page - 1).top() - kGap);
    viewport()->update();
}

void TRepPreview::Repaint() { viewport()->update(); }

void TRepPreview::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    if (!report_)
        return;
    const double s = scale();
    for (int i = 0; i < pageRects_.size(); ++i) {
        const QRect r = PageRect(i);
        // Pages entirely outside the viewport are not drawn.
        if (!r.intersects(viewport()->rect()))
            continue;
        p.fillRect(r.translated(3, 3), QColor(64, 64, 64));
        p.save();
        // The clip keeps a page's drawing inside its rectangle, and save/restore keeps that clip
        // off the next page.
        p.setClipRect(r);
        TRepRenderer::DrawPage(p, *report_->Pages[size_t(i)], s, r.topLeft());
        if (found_ && foundPage_ == i) {
            const QRectF f = found_->Rect();
            p.setPen(QPen(QColor(255, 0, 0), 2));
            p.setBrush(QColor(255, 255, 0, 60));
            // The found object's rectangle is in report units, so it is scaled and moved to the
            // page's corner.
            p.drawRect(QRectF(r.left() + f.left() * s, r.top() + f.top() * s, f.width() * s, f.height() * s));
        }
        p.restore();
    }
}

void TRepPreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TRepPreview::scrollContentsBy(int, int) {
    // The whole viewport is repainted on every scroll; PageChanged is emitted only when the
    // current page differs from the one last reported.
    viewport()->update();
    const int page = CurrentPage();
    if (page != lastPage_) {
        lastPage_ = page;
        emit PageChanged(page);
    }
}

TRepView* TRepPreview::ObjectAt(const QPoint& point, int* page) const {
    if (!report_)
        return nullptr;
    const double s = scale();
    for (int i = 0; i < pageRects_.size(); ++i) {
        const QRect r = PageRect(i);
        if (!r.contains(point))
            continue;
        if (page)
            *page = i;
        // The point is turned into report units relative to the page, and the page picks the
        // object there.
        return report_->Pages[size_t(i)]->ObjectAt(QPointF((point.x() - r.left()) / s, (point.y() - r.top()) / s));
    }
    return nullptr;
}

void TRepPreview::mouseMoveEvent(QMouseEvent* event) {
    Qt::CursorShape cursor = Qt::ArrowCursor;
    int page = -1;
    TRepView* view = ObjectAt(event->position().toPoint(), &page);
    if (view && report_ && report_->OnMouseOverObject) {
        try {
            // The handler may change the cursor; the cursor stays an arrow when there is no object
            // or handler. An exception is shown instead of leaving the event handler.
            report_->OnMouseOverObject(*report_, page, *view, cursor);
        } catch (const std::exception& e) {
            CurrentRepPreviewUi().ShowError(this, ErrorText(e));
        }
    }
    viewport()->setCursor(cursor);
}

void TRepPreview::mousePressEvent(QMouseEvent* event) {
    setFocus();
    // Only a left press is remembered; a release over the same object makes it a click.
    pressed_ = event->button() == Qt::LeftButton ? ObjectAt(event->position().toPoint()) : nullptr;
}

void TRepPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    int page = -1;
    TRepView* view = ObjectAt(event->position().toPoint(), &page);
    const bool same = view && view == pressed_;
    pressed_ = nullptr;
    if (!same || !report_ || !report_->OnObjectClick)
        return;
    // The handler may open windows, run scripts, even close this control:
    // the report stays alive through this copy, and nothing touches the
    // control afterwards.
    const std::shared_ptr<TRepPreparedReport> keep = report_;
    try {
        keep->OnObjectClick(*keep, page, *view);
    } catch (const std::exception& e) {
        // The message has no parent, because the handler may have destroyed this control.
        CurrentRepPreviewUi().ShowError(nullptr, ErrorText(e));
    } catch (...) {
        CurrentRepPreviewUi().ShowError(nullptr, QStringLiteral("неизвестная ошибка"));
    }
}

void TRepPreview::keyPressEvent(QKeyEvent* event) {
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_PageDown: v->setValue(v->value() + v->pageStep()); break;
    case Qt::Key_PageUp: v->setValue(v->value() - v->pageStep()); break;
    case Qt::Key_Home: First(); break;
    case Qt::Key_End: Last(); break;
    case Qt::Key_F3: FindNext(); break;
    // Keys not listed go on to the scroll area's own handling.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

// ---------------------------------------------------------------------------
// Find, print, save, load

bool TRepPreview::FindText(const QString& text, bool caseSensitive) {
    findText_ = text;
    findCase_ = caseSensitive;
    found_ = nullptr;
    // The search begins at the current page: with page 3 current, foundPage_ becomes 1 and
    // FindNext starts at index 2; with page 1 current it becomes -1, and FindNext starts at index
    // 0.
    foundPage_ = std::max(0, CurrentPage() - 1) - 1;
    // Start at the current page's first object.
    return FindNext();
}

bool TRepPreview::FindNext() {
    if (!report_ || findText_.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = findCase_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int page = std::max(0, foundPage_);
    // After a match, the objects on its page are passed over up to and including it, and the
    // search goes on from the next one.
    bool passed = found_ == nullptr; // objects after the one found last
    if (!found_ && foundPage_ >= 0)
        page = foundPage_ + 1;
    for (; page < PageCount(); ++page) {
        for (const auto& v : report_->Pages[size_t(page)]->Objects) {
            if (!passed) {
                passed = v.get() == found_;
                continue;
            }
            // Only visible memo objects are searched, for text contained anywhere in them.
            if (v->Visible && v->Kind() == TRepViewKind::Memo &&
                static_cast<const TRepMemoView&>(*v).Text.contains(findText_, cs)) {
                found_ = v.get();
                foundPage_ = page;
                // Bring the object into view.
                const QRect r = pageRects_.value(page);
                const int y = r.top() + int(v->Top * scale());
                // Scrolling happens only when the object's top is above the view or within 40 px
                // of its bottom; the object is then put a third of the way down.
                if (y < verticalScrollBar()->value() || y > verticalScrollBar()->value() + viewport()->height() - 40)
                    verticalScrollBar()->setValue(y - viewport()->height() / 3);
                viewport()->update();
                return true;
            }
        }
        // Every object on the pages after the first one searched counts.
        passed = true;
    }
    // With no match, found_ and foundPage_ keep their values, so the last match stays marked.
    viewport()->update();
    return false;
}

void TRepPreview::Find() {
    QString text = findText_;
    bool cs = findCase_;
    if (!CurrentRepPreviewUi().AskFindText(this, text, cs))
        return;
    if (!FindText(text, cs))
        CurrentRepPreviewUi().ShowInfo(this, QStringLiteral("Текст \"%1\" не найден.").arg(text));
}

void TRepPreview::Print() {
    if (!report_ || PageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The caller's hook may set the printer up before the dialog shows.
    if (OnPreparePrinter)
        OnPreparePrinter(printer);
    // The report's copy count is what the dialog starts with.
    printer.setCopyCount(std::max(1, report_->Copies));
    printer.setCollateCopies(true);
    if (!CurrentRepPreviewUi().RunPrintDialog(this, printer, PageCount()))
        return;
    QList<int> pages;
    if (printer.printRange() == QPrinter::PageRange)
        for (int i = printer.fromPage(); i <= printer.toPage() && i <= PageCount(); ++i)
            pages << i - 1;
    const int copies = printer.copyCount();
    const bool collate = printer.collateCopies();
    // The print routines make the copies and collation themselves, so the printer is told to print
    // one copy.
    printer.setCopyCount(1); // the copies are printed here
    try {
        // Printing into a file writes the file whole, or keeps the old one.
        if (!printer.outputFileName().isEmpty())
            RepPrintPagesToPdfFile(printer.outputFileName(), printer.docName(), printer.resolution(), *report_, copies,
                                   collate, pages);
        else
            RepPrintPages(printer, *report_, copies, collate, pages);
    } catch (const std::exception& e) {
        CurrentRepPreviewUi().ShowError(this, ErrorText(e));
    }
}

QStringList TRepPreview::SaveFilters() {
    // Index 0 is the prepared report format, and index i above 0 is export filter i-1;
    // SaveFilterOfExtension and SaveAs number the filters the same way.
    QStringList filters{QStringLiteral("Подготовленный отчет (*.frp)")};
    for (TRepExportFilter* f : RepExportFilters())
        filters << f->Description;
    return filters;
}

int TRepPreview::SaveFilterOfExtension(const QString& suffix, int preferred) {
    const QList<TRepExportFilter*> filters = RepExportFilters();
    auto extensionOf = [&](int i) {
        const QString e = i == 0 ? QStringLiteral("*.frp") : filters.at(i - 1)->Extension;
        // A pattern such as "*.pdf" gives "pdf".
        return e.startsWith(QLatin1String("*.")) ? e.mid(2) : e;
    };
    // The chosen filter wins when its extension matches, so when two filters share an extension
    // the user's choice stays; otherwise the first match counts, and -1 means no filter matches.
    if (preferred >= 0 && preferred <= filters.size() &&
        extensionOf(preferred).compare(suffix, Qt::CaseInsensitive) == 0)
        return preferred;
    for (int i = 0; i <= filters.size(); ++i)
        if (extensionOf(i).compare(suffix, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TRepPreview::SaveToFile() {
    if (!report_)
        return;
    QString file;
    int filter = 0;
    if (!CurrentRepPreviewUi().ChooseSaveFile(this, SaveFilters(), file, filter))
        return;
    // A typed extension says the format, whatever type the dialog shows.
    const QString suffix = QFileInfo(file).suffix();
    // A name without an extension keeps the dialog's filter, and SaveAs adds that filter's
    // extension.
    if (!suffix.isEmpty()) {
        const int named = SaveFilterOfExtension(suffix, filter);
        if (named < 0) {
            const QStringList known = SaveFilters();
            CurrentRepPreviewUi().ShowError(
                this, QStringLiteral("Файл \"%1\" не сохранен: расширение \".%2\" не соответствует ни одному "
                                     "формату. Укажите одно из расширений:\n%3")
                          .arg(QFileInfo(file).fileName(), suffix, known.join(QLatin1Char('\n'))));
            return;
        }
        filter = named;
    }
    SaveAs(file, filter);
}

bool TRepPreview::SaveAs(const QString& fileName, int filter) {
    if (!report_)
        return false;
    const QList<TRepExportFilter*> filters = RepExportFilters();
    if (filter < 0 || filter > filters.size())
        return false;
    QString name = fileName;
    const QString extension = filter == 0 ? QStringLiteral("*.frp") : filters.at(filter - 1)->Extension;
    // A name without an extension gets the format's, unless it stands for
    // something that is not a regular file (a device, a fifo): that is
    // written as typed.
    const QFileInfo typed(name);
    const bool special = typed.exists() && !typed.isFile();
    // "report" saved with "*.pdf" becomes "report.pdf", while "report.txt" keeps its own
    // extension.
    if (!special && typed.suffix().isEmpty() && extension.startsWith(QLatin1String("*.")))
        name += extension.mid(1);
    try {
        if (filter == 0) {
            report_->SaveToFile(name);
            return true;
        }
        // A false from RepExport is passed on as it is.
        return RepExport(*report_, *filters.at(filter - 1), name);
    } catch (const std::exception& e) {
        CurrentRepPreviewUi().ShowError(this, ErrorText(e));
        return false;
    }
}

bool TRepPreview::LoadFromFile(const QString& fileName) {
    std::shared_ptr<TRepPreparedReport> loaded;
    try {
        loaded = TRepPreparedReport::LoadFromFile(fileName);
    } catch (const std::exception& e) {
        CurrentRepPreviewUi().ShowError(this, ErrorText(e));
        // A failed load keeps the report shown now.
        return false;
    }
    if (report_) {
        // The click and mouse-over handlers of the report shown now carry over to the loaded one,
        // so clicks work as before.
        loaded->OnObjectClick = report_->OnObjectClick;
        loaded->OnMouseOverObject = report_->OnMouseOverObject;
    }
    SetReport(std::move(loaded));
    return true;
}

} // namespace tamsel::report
