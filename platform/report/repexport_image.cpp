/*
 * Renders each page into an RGB bitmap at Dpi and writes it in the format given to the
 * constructor. BeginPage creates a white image and a painter scaled from report units, and
 * AddObject draws each view through the shared renderer. EndPage ends the painter and writes the
 * image: page 0 goes to the run's Stream, and every later page goes to its own file, named by
 * PageFileName and written through base::TFileOutput.
 */
#include "base/fileoutput.h"
#include "base/systemreason.h"
#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/reprender.h"

#include <QFileInfo>
#include <QImageWriter>
#include <cmath>

namespace tamsel::report {

namespace {
bool isJpeg(const QByteArray& format) {
    const QByteArray f = format.toUpper();
    return f == "JPG" || f == "JPEG";
}
} // namespace

TRepImageExport::TRepImageExport(const QString& description, const QString& extension, const char* format)
    : TRepExportFilter(description, extension), format_(format) {
    ShowDialog = false;
}

// Page 0 uses the chosen name; page i inserts "_" and i+1 before the suffix, so "out.png" gives
// "out_2.png" for index 1 and "out" gives "out_2".
QString TRepImageExport::PageFileName(int index) const {
    if (index == 0)
        return FileName;
    const QFileInfo info(FileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? FileName : FileName.chopped(suffix.size() + 1);
    return base + QStringLiteral("_%1").arg(index + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void TRepImageExport::BeginPage(int index, const TRepPreparedPage& page) {
    TRepExportFilter::BeginPage(index, page);
    const double scale = Dpi / kUnitsPerInch;
    // Sizes round up and are at least one pixel, so a zero-size page still yields a valid image.
    image_ = QImage(QSize(std::max(1, int(std::ceil(page.Width * scale))), std::max(1, int(std::ceil(page.Height * scale)))),
                    QImage::Format_RGB32);
    // Stores the resolution in the file as dots per metre; 96 dpi gives 3780.
    const int dpm = int(std::lround(Dpi / 0.0254));
    image_.setDotsPerMeterX(dpm);
    image_.setDotsPerMeterY(dpm);
    image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>(&image_);
    TRepRenderer::BeginUnits(*painter_, scale, QPointF());
}

void TRepImageExport::AddObject(double x, double y, const TRepView& view) {
    painter_->save();
    // Shifts by the difference between the position the run passes and the view's own Left/Top;
    // the shift is zero for objects drawn where they stand.
    painter_->translate(x - view.Left, y - view.Top);
    TRepRenderer::DrawObjectInUnits(*painter_, view);
    painter_->restore();
}

void TRepImageExport::EndPage() {
    // The painter is ended before the image is saved, so all drawing is finished first.
    painter_.reset();
    if (PageIndex() == 0) {
        writeImage(*Stream, FileName);
        return;
    }
    const QString name = PageFileName(PageIndex());
    base::TFileOutput file(name);
    if (!file.open())
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(name, file.errorString()));
    writeImage(file.device(), name);
    if (!file.commit())
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(name, file.errorString()));
}

void TRepImageExport::writeImage(QIODevice& device, const QString& name) const {
    QImageWriter writer(&device, format_);
    // Quality is JPEG's: Qt's PNG writer reads the same setting as its
    // compression (90 would store the page uncompressed), so PNG keeps the
    // writer's default zlib level and BMP has nothing to set.
    if (isJpeg(format_))
        writer.setQuality(Quality);
    if (!writer.write(image_)) {
        // A write the device refused is the reason; the image writer itself
        // knows only that the write failed ("Unknown error").
        const QString reason = writer.error() == QImageWriter::UnknownError ? base::SystemReason(device.errorString())
                                                                            : writer.errorString();
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(name, reason));
    }
}

} // namespace tamsel::report
