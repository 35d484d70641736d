// Drawing prepared pages with QPainter: one renderer for the screen, the
// printer, PDF and pictures.
//
// The painter is given a scale (device pixels per unit of 1/96 inch) and an
// origin in device coordinates; objects are drawn in units under that
// transform, and font sizes are chosen so that a point is 1/72 inch on any
// device. Memo texts are clipped to the memo (lines that do not fit are
// not shown), word-wrapped when the memo asks for it, and broken at CR LF,
// CR or LF.
#pragma once

#include "platform/report/repprepared.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>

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

// The memo's text split into lines at CR LF, CR or LF.
QStringList RepTextLines(const QString& text);
// The lines of the memo that its height shows (at least one).
QStringList RepVisibleLines(const TRepMemoView& memo);

// Prints the prepared pages on a printer or PDF writer (no dialog): the
// given pages (all when empty; 0-based) in order, copies times, either each
// copy complete (collated) or each page copies times in a row. Throws
// ERepError when the device cannot be painted on.
void RepPrintPages(QPagedPaintDevice& device, const TRepPreparedReport& report, int copies, bool collate,
                   const QList<int>& pages = {});

// The page as a picture of the given resolution.
QImage RepPageImage(const TRepPreparedPage& page, double dpi);

} // namespace tamsel::report
