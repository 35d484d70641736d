// Drawing prepared pages with QPainter: one renderer for the screen, the
// printer, PDF and pictures.
//
// The painter is given a scale (device pixels per unit of 1/96 inch) and an
// origin in device coordinates; objects are drawn in units under that
// transform, and font sizes are chosen so that a point is 1/72 inch on any
// device. Memo texts are word-wrapped when the memo asks for it and broken
// at CR LF, CR or LF; a memo shows its printed lines only (RepPrintedLines).
// A memo that is not stretched is clipped to its rectangle (lines that do
// not fit are not shown); a stretched one is drawn line by line as
// RepLayoutText measured it, as many whole lines as its height holds. The
// preparation sizes it to hold them all but where the page cannot (a page
// header or footer); there, and wherever a text changed on the page no
// longer fits, the last line shown ends with kRepCutMark, so that no cut
// goes unseen. A line of a stretched memo that does not wrap and is wider
// than the memo is cut at its frame and ends with kRepCutMark likewise;
// the exports still write the whole text.
#pragma once

#include "platform/report/repprepared.h"

#include <QChar>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QFont;
class QPainter;
class QPagedPaintDevice;

namespace tamsel::report {

class TRepRenderer {
public:
    // Page background (white) and every visible object.
    static void DrawPage(QPainter& painter, const TRepPreparedPage& page, double scale, const QPointF& origin);
    static void DrawObject(QPainter& painter, const TRepView& view, double scale, const QPointF& origin);
    // For many objects in a row: BeginUnits sets the painter to units once
    // (origin in device coordinates), then DrawObjectInUnits draws each
    // object without touching the transform.
    static void BeginUnits(QPainter& painter, double scale, const QPointF& origin);
    static void DrawObjectInUnits(QPainter& painter, const TRepView& view);
};

// What ends the last line a stretched memo shows when its height cannot
// hold the rest of its text.
inline constexpr QChar kRepCutMark{0x2026};

// Space between a memo's frame and its text, in units.
inline constexpr double kRepMemoGapX = 2;
inline constexpr double kRepMemoGapY = 1;

// The memo's text split into lines at CR LF, CR or LF.
QStringList RepTextLines(const QString& text);

// Which lines of a memo's text are not printed: given the text, the index
// of its first line that stays out of print with every line after it, or
// -1 when all of it prints. The program installs its rule (the lines that
// carry a drill-down); without one every line prints.
using TRepUnprintedLinesRule = std::function<int(const QString& text)>;
// Installs rule (an empty one removes it) and returns the previous one.
TRepUnprintedLinesRule SetRepUnprintedLinesRule(TRepUnprintedLinesRule rule);
// The lines the memo prints: its text's lines before the first unprinted
// one. What exports write: every printed line, whatever the memo's height.
QStringList RepPrintedLines(const TRepMemoView& memo);
QString RepPrintedText(const TRepMemoView& memo); // joined with "\n"
// The lines the memo's text keeps out of print (empty when none), joined
// with "\n": what a part of a memo continued on another page carries along.
QString RepUnprintedTail(const TRepMemoView& memo);
// The printed lines that the memo's height shows (a memo that is not
// stretched shows no more).
QStringList RepVisibleLines(const TRepMemoView& memo);

// A memo's printed text laid out in lines of the memo's width (word
// wrapped when the memo wraps, a word longer than the width broken where
// it must), measured at the engine's resolution of one unit per pixel with
// unhinted glyphs: how a stretched memo is sized, split and drawn.
struct TRepTextLayout {
    QString Text;                          // lines separated by "\n"
    std::vector<std::pair<int, int>> Lines; // start and length in Text
    double LineSpacing = 1;                 // units
    // The memo height that shows lines (gaps included).
    double HeightFor(int lines) const { return 2 * kRepMemoGapY + lines * LineSpacing; }
    // The number of whole lines a memo of that height shows (0 or more).
    int LinesIn(double height) const;
    // The text from line first to the end of line last (exclusive).
    QString Part(int first, int last) const;
};
TRepTextLayout RepLayoutText(const TRepMemoView& memo, const QString& text);
// What stretched memos are measured with: a device of one pixel per unit
// (96 dpi), and the memo's font unhinted, so that widths scale as on a
// printer or in a PDF document.
const QImage& RepUnitDevice();
const QFont& RepMeasureFont(const TRepFont& font);

// Prints the prepared pages on a printer or PDF writer (no dialog): the
// given pages (all when empty; 0-based) in order, copies times, either each
// copy complete (collated) or each page copies times in a row. Throws
// ERepError when the device cannot be painted on.
void RepPrintPages(QPagedPaintDevice& device, const TRepPreparedReport& report, int copies, bool collate,
                   const QList<int>& pages = {});

// The page as a picture of the given resolution.
QImage RepPageImage(const TRepPreparedPage& page, double dpi);

} // namespace tamsel::report
