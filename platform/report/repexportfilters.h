// The export filters of the engine: PDF, CSV, text, HTML, RTF, PNG and JPEG.
// Each is an ordinary filter of the protocol in repexport.h.
#pragma once

#include "platform/report/repexport.h"
#include "platform/report/reprows.h"

#include <QByteArray>
#include <QPainter>
#include <QStringList>
#include <memory>

class QPdfWriter;

namespace tamsel::report {

// The pages drawn by the renderer into a PDF document.
class TRepPdfExport : public TRepExportFilter {
public:
    TRepPdfExport();
    ~TRepPdfExport() override;
    void BeginExport() override;
    void BeginPage(int index, const TRepPreparedPage& page) override;
    void AddObject(double x, double y, const TRepView& view) override;
    void EndExport() override;

private:
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
};

// Filters that collect each page's objects into rows and write them at the
// end of the page.
class TRepRowExport : public TRepExportFilter {
public:
    using TRepExportFilter::TRepExportFilter;
    void BeginPage(int index, const TRepPreparedPage& page) override;
    void AddObject(double x, double y, const TRepView& view) override;

protected:
    std::vector<TRepRow> PageRows() const { return rows_.Rows(); }
    void Write(const QString& text);

private:
    TRepRowCollector rows_;
};

// One line per row, the cells' texts separated by Delimiter (";"): a text
// with the delimiter, a quote or a line break is quoted, its quotes doubled.
// UTF-8.
class TRepCsvExport : public TRepRowExport {
public:
    TRepCsvExport();
    QChar Delimiter = QLatin1Char(';');
    void EndPage() override;
};

// The page as lines of text: each row as many lines as its tallest cell,
// each cell's lines at the column its left edge falls on (CharWidth units
// per column), wrapped to its width and aligned as the memo is; a form feed
// after each page. UTF-8.
class TRepTextExport : public TRepRowExport {
public:
    TRepTextExport();
    double CharWidth = 8;
    void EndPage() override;
};

// An HTML document: each page a table, each row a table row whose cells
// keep the memos' widths, fonts, colours, alignment and frames; pictures
// are embedded.
class TRepHtmlExport : public TRepRowExport {
public:
    TRepHtmlExport();
    void BeginExport() override;
    void EndPage() override;
    void EndExport() override;
};

// An RTF document: each row a table row with the memos' widths, fonts,
// colours, alignment and frames; pictures are embedded as JPEG; a page
// break after each page.
class TRepRtfExport : public TRepRowExport {
public:
    TRepRtfExport();
    void BeginExport() override;
    void EndPage() override;
    void EndExport() override;

private:
    int fontIndex(const QString& family);
    int colorIndex(QRgb color);
    QStringList fonts_;
    QList<QRgb> colors_;
    QByteArray body_;
};

// Each page as a picture (Format "PNG", "JPG" or "BMP") at Dpi dots per
// inch: the first page into the chosen file, page n (from 2 on) into the
// file whose name has "_n" before the extension. Quality (0-100) is that of
// JPEG; PNG is written with zlib's default compression.
class TRepImageExport : public TRepExportFilter {
public:
    TRepImageExport(const QString& description, const QString& extension, const char* format);
    double Dpi = 150;
    int Quality = 90;
    void BeginPage(int index, const TRepPreparedPage& page) override;
    void AddObject(double x, double y, const TRepView& view) override;
    void EndPage() override;

    // The file of page index (0-based).
    QString PageFileName(int index) const;

private:
    void writeImage(QIODevice& device, const QString& name) const;
    QByteArray format_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace tamsel::report
