#include "platform/report/replinebreak.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace tamsel::report {

namespace {

using TLines = std::vector<std::pair<int, int>>;

// Lays text out with the option, each line of the width; the lines' starts
// are counted from offset.
void layOut(const QString& text, const QFont& font, const QPaintDevice* device, const QTextOption& option,
            double width, qsizetype offset, TLines& out) {
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        out.push_back({int(offset + line.textStart()), line.textLength()});
    }
    layout.endLayout();
}

// Whether the paragraph holds a piece that no line break opportunity
// divides (trailing white space left out) wider than width. Pieces too
// short to be that wide even in the font's widest character are not
// measured.
bool holdsWordWiderThan(QStringView paragraph, const QFontMetricsF& fm, double width) {
    const double widest = std::max(1.0, fm.maxWidth());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    qsizetype start = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        qsizetype end = at;
        while (end > start && paragraph.at(end - 1).isSpace())
            --end;
        if (double(end - start) * widest > width &&
            fm.horizontalAdvance(paragraph.mid(start, end - start).toString()) > width)
            return true;
        start = at;
    }
    return false;
}

} // namespace

void RepBreakParagraph(QStringView paragraph, const QFont& font, const QPaintDevice* device, double width,
                       TLines& lines) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetricsF fm(font, const_cast<QPaintDevice*>(device));
    if (!holdsWordWiderThan(paragraph, fm, width)) {
        layOut(paragraph.toString(), font, device, option, width, 0, lines);
        return;
    }
    // Every window takes the direction the whole paragraph has.
    option.setTextDirection(paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // About eight lines of text to a window: a window's lines measure the
    // rest of the window each, so a wide window costs as much per character
    // as it holds lines.
    const double perLine = width / std::max(1.0, fm.averageCharWidth());
    qsizetype window = std::max<qsizetype>(256, qsizetype(8 * perLine));
    qsizetype at = 0;
    const qsizetype size = paragraph.size();
    TLines got;
    while (at < size) {
        got.clear();
        const bool last = size - at <= window;
        layOut(paragraph.mid(at, last ? size - at : window).toString(), font, device, option, width, at, got);
        if (last) {
            lines.insert(lines.end(), got.begin(), got.end());
            return;
        }
        // The window's last line is cut by its end, and the one before it
        // ended where that line's first piece no longer fitted, which the
        // text beyond could change: both are laid out again in the next
        // window. A window of fewer lines is too narrow for the text.
        if (got.size() < 3 || got[got.size() - 2].first <= at) {
            window *= 2;
            continue;
        }
        lines.insert(lines.end(), got.begin(), got.end() - 2);
        at = got[got.size() - 2].first;
    }
}

} // namespace tamsel::report
