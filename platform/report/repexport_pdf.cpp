/*
 * Draws the pages into one PDF, written on the run's Stream through a QPdfWriter created in
 * BeginExport. A single painter is begun on the first page and reused, with each later page
 * started by newPage. EndExport ends the painter, which finishes the document, and then drops the
 * writer.
 */
#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/reprender.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace tamsel::report {

TRepPdfExport::TRepPdfExport() : TRepExportFilter(QStringLiteral("Файл PDF (*.pdf)"), QStringLiteral("*.pdf")) {
    ShowDialog = false;
}

// Ends a painter still open when an export stopped between pages, before the writer it paints on
// is destroyed with the members.
TRepPdfExport::~TRepPdfExport() {
    if (painter_.isActive())
        painter_.end();
}

void TRepPdfExport::BeginExport() {
    TRepExportFilter::BeginExport();
    writer_ = std::make_unique<QPdfWriter>(Stream);
    writer_->setCreator(QStringLiteral("Tamsel"));
    if (Report)
        writer_->setTitle(Report->Title);
}

void TRepPdfExport::BeginPage(int index, const TRepPreparedPage& page) {
    TRepExportFilter::BeginPage(index, page);
    const bool landscape = page.Orientation == TRepOrientation::Landscape;
    // For landscape the size is given in portrait form with Landscape orientation, which Qt turns
    // back into a page Width wide and Height high.
    const double w = landscape ? page.Height : page.Width;
    const double h = landscape ? page.Width : page.Height;
    // The layout is set before newPage, so it applies to the page about to start.
    writer_->setPageLayout(QPageLayout(QPageSize(QSizeF(UnitsToMm(w), UnitsToMm(h)), QPageSize::Millimeter),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    if (!painter_.isActive()) {
        if (!painter_.begin(writer_.get()))
            throw ERepError(QStringLiteral("Не удалось записать документ PDF %1").arg(FileName));
    } else {
        writer_->newPage();
    }
    // The previous page left its unit scale on the painter, so the transform is reset before
    // scaling again.
    painter_.resetTransform();
    const double scale = writer_->resolution() / kUnitsPerInch;
    // Filled in device coordinates, before the unit scale is applied.
    painter_.fillRect(QRectF(0, 0, page.Width * scale, page.Height * scale), Qt::white);
    TRepRenderer::BeginUnits(painter_, scale, QPointF());
}

void TRepPdfExport::AddObject(double x, double y, const TRepView& view) {
    // Objects already at their own position are drawn without saving and restoring the painter
    // state.
    if (x == view.Left && y == view.Top) {
        TRepRenderer::DrawObjectInUnits(painter_, view);
        return;
    }
    painter_.save();
    painter_.translate(x - view.Left, y - view.Top);
    TRepRenderer::DrawObjectInUnits(painter_, view);
    painter_.restore();
}

void TRepPdfExport::EndExport() {
    if (painter_.isActive())
        painter_.end();
    else if (writer_) {
        // A report without pages still gives a valid (empty) document.
        painter_.begin(writer_.get());
        painter_.end();
    }
    writer_.reset();
}

} // namespace tamsel::report
