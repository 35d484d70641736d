/*
 * Draws prepared pages and lays memo text out into lines. Text is measured on RepUnitDevice, a
 * 96-dpi image, with an unhinted font from RepMeasureFont, so the lines RepLayoutText finds depend
 * only on the font and not on screen or printer. Drawing uses fontFor, which sizes the font for
 * the target device. TRepRenderer draws each view kind in page units once BeginUnits has set a
 * translate and scale, and DrawPage fills the page white first. RepPrintPages and RepPageImage
 * drive DrawPage for a paged device or an image. An optional process-wide rule decides which lines
 * of a memo's text are not printed.
 */
#include "platform/report/reprender.h"

#include "base/memoryreserve.h"
#include "platform/report/repcommon.h"
#include "platform/report/replinebreak.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

namespace tamsel::report {

namespace {

constexpr double kGapX = kRepMemoGapX;
constexpr double kGapY = kRepMemoGapY;

QColor color(QRgb c) { return QColor::fromRgba(c); }

QFont makeFont(const TRepFont& f, int dpi) {
    QFont font(f.Family);
    // A point is 1/72 inch: the painter draws in units of 1/96 inch, and
    // converts point sizes with the device's resolution.
    font.setPointSizeF(std::max(0.1, f.Size * kUnitsPerInch / dpi));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

// Pages use few fonts: the last ones made are kept (everything runs on the
// user-interface thread).
const QFont& fontFor(const TRepFont& f, const QPaintDevice* device) {
    struct Entry {
        TRepFont key;
        int dpi;
        QFont font;
    };
    static std::vector<Entry> cache;
    // Without a device the key uses 96.
    const int dpi = device ? device->logicalDpiY() : 96;
    for (const Entry& e : cache)
        if (e.dpi == dpi && e.key == f)
            return e.font;
    // At most 16 entries are kept; when full, the oldest one made is dropped.
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    cache.push_back(Entry{f, dpi, makeFont(f, dpi)});
    return cache.back().font;
}

QPen pen(QRgb c, double width) {
    QPen p(color(c));
    // Widths under 0.1 unit get a one-pixel cosmetic pen, which stays one device pixel wide at any
    // scale, so a hairline still shows. Square caps extend each side by half its width so that
    // sides meet at the corners.
    if (width < 0.1) {
        p.setCosmetic(true);
        p.setWidth(1);
    } else {
        p.setWidthF(width);
    }
    p.setCapStyle(Qt::SquareCap);
    return p;
}

void drawFrame(QPainter& p, const QRectF& r, const TRepFrame& frame) {
    // Nothing is drawn without sides or with the no-colour value; each side bit draws its own
    // edge.
    if (frame.Sides == 0 || IsNoColor(frame.Color))
        return;
    p.setPen(pen(frame.Color, frame.Width));
    if (frame.Sides & frLeft) p.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.Sides & frTop) p.drawLine(r.topLeft(), r.topRight());
    if (frame.Sides & frRight) p.drawLine(r.topRight(), r.bottomRight());
    if (frame.Sides & frBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

int alignFlags(const TRepMemoView& m) {
    int flags = 0;
    switch (m.HAlign) {
    case TRepHAlign::Left: flags |= Qt::AlignLeft; break;
    case TRepHAlign::Right: flags |= Qt::AlignRight; break;
    case TRepHAlign::Center: flags |= Qt::AlignHCenter; break;
    case TRepHAlign::Justify: flags |= Qt::AlignJustify; break;
    }
    switch (m.VAlign) {
    case TRepVAlign::Top: flags |= Qt::AlignTop; break;
    case TRepVAlign::Center: flags |= Qt::AlignVCenter; break;
    case TRepVAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    return flags;
}

// The memo's font and colour on the painter. Setting them costs a device a
// state change even when nothing changes (a PDF writes it into the page), so
// what the painter has already is left alone: a page of rows sets them once.
void useMemoFont(QPainter& p, const TRepMemoView& m) {
    const QFont& font = fontFor(m.Font, p.device());
    if (p.font() != font)
        p.setFont(font);
    const QColor c = color(m.Font.Color);
    const QPen& current = p.pen();
    // The pen is replaced unless it already is what setPen(QColor) gives: solid, 1 wide, not
    // cosmetic, in the text colour. A pen left by a frame or a check box is therefore replaced.
    if (current.color() != c || current.style() != Qt::SolidLine || current.widthF() != 1.0 || current.isCosmetic())
        p.setPen(c);
}

// A line of a stretched memo as it is drawn: cut, when it is the last line
// shown and the rest of the text is not, or when it is wider than the memo
// (a memo that does not wrap), and then ending with kRepCutMark, the line
// shortened where the mark would not fit. elided tells whether the line
// was shortened.
QString fittedLine(const QString& line, const TRepMemoView& m, bool restCut, bool& elided) {
    const QFontMetricsF fm(RepMeasureFont(m.Font), &RepUnitDevice());
    const double width = m.Width - 2 * kGapX;
    elided = false;
    // When more text follows, the mark goes after a space if line and mark fit together; otherwise
    // the line with the mark is elided at the right edge.
    if (restCut) {
        const QString marked = line + QLatin1Char(' ') + kRepCutMark;
        if (fm.horizontalAdvance(marked) <= width)
            return marked;
    } else if (m.WordWrap || fm.horizontalAdvance(line) <= width) {
        // A wrapped line fits by its making.
        return line;
    }
    elided = true;
    // Eliding ends the shortened line with the same mark.
    const QString shortened = fm.elidedText(line + (restCut ? QString(kRepCutMark) : QString()), Qt::ElideRight, width);
    // elidedText gives an empty text when not even the start of the line fits; the mark alone is
    // drawn then.
    return shortened.isEmpty() ? QString(kRepCutMark) : shortened;
}

// A stretched memo: its lines where RepLayoutText put them, as many as its
// height holds (at least one).
void drawStretchedMemo(QPainter& p, const TRepMemoView& m) {
    const QRectF r = m.Rect();
    const TRepTextLayout layout = RepLayoutText(m, RepPrintedText(m));
    if (layout.Text.isEmpty())
        return;
    useMemoFont(p, m);
    const int lines = int(layout.Lines.size());
    const int shown = std::min(lines, std::max(1, layout.LinesIn(r.height())));
    const double room = r.height() - 2 * kGapY;
    const double used = shown * layout.LineSpacing;
    double y = r.top() + kGapY;
    // Centring and bottom alignment use the height of the shown lines; a block taller than the
    // room stays at the top.
    if (m.VAlign == TRepVAlign::Center)
        y += std::max(0.0, (room - used) / 2);
    else if (m.VAlign == TRepVAlign::Bottom)
        y += std::max(0.0, room - used);
    // Justified lines are drawn as left-aligned ones.
    const int horizontal = m.HAlign == TRepHAlign::Justify ? int(Qt::AlignLeft) : alignFlags(m) & Qt::AlignHorizontal_Mask;
    for (int i = 0; i < shown; ++i) {
        const auto& [start, length] = layout.Lines[size_t(i)];
        QString line = layout.Text.mid(start, length);
        // Trailing spaces left at a break are dropped, so right-aligned and centred lines line up
        // with their visible text.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        bool elided = false;
        line = fittedLine(line, m, i == shown - 1 && shown < lines, elided);
        const QRectF at(r.left() + kGapX, y, r.width() - 2 * kGapX, layout.LineSpacing);
        if (!line.isEmpty()) {
            // Measured unhinted, a shortened line may still be a little
            // wider on a device that hints: nothing of it passes the frame.
            if (elided) {
                p.save();
                p.setClipRect(r, Qt::IntersectClip);
            }
            // Each line is drawn from its own top in a rectangle one line high; only an elided
            // line is clipped, to the memo.
            p.drawText(at, horizontal | Qt::AlignTop | Qt::TextDontClip, line);
            if (elided)
                p.restore();
        }
        y += layout.LineSpacing;
    }
}

void drawMemo(QPainter& p, const TRepMemoView& m) {
    const QRectF r = m.Rect();
    if (m.Stretch) {
        drawStretchedMemo(p, m);
    } else if (!m.Text.isEmpty()) {
        useMemoFont(p, m);
        int flags = alignFlags(m);
        if (m.WordWrap)
            flags |= Qt::TextWordWrap;
        // Only the printed lines that the memo's height shows are drawn;
        // what still runs over the memo, a wrapped line say, the painter
        // clips to the memo.
        const bool oneLine = !m.Text.contains(QLatin1Char('\n')) && !m.Text.contains(QLatin1Char('\r'));
        p.drawText(r.adjusted(kGapX, kGapY, -kGapX, -kGapY), flags,
                   oneLine ? m.Text : RepVisibleLines(m).join(QLatin1Char('\n')));
    }
    drawFrame(p, r, m.Frame);
}

void drawPicture(QPainter& p, const TRepPictureView& v) {
    const QImage img = v.Image();
    if (img.isNull())
        return;
    const QRectF r = v.Rect();
    QSizeF size;
    if (v.Stretch) {
        size = r.size();
        // KeepAspect fits the whole image inside the rectangle, scaled by the smaller of the two
        // ratios.
        if (v.KeepAspect)
            size = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
    } else {
        // Natural size: the picture's own resolution, 96 dpi when it has none.
        const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
        const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
        // An image at 7560 dots per metre that is 200 pixels wide is drawn 100 units wide.
        size = QSizeF(img.width() * 3780.0 / dpmX, img.height() * 3780.0 / dpmY);
    }
    QPointF at = r.topLeft();
    if (v.Center)
        at += QPointF((r.width() - size.width()) / 2, (r.height() - size.height()) / 2);
    p.save();
    // Clipping keeps a picture larger than its rectangle inside it, whether drawn at natural size
    // or centred.
    p.setClipRect(r, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at, size), img);
    p.restore();
}

void drawCheckBox(QPainter& p, const TRepCheckBoxView& v) {
    const QRectF r = v.Rect();
    const double side = std::min(r.width(), r.height());
    // The box is a square on the shorter side, centred: a 40×20 rectangle gets a 20×20 box.
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    p.setPen(pen(kBlack, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (v.Checked) {
        p.setPen(pen(v.CheckColor, std::max(1.0, side / 8)));
        // The cross is inset by a fifth of the side on every edge and drawn side/8 wide, at least
        // one unit.
        const QRectF in = box.adjusted(side / 5, side / 5, -side / 5, -side / 5);
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.bottomLeft(), in.topRight());
    }
}

} // namespace

const QImage& RepUnitDevice() {
    // QFontMetricsF reads this 1×1 image's resolution, so measures on it come out in page units;
    // it is built once, on first use.
    static const QImage units = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return units;
}

const QFont& RepMeasureFont(const TRepFont& f) {
    struct Entry {
        TRepFont key;
        QFont font;
    };
    static std::vector<Entry> cache;
    for (const Entry& e : cache)
        if (e.key == f)
            return e.font;
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    QFont font = makeFont(f, 96);
    // Unhinted measures depend only on the font, so the lines found with it are the same wherever
    // the memo is later drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    cache.push_back(Entry{f, font});
    return cache.back().font;
}

QStringList RepTextLines(const QString& text) {
    // Without a carriage return a split on line feeds is enough; otherwise CRLF becomes one LF and
    // then each lone CR does too, so "a\r\nb\rc" gives a, b, c. A trailing line break gives a last
    // empty line.
    if (!text.contains(QLatin1Char('\r')))
        return text.split(QLatin1Char('\n'));
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

namespace {
TRepUnprintedLinesRule& unprintedRule() {
    static TRepUnprintedLinesRule rule;
    return rule;
}

// The index of the first unprinted line of text, -1 when every line prints.
int firstUnprinted(const QString& text) {
    const TRepUnprintedLinesRule& rule = unprintedRule();
    return rule ? rule(text) : -1;
}
} // namespace

TRepUnprintedLinesRule SetRepUnprintedLinesRule(TRepUnprintedLinesRule rule) {
    // The replaced rule is returned so a caller can put it back; an empty rule means every line
    // prints.
    TRepUnprintedLinesRule previous = std::move(unprintedRule());
    unprintedRule() = std::move(rule);
    return previous;
}

QStringList RepPrintedLines(const TRepMemoView& memo) {
    QStringList lines = RepTextLines(memo.Text);
    const int first = firstUnprinted(memo.Text);
    // An index at or past the line count cuts nothing.
    if (first >= 0 && first < lines.size())
        lines = lines.mid(0, first);
    return lines;
}

QString RepPrintedText(const TRepMemoView& memo) {
    // A one-line text comes back unchanged unless the rule marks its first line unprinted, in
    // which case the join of no lines gives an empty text.
    if (!memo.Text.contains(QLatin1Char('\n')) && !memo.Text.contains(QLatin1Char('\r')) &&
        firstUnprinted(memo.Text) != 0)
        return memo.Text;
    return RepPrintedLines(memo).join(QLatin1Char('\n'));
}

QString RepUnprintedTail(const TRepMemoView& memo) {
    const int first = firstUnprinted(memo.Text);
    if (first < 0)
        return QString();
    const QStringList lines = RepTextLines(memo.Text);
    return first < lines.size() ? lines.mid(first).join(QLatin1Char('\n')) : QString();
}

QStringList RepVisibleLines(const TRepMemoView& memo) {
    QStringList lines = RepPrintedLines(memo);
    if (lines.size() <= 1)
        return lines;
    const QImage& units = RepUnitDevice();
    const QFontMetricsF fm(fontFor(memo.Font, &units), &units);
    const double spacing = fm.lineSpacing() > 0 ? fm.lineSpacing() : 1;
    // The 0.1 counts a line whose room is a little short: 29 units of room at spacing 15 gives
    // floor(1.93 + 0.1) = 2. At least one line is kept.
    const int fit = std::max(1, int(std::floor((memo.Height - 2 * kGapY) / spacing + 0.1)));
    if (lines.size() > fit)
        lines = lines.mid(0, fit);
    return lines;
}

int TRepTextLayout::LinesIn(double height) const {
    // The 1e-6 absorbs rounding so an exact multiple of the spacing counts every line; the result
    // may be 0, and callers choose their own minimum.
    return std::max(0, int(std::floor((height - 2 * kGapY) / LineSpacing + 1e-6)));
}

QString TRepTextLayout::Part(int first, int last) const {
    // Lines from first up to but not including last, last clamped to the count; an empty or
    // out-of-range span gives an empty text.
    if (first >= last || first < 0 || size_t(first) >= Lines.size())
        return QString();
    const int from = Lines[size_t(first)].first;
    const auto& end = Lines[size_t(std::min<size_t>(size_t(last), Lines.size()) - 1)];
    // The span runs from the first line's start to the end of line last - 1, so line feeds between
    // paragraphs stay inside the part.
    QString part = Text.mid(from, end.first + end.second - from);
    if (part.endsWith(QLatin1Char('\n')))
        part.chop(1);
    return part;
}

TRepTextLayout RepLayoutText(const TRepMemoView& memo, const QString& text) {
    TRepTextLayout out;
    out.Text = text;
    const QImage& units = RepUnitDevice();
    const QFont& font = RepMeasureFont(memo.Font);
    const QFontMetricsF fm(font, &units);
    out.LineSpacing = fm.lineSpacing() > 0 ? fm.lineSpacing() : 1;
    // At least one unit, so a memo narrower than its two gaps still gets lines.
    const double width = std::max(1.0, memo.Width - 2 * kGapX);
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(start, end - start);
        // A paragraph that is empty, fits, or belongs to a memo that does not wrap is one line;
        // only a wider one goes to RepBreakParagraph, whose offsets count from the paragraph and
        // are shifted here by its start.
        if (!memo.WordWrap || line.isEmpty() || fm.horizontalAdvance(line) <= width) {
            out.Lines.push_back({int(start), int(end - start)});
        } else {
            const size_t first = out.Lines.size();
            RepBreakParagraph(line, font, &units, width, out.Lines);
            for (size_t i = first; i < out.Lines.size(); ++i)
                out.Lines[i].first += int(start);
        }
        // Each line feed ends a paragraph, so a text ending in one has a last empty line and an
        // empty text has one empty line.
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return out;
}

void TRepRenderer::DrawObject(QPainter& p, const TRepView& v, double scale, const QPointF& origin) {
    if (!v.Visible)
        return;
    // save and restore leave the caller's transform as it was around the units that
    // DrawObjectInUnits needs.
    p.save();
    p.translate(origin);
    p.scale(scale, scale);
    DrawObjectInUnits(p, v);
    p.restore();
}

void TRepRenderer::BeginUnits(QPainter& p, double scale, const QPointF& origin) {
    // The reset discards the painter's transform, so origin has to be in device coordinates
    // already; DrawPage maps its origin before calling.
    p.resetTransform();
    p.translate(origin);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

void TRepRenderer::DrawObjectInUnits(QPainter& p, const TRepView& v) {
    if (!v.Visible)
        return;
    const QRectF r = v.Rect();
    // A line takes no fill, since its rectangle is only the span of the segment.
    if (!IsNoColor(v.FillColor) && v.Kind() != TRepViewKind::Line)
        p.fillRect(r, color(v.FillColor));
    switch (v.Kind()) {
    case TRepViewKind::Memo:
        drawMemo(p, static_cast<const TRepMemoView&>(v));
        break;
    case TRepViewKind::Line:
        if (!IsNoColor(v.Frame.Color)) {
            p.setPen(pen(v.Frame.Color, v.Frame.Width));
            // The segment runs to Left + Width, Top + Height, so a negative width or height slants
            // it the other way; a Rect frame is normalized so that such sizes still draw its
            // sides.
            p.drawLine(QPointF(v.Left, v.Top), QPointF(v.Left + v.Width, v.Top + v.Height));
        }
        break;
    case TRepViewKind::Rect:
        drawFrame(p, r.normalized(), v.Frame);
        break;
    case TRepViewKind::Picture:
        drawPicture(p, static_cast<const TRepPictureView&>(v));
        drawFrame(p, r, v.Frame);
        break;
    case TRepViewKind::CheckBox:
        drawCheckBox(p, static_cast<const TRepCheckBoxView&>(v));
        break;
    }
}

void TRepRenderer::DrawPage(QPainter& p, const TRepPreparedPage& page, double scale, const QPointF& origin) {
    p.save();
    // The white fill is drawn in the caller's coordinates, the page's size times scale, before
    // units begin.
    p.fillRect(QRectF(origin, QSizeF(page.Width * scale, page.Height * scale)), Qt::white);
    // Mapping origin through the current transform keeps the page where the caller put it after
    // BeginUnits resets that transform.
    BeginUnits(p, scale, p.transform().map(origin));
    for (const auto& v : page.Objects)
        DrawObjectInUnits(p, *v);
    p.restore();
}

namespace {
QPageLayout layoutOf(const TRepPreparedPage& page) {
    const bool landscape = page.Orientation == TRepOrientation::Landscape;
    // The laid-out width and height are swapped back for a landscape page, and the orientation
    // turns the size again: width 1122 and height 794 give a 794×1122 size marked landscape.
    // FuzzyMatch lets a size close to a standard one be taken as that standard.
    const double w = landscape ? page.Height : page.Width;
    const double h = landscape ? page.Width : page.Height;
    const QPageSize size(QSizeF(UnitsToMm(w), UnitsToMm(h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}
} // namespace

void RepPrintPages(QPagedPaintDevice& device, const TRepPreparedReport& report, int copies, bool collate,
                   const QList<int>& pages) {
    QList<int> order;
    const QList<int> chosen = [&] {
        // An empty pages list means every page, in order.
        if (!pages.isEmpty())
            return pages;
        QList<int> all;
        for (int i = 0; i < report.PageCount(); ++i)
            all << i;
        return all;
    }();
    copies = std::max(1, copies);
    // Collated copies repeat the whole list; otherwise each page repeats in place, so pages 0 and
    // 1 with two copies give 0,1,0,1 or 0,0,1,1.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            order << chosen;
    } else {
        for (int i : chosen)
            for (int c = 0; c < copies; ++c)
                order << i;
    }
    if (order.isEmpty())
        return;
    // A printout's spool grows with its pages: each is a safe point of the
    // memory reserve (base/memoryreserve.h).
    base::TMemoryReserveScope reserve;
    QPainter painter;
    bool first = true;
    for (int i : order) {
        // An index outside the report is skipped, not refused.
        if (i < 0 || i >= report.PageCount())
            continue;
        base::CheckMemoryReserve();
        const TRepPreparedPage& page = *report.Pages[size_t(i)];
        // The layout is set before begin or newPage, so every page gets its own size and
        // orientation.
        device.setPageLayout(layoutOf(page));
        if (first) {
            // Only the first printed page begins the painter; each later one asks the device for a
            // new page, and either refusal throws.
            if (!painter.begin(&device))
                throw ERepError(QStringLiteral("Принтер не может печатать"));
            first = false;
        } else if (!device.newPage()) {
            throw ERepError(QStringLiteral("Принтер не принял новую страницу"));
        }
        // The factor turns page units into device pixels: 600 dpi gives 6.25 per unit.
        const double scale = device.logicalDpiX() / kUnitsPerInch;
        // Printers have a margin they cannot print in: keep the page where
        // the report put it.
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        TRepRenderer::DrawPage(painter, page, scale, -paint.topLeft());
    }
    // When every index was out of range the painter never began, so there is nothing to end.
    if (painter.isActive())
        painter.end();
}

QImage RepPageImage(const TRepPreparedPage& page, double dpi) {
    const double scale = dpi / kUnitsPerInch;
    // Rounded up, and at least 1×1: a page 794 units wide at 150 dpi gives ceil(1240.6) = 1241
    // pixels.
    const QSize size(std::max(1, int(std::ceil(page.Width * scale))), std::max(1, int(std::ceil(page.Height * scale))));
    QImage img(size, QImage::Format_RGB32);
    // The image keeps its resolution in dots per metre: 150 dpi gives 5906.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    TRepRenderer::DrawPage(p, page, scale, QPointF());
    p.end();
    return img;
}

} // namespace tamsel::report
