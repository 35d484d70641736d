/*
 * Draws and edits one page of the report template, or the report's dialog objects when the page
 * index names no page. Everything is drawn at scale 1 and offset by kOrigin, so one model unit is
 * one pixel. A press records the selection (band, view or dialog object) and a drag kind. Each
 * mouse move then recomputes the geometry from the position at the press plus the total snapped
 * offset. Edits change the model in place, call Relayout to resize the widget and repaint, and
 * emit Changed. SelectionChanged is emitted when the selection or its geometry changes. Dialog
 * objects honour their Restrictions bits for moving and deleting.
 */
#include "platform/reportdesign/repdesigncanvas.h"

#include "platform/report/reprender.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tamsel::report {

namespace {

constexpr double kOrigin = 24;     // space around the page, pixels
constexpr double kHandle = 6;      // size of a resize handle
// Pressing within this distance above a band's bottom edge resizes the band instead of moving it.
constexpr double kEdge = 4;        // how near a band's bottom edge resizes it
// The smallest sheet shown for the dialog; PageRect grows it to hold the objects.
constexpr double kDialogWidth = 640, kDialogHeight = 400;

// Title and summary, page header and footer, and data bands each share a fill; every other band
// type gets the default one.
QColor bandColor(TRepBandType t) {
    switch (t) {
    case TRepBandType::ReportTitle:
    case TRepBandType::ReportSummary: return QColor(0xf3, 0xee, 0xfb);
    case TRepBandType::PageHeader:
    case TRepBandType::PageFooter: return QColor(0xee, 0xf4, 0xfb);
    case TRepBandType::MasterData:
    case TRepBandType::DetailData: return QColor(0xee, 0xfa, 0xee);
    default: return QColor(0xfb, 0xf6, 0xe9);
    }
}

// Rounds to whole units, so a drag of 2.6 pixels moves by 3.
double snap(double v) { return std::round(v); }

} // namespace

TRepDesignCanvas::TRepDesignCanvas(TRepReport& report, QWidget* parent) : QWidget(parent), report_(report) {
    setObjectName(QStringLiteral("Canvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x9a, 0x9a, 0x9a));
    setPalette(pal);
    // Sets the widget's initial size from the page or dialog sheet.
    Relayout();
}

QString TRepDesignCanvas::ViewBaseName(TRepViewKind kind) {
    switch (kind) {
    case TRepViewKind::Memo: return QStringLiteral("Memo");
    case TRepViewKind::Line: return QStringLiteral("Line");
    case TRepViewKind::Rect: return QStringLiteral("Rectangle");
    case TRepViewKind::Picture: return QStringLiteral("Picture");
    case TRepViewKind::CheckBox: return QStringLiteral("CheckBox");
    }
    return QStringLiteral("Object");
}

QString TRepDesignCanvas::BandBaseName(TRepBandType type) {
    // "master-data" -> "MasterData"
    QString out;
    // Each dash-separated part gets a capital first letter. The result is the base that
    // NewObjectName numbers for new bands.
    for (const QString& part : BandTypeName(type).split(QLatin1Char('-')))
        out += part.left(1).toUpper() + part.mid(1);
    return out;
}

TRepPage* TRepDesignCanvas::CurrentPage() const {
    // Any negative or past-the-end index puts the canvas in dialog mode.
    if (pageIndex_ < 0 || pageIndex_ >= int(report_.Pages.size()))
        return nullptr;
    return report_.Pages[size_t(pageIndex_)].get();
}

void TRepDesignCanvas::SetPageIndex(int index) {
    // The selection holds pointers into the page shown, so it is cleared before another page is
    // shown.
    pageIndex_ = index;
    SelectNone();
    Relayout();
}

void TRepDesignCanvas::SetInsertTool(TRepViewKind kind) {
    // The next left click inside a band places an object of this kind.
    insertTool_ = true;
    insertKind_ = kind;
    setCursor(Qt::CrossCursor);
}

void TRepDesignCanvas::ClearInsertTool() {
    insertTool_ = false;
    unsetCursor();
}

void TRepDesignCanvas::Select(const TRepDesignSelection& selection) {
    // Re-selecting the same item neither repaints nor emits SelectionChanged.
    if (selection_ == selection)
        return;
    selection_ = selection;
    update();
    emit SelectionChanged();
}

QPointF TRepDesignCanvas::origin() const { return QPointF(kOrigin, kOrigin); }

QRectF TRepDesignCanvas::PageRect() const {
    if (const TRepPage* page = CurrentPage())
        return QRectF(origin(), QSizeF(page->Width(), page->Height()));
    // The sheet keeps 80 units right of and 40 below the farthest object, leaving room for the
    // names drawn under objects. For example, an object at Left 600 with Width 50 widens the sheet
    // to 730.
    double w = kDialogWidth, h = kDialogHeight;
    for (const auto& o : report_.DialogObjects()) {
        w = std::max(w, o->Left + o->Width + 80);
        h = std::max(h, o->Top + o->Height + 40);
    }
    return QRectF(origin(), QSizeF(w, h));
}

QRectF TRepDesignCanvas::BandRect(const TRepBand* band) const {
    const TRepPage* page = CurrentPage();
    if (!page || !band)
        return QRectF();
    // Bands are placed by their own Top, not by list order, and span the width between the
    // margins. For example, TopMargin 38 and band Top 40 give y = 24 + 38 + 40 = 102.
    return QRectF(origin().x() + page->LeftMargin, origin().y() + page->TopMargin + band->Top,
                  page->Width() - page->LeftMargin - page->RightMargin, band->Height);
}

QRectF TRepDesignCanvas::ViewRect(const TRepBand* band, const TRepView* view) const {
    const QRectF b = BandRect(band);
    // normalized turns a line's negative width or height into a positive rectangle, so hit tests
    // and handles work on it.
    return QRectF(b.left() + view->Left, b.top() + view->Top, view->Width, view->Height).normalized();
}

QRectF TRepDesignCanvas::ObjectRect(const TRepNonVisualObject* object) const {
    return QRectF(origin().x() + object->Left, origin().y() + object->Top, object->Width, object->Height);
}

void TRepDesignCanvas::Relayout() {
    const QRectF page = PageRect();
    double bottom = page.bottom();
    if (const TRepPage* p = CurrentPage())
        for (const auto& b : p->Bands)
            bottom = std::max(bottom, BandRect(b.get()).bottom());
    // Bands may reach below the page, so the widget is sized to the lowest of the page and all
    // bands, plus kOrigin on the right and bottom.
    setMinimumSize(int(page.right() + kOrigin), int(bottom + kOrigin));
    resize(minimumSize());
    update();
}

// ---------------------------------------------------------------------------
// Painting

void TRepDesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF page = PageRect();
    // A grey copy offset by 3 pixels serves as the page's shadow.
    p.fillRect(page.translated(3, 3), QColor(0x6e, 0x6e, 0x6e));
    p.fillRect(page, Qt::white);
    if (const TRepPage* current = CurrentPage())
        paintPage(p, *current);
    else
        paintDialog(p);
}

void TRepDesignCanvas::paintPage(QPainter& p, const TRepPage& page) {
    const QRectF all = PageRect();
    QPen margin(QColor(0xc8, 0xc8, 0xc8));
    margin.setStyle(Qt::DotLine);
    p.setPen(margin);
    p.drawRect(all.adjusted(page.LeftMargin, page.TopMargin, -page.RightMargin, -page.BottomMargin));
    QFont label = font();
    label.setPointSizeF(7);
    for (const auto& b : page.Bands) {
        const QRectF r = BandRect(b.get());
        p.fillRect(r, bandColor(b->Type));
        p.setPen(QColor(0xa0, 0xa8, 0xb8));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        QString title = b->Name + QStringLiteral(": ") + BandTypeCaption(b->Type);
        if (!b->DataSet.isEmpty())
            title += QStringLiteral(" (") + b->DataSet + QLatin1Char(')');
        p.setFont(label);
        p.setPen(QColor(0x70, 0x78, 0x88));
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignBottom, title);
        for (const auto& v : b->Objects) {
            // save and restore keep DrawObject's pen, brush and font from leaking into the band
            // titles and outlines.
            p.save();
            TRepRenderer::DrawObject(p, *v, 1.0, r.topLeft());
            p.restore();
            // A memo with no frame sides would be invisible when empty, so the designer outlines
            // it with a dashed rectangle.
            if (v->Kind() == TRepViewKind::Memo && v->Frame.Sides == 0) {
                QPen outline(QColor(0xb0, 0xb0, 0xb0));
                outline.setStyle(Qt::DashLine);
                p.setPen(outline);
                p.setBrush(Qt::NoBrush);
                p.drawRect(ViewRect(b.get(), v.get()));
            }
        }
        if (selection_.Kind == TRepDesignSelection::TKind::Band && selection_.Band == b.get()) {
            p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    // Handles are drawn after every band, so later bands cannot paint over them.
    if (selection_.Kind == TRepDesignSelection::TKind::View && selection_.View)
        paintHandles(p, ViewRect(selection_.Band, selection_.View));
}

void TRepDesignCanvas::paintDialog(QPainter& p) {
    QFont small = font();
    small.setPointSizeF(7.5);
    p.setFont(small);
    for (const auto& o : report_.DialogObjects()) {
        const QRectF r = ObjectRect(o.get());
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(QColor(0xe8, 0xee, 0xf6));
        p.drawRect(r);
        const TRepNonVisualClass* cls = FindNonVisualClass(o->ClassName());
        QString initials;
        // Up to three capitals of the class's base name, or of the class name if the class is not
        // found. For example, "QueryTable" gives "QT".
        for (const QChar c : cls ? cls->BaseName : o->ClassName())
            if (c.isUpper() && initials.size() < 3)
                initials += c;
        p.drawText(r, Qt::AlignCenter, initials);
        // The name is centred in a strip 40 units wider than the object on each side, so longer
        // names still fit.
        p.drawText(QRectF(r.left() - 40, r.bottom() + 1, r.width() + 80, 14), Qt::AlignHCenter | Qt::AlignTop, o->Name);
        if (selection_.Kind == TRepDesignSelection::TKind::DialogObject && selection_.Object == o.get()) {
            p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(-2, -2, 2, 2));
        }
    }
}

namespace {
// The eight handles: corners and edge middles, clockwise from top-left.
QPointF handlePoint(const QRectF& r, int i) {
    // The indices must agree with the resize branches in mouseMoveEvent: 0, 6 and 7 are on the
    // left side, 2, 3 and 4 on the right, 0, 1 and 2 on the top, and 4, 5 and 6 on the bottom.
    switch (i) {
    case 0: return r.topLeft();
    case 1: return QPointF(r.center().x(), r.top());
    case 2: return r.topRight();
    case 3: return QPointF(r.right(), r.center().y());
    case 4: return r.bottomRight();
    case 5: return QPointF(r.center().x(), r.bottom());
    case 6: return r.bottomLeft();
    default: return QPointF(r.left(), r.center().y());
    }
}
} // namespace

void TRepDesignCanvas::paintHandles(QPainter& p, const QRectF& r) {
    p.setPen(QColor(0x20, 0x60, 0xd0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.setBrush(QColor(0x20, 0x60, 0xd0));
    for (int i = 0; i < 8; ++i) {
        const QPointF c = handlePoint(r, i);
        p.drawRect(QRectF(c.x() - kHandle / 2, c.y() - kHandle / 2, kHandle, kHandle));
    }
}

int TRepDesignCanvas::handleAt(const QRectF& r, const QPointF& point) const {
    // A handle is hit within kHandle of its centre, a 12 × 12 area around the 6-pixel square. The
    // first match wins: on a line of height 0, the top and bottom handles coincide, and handle 0
    // is found before 6.
    for (int i = 0; i < 8; ++i) {
        const QPointF c = handlePoint(r, i);
        if (std::fabs(point.x() - c.x()) <= kHandle && std::fabs(point.y() - c.y()) <= kHandle)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Hit tests and changes

TRepDesignSelection TRepDesignCanvas::hitTest(const QPointF& point) const {
    // Later bands and objects are drawn on top, so the search runs backwards. Each band's views
    // are tried before the band itself. The 2-unit margin lets a line of height 0 be hit. When
    // nothing is hit, the result has Kind None.
    TRepDesignSelection hit;
    if (const TRepPage* page = CurrentPage()) {
        for (auto b = page->Bands.rbegin(); b != page->Bands.rend(); ++b) {
            const QRectF r = BandRect(b->get());
            for (auto v = (*b)->Objects.rbegin(); v != (*b)->Objects.rend(); ++v)
                if (ViewRect(b->get(), v->get()).adjusted(-2, -2, 2, 2).contains(point)) {
                    hit.Kind = TRepDesignSelection::TKind::View;
                    hit.Band = b->get();
                    hit.View = v->get();
                    return hit;
                }
            if (r.contains(point)) {
                hit.Kind = TRepDesignSelection::TKind::Band;
                hit.Band = b->get();
                return hit;
            }
        }
        return hit;
    }
    const auto& objects = report_.DialogObjects();
    for (auto o = objects.rbegin(); o != objects.rend(); ++o)
        if (ObjectRect(o->get()).contains(point)) {
            hit.Kind = TRepDesignSelection::TKind::DialogObject;
            hit.Object = o->get();
            return hit;
        }
    return hit;
}

bool TRepDesignCanvas::restricted(int bits) const {
    // Only dialog objects carry restrictions; bands and views are never restricted.
    return selection_.Kind == TRepDesignSelection::TKind::DialogObject && selection_.Object &&
           (selection_.Object->Restrictions & bits);
}

TRepView* TRepDesignCanvas::InsertView(TRepBand* band, TRepViewKind kind, const QPointF& at) {
    std::unique_ptr<TRepView> v = NewView(kind);
    v->Name = report_.NewObjectName(ViewBaseName(kind));
    // Default sizes per kind. A line starts with height 0, and a rectangle gets all frame sides so
    // it is visible.
    switch (kind) {
    case TRepViewKind::Memo: v->Width = 120; v->Height = 20; break;
    case TRepViewKind::Line: v->Width = 100; v->Height = 0; break;
    case TRepViewKind::Rect: v->Width = 100; v->Height = 50; v->Frame.Sides = frAll; break;
    case TRepViewKind::Picture: v->Width = 64; v->Height = 64; break;
    case TRepViewKind::CheckBox: v->Width = 16; v->Height = 16; break;
    }
    const QRectF b = BandRect(band);
    // The position is kept inside the band, at least 4 units from its far edge. For example, a
    // band 700 wide and a click at x = 710 give Left 696.
    v->Left = snap(std::clamp(at.x(), 0.0, std::max(0.0, b.width() - 4)));
    v->Top = snap(std::clamp(at.y(), 0.0, std::max(0.0, b.height() - 4)));
    TRepView* added = v.get();
    band->Objects.push_back(std::move(v));
    TRepDesignSelection s;
    s.Kind = TRepDesignSelection::TKind::View;
    s.Band = band;
    s.View = added;
    Select(s);
    emit Changed();
    return added;
}

TRepBand* TRepDesignCanvas::InsertBand(TRepBandType type) {
    // Adding a band creates the first page if there is none, and leaves dialog mode for page 0.
    if (report_.Pages.empty())
        report_.Pages.push_back(std::make_unique<TRepPage>());
    if (!CurrentPage())
        pageIndex_ = 0;
    TRepPage* page = CurrentPage();
    double top = 0;
    // A new band goes 8 units below the lowest band. For example, bands at 0 + 40 and 48 + 24 put
    // it at top 80.
    for (const auto& b : page->Bands)
        top = std::max(top, b->Top + b->Height + 8);
    auto band = std::make_unique<TRepBand>();
    band->Name = report_.NewObjectName(BandBaseName(type));
    band->Type = type;
    band->Top = top;
    band->Height = type == TRepBandType::MasterData || type == TRepBandType::DetailData ? 24 : 40;
    TRepBand* added = band.get();
    page->Bands.push_back(std::move(band));
    // Relayout runs before Select, so the widget has already grown to include the new band.
    Relayout();
    TRepDesignSelection s;
    s.Kind = TRepDesignSelection::TKind::Band;
    s.Band = added;
    Select(s);
    emit Changed();
    return added;
}

void TRepDesignCanvas::DeleteSelection() {
    // The selection is copied because erasing destroys what it points to. Deleting a band also
    // destroys the views it owns.
    const TRepDesignSelection s = selection_;
    switch (s.Kind) {
    case TRepDesignSelection::TKind::View: {
        auto& list = s.Band->Objects;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == s.View; }),
                   list.end());
        break;
    }
    case TRepDesignSelection::TKind::Band: {
        TRepPage* page = CurrentPage();
        if (!page)
            return;
        auto& list = page->Bands;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& b) { return b.get() == s.Band; }),
                   list.end());
        break;
    }
    case TRepDesignSelection::TKind::DialogObject:
        // A dialog object flagged rrDontDelete is left in place and only a status message is
        // emitted.
        if (restricted(rrDontDelete)) {
            emit StatusMessage(QStringLiteral("Объект %1 нельзя удалить").arg(s.Object->Name));
            return;
        }
        report_.RemoveDialogObject(s.Object);
        break;
    case TRepDesignSelection::TKind::None:
        return;
    }
    // The cleared selection drops the pointer to the deleted item.
    selection_ = TRepDesignSelection();
    Relayout();
    emit SelectionChanged();
    emit Changed();
}

void TRepDesignCanvas::moveSelection(double dx, double dy) {
    // Views are not kept inside their band. Bands move only vertically and stop at 0. Dialog
    // objects stop at 0 and are not moved if flagged rrDontMove.
    switch (selection_.Kind) {
    case TRepDesignSelection::TKind::View:
        selection_.View->Left += dx;
        selection_.View->Top += dy;
        break;
    case TRepDesignSelection::TKind::Band:
        selection_.Band->Top = std::max(0.0, selection_.Band->Top + dy);
        break;
    case TRepDesignSelection::TKind::DialogObject:
        if (restricted(rrDontMove))
            return;
        selection_.Object->Left = std::max(0.0, selection_.Object->Left + dx);
        selection_.Object->Top = std::max(0.0, selection_.Object->Top + dy);
        break;
    case TRepDesignSelection::TKind::None:
        return;
    }
    Relayout();
    emit Changed();
}

void TRepDesignCanvas::resizeSelection(double dw, double dh) {
    switch (selection_.Kind) {
    case TRepDesignSelection::TKind::View:
        // A line may shrink into negative width or height down to -kMaxUnits; other views keep at
        // least 1 unit. Bands keep at least 4, and dialog objects are not resized here.
        selection_.View->Width = std::max(selection_.View->Kind() == TRepViewKind::Line ? -kMaxUnits : 1.0,
                                          selection_.View->Width + dw);
        selection_.View->Height = std::max(selection_.View->Kind() == TRepViewKind::Line ? -kMaxUnits : 1.0,
                                           selection_.View->Height + dh);
        break;
    case TRepDesignSelection::TKind::Band:
        selection_.Band->Height = std::max(4.0, selection_.Band->Height + dh);
        break;
    default:
        return;
    }
    Relayout();
    emit Changed();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void TRepDesignCanvas::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a selection, a drag or an insertion.
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    const QPointF pt = event->position();
    drag_ = TDrag::None;
    dragMoved_ = false;
    dragStart_ = pt;
    if (insertTool_) {
        const TRepDesignSelection hit = hitTest(pt);
        // Band is set for view hits as well as band hits, so clicking an object places the new one
        // in that object's band. A click outside any band keeps the tool active.
        if (!hit.Band) {
            emit StatusMessage(QStringLiteral("Объект помещается на бэнд: щелкните внутри бэнда"));
            return;
        }
        const QRectF b = BandRect(hit.Band);
        const TRepViewKind kind = insertKind_;
        // The tool is cleared before inserting, so one click places exactly one object.
        ClearInsertTool();
        InsertView(hit.Band, kind, pt - b.topLeft());
        return;
    }
    // Handles are tested before hitTest, so a handle outside the view, or over another object,
    // still resizes the selected view.
    if (selection_.Kind == TRepDesignSelection::TKind::View && selection_.View) {
        const int h = handleAt(ViewRect(selection_.Band, selection_.View), pt);
        if (h >= 0) {
            drag_ = TDrag::ResizeView;
            handle_ = h;
            const TRepView* v = selection_.View;
            // The geometry at the press is kept, and every move recomputes from it plus the total
            // offset, so rounding errors do not add up.
            dragOriginal_ = QRectF(v->Left, v->Top, v->Width, v->Height);
            return;
        }
    }
    const TRepDesignSelection hit = hitTest(pt);
    Select(hit);
    switch (hit.Kind) {
    case TRepDesignSelection::TKind::View:
        drag_ = TDrag::MoveView;
        dragOriginal_ = QRectF(hit.View->Left, hit.View->Top, hit.View->Width, hit.View->Height);
        break;
    case TRepDesignSelection::TKind::Band:
        // For example, with a band bottom at 142, a press at y = 139 resizes the band and one at
        // 137 moves it.
        drag_ = pt.y() >= BandRect(hit.Band).bottom() - kEdge ? TDrag::ResizeBand : TDrag::MoveBand;
        // Bands use only the y and height of this rectangle.
        dragOriginal_ = QRectF(0, hit.Band->Top, 0, hit.Band->Height);
        break;
    case TRepDesignSelection::TKind::DialogObject:
        // A dialog object flagged rrDontMove is still selected, but no drag starts.
        if (!restricted(rrDontMove)) {
            drag_ = TDrag::MoveObject;
            dragOriginal_ = QRectF(hit.Object->Left, hit.Object->Top, hit.Object->Width, hit.Object->Height);
        }
        break;
    case TRepDesignSelection::TKind::None:
        break;
    }
}

void TRepDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pt = event->position();
    // With no drag, the mouse only sets the cursor: a handle shape over the selected view's
    // handles, or a vertical arrow over a band's bottom edge.
    if (drag_ == TDrag::None) {
        if (insertTool_)
            return;
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (selection_.Kind == TRepDesignSelection::TKind::View && selection_.View) {
            const int h = handleAt(ViewRect(selection_.Band, selection_.View), pt);
            if (h == 0 || h == 4) shape = Qt::SizeFDiagCursor;
            else if (h == 2 || h == 6) shape = Qt::SizeBDiagCursor;
            else if (h == 1 || h == 5) shape = Qt::SizeVerCursor;
            else if (h == 3 || h == 7) shape = Qt::SizeHorCursor;
        }
        if (shape == Qt::ArrowCursor) {
            const TRepDesignSelection hit = hitTest(pt);
            if (hit.Kind == TRepDesignSelection::TKind::Band && pt.y() >= BandRect(hit.Band).bottom() - kEdge)
                shape = Qt::SizeVerCursor;
        }
        setCursor(shape);
        return;
    }
    const double dx = snap(pt.x() - dragStart_.x()), dy = snap(pt.y() - dragStart_.y());
    // Nothing changes until the snapped offset first leaves zero, so a plain click does not mark
    // the report changed.
    if (dx == 0 && dy == 0 && !dragMoved_)
        return;
    dragMoved_ = true;
    const QRectF o = dragOriginal_;
    switch (drag_) {
    case TDrag::MoveView:
        selection_.View->Left = o.left() + dx;
        selection_.View->Top = o.top() + dy;
        break;
    case TDrag::ResizeView: {
        double l = o.left(), t = o.top(), w = o.width(), h = o.height();
        // Left-side handles move the left edge and take the same amount off the width, so the
        // right edge stays put. For example, Left 10 and Width 100 with handle 7 dragged by 20
        // give Left 30 and Width 80.
        if (handle_ == 0 || handle_ == 6 || handle_ == 7) { l += dx; w -= dx; }
        if (handle_ == 2 || handle_ == 3 || handle_ == 4) w += dx;
        if (handle_ == 0 || handle_ == 1 || handle_ == 2) { t += dy; h -= dy; }
        if (handle_ == 4 || handle_ == 5 || handle_ == 6) h += dy;
        // Lines may get a negative width or height; other views keep at least 1 unit.
        if (selection_.View->Kind() != TRepViewKind::Line) {
            w = std::max(1.0, w);
            h = std::max(1.0, h);
        }
        selection_.View->Left = l;
        selection_.View->Top = t;
        selection_.View->Width = w;
        selection_.View->Height = h;
        break;
    }
    case TDrag::MoveBand:
        selection_.Band->Top = std::max(0.0, o.top() + dy);
        break;
    case TDrag::ResizeBand:
        selection_.Band->Height = std::max(4.0, o.height() + dy);
        break;
    case TDrag::MoveObject:
        selection_.Object->Left = std::max(0.0, o.left() + dx);
        selection_.Object->Top = std::max(0.0, o.top() + dy);
        break;
    case TDrag::None:
        break;
    }
    // During a drag only the widget is updated; Changed is emitted once, on release.
    Relayout();
}

void TRepDesignCanvas::mouseReleaseEvent(QMouseEvent*) {
    const bool moved = dragMoved_;
    drag_ = TDrag::None;
    dragMoved_ = false;
    // Signals are sent only if the drag actually moved something.
    if (moved) {
        emit SelectionChanged(); // the inspector shows the new position
        emit Changed();
    }
}

void TRepDesignCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || insertTool_)
        return;
    const TRepDesignSelection hit = hitTest(event->position());
    if (hit.Kind == TRepDesignSelection::TKind::None)
        return;
    Select(hit);
    // Any drag state left from the press is cleared before the edit request.
    drag_ = TDrag::None;
    emit EditRequested();
}

void TRepDesignCanvas::keyPressEvent(QKeyEvent* event) {
    // Arrow keys move the selection by one unit; with Shift they resize it instead.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Delete: DeleteSelection(); return;
    case Qt::Key_Escape:
        if (insertTool_)
            ClearInsertTool();
        else
            SelectNone();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With an insert tool, Enter places the object at the top left of
        // the selected band (or of the selected object's band).
        if (insertTool_ && selection_.Band) {
            const TRepViewKind kind = insertKind_;
            ClearInsertTool();
            InsertView(selection_.Band, kind, QPointF(0, 0));
        } else if (selection_.Kind != TRepDesignSelection::TKind::None) {
            emit EditRequested();
        }
        return;
    case Qt::Key_Left: shift ? resizeSelection(-1, 0) : moveSelection(-1, 0); break;
    case Qt::Key_Right: shift ? resizeSelection(1, 0) : moveSelection(1, 0); break;
    case Qt::Key_Up: shift ? resizeSelection(0, -1) : moveSelection(0, -1); break;
    case Qt::Key_Down: shift ? resizeSelection(0, 1) : moveSelection(0, 1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Reached only by the arrow keys, so the inspector shows the new geometry.
    emit SelectionChanged();
}

} // namespace tamsel::report
