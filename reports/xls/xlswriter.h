// The workbook writer: an in-memory workbook (xlstypes.h) as an Excel 97
// file, a compound file holding one "Workbook" stream of BIFF8 records.
//
// The stream is built in memory, wrapped into the compound file in memory
// and only then saved, through base::TFileOutput: a failure at any step
// leaves an existing file untouched and creates no new one.
//
// Before anything is built the workbook is checked against what the format
// can hold: 65,536 rows and 256 columns per sheet, row heights up to 409
// points, texts of up to 32,767 characters, number formats and header or
// footer texts of up to 255 characters. What does not fit is an error that
// names the sheet and the place, never a silently wrapped number.
//
// The writer reads the model only; fonts, formats, cell formats, palette and
// shared strings are derived afresh by every call.
#pragma once

#include "reports/xls/xlstypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace tamsel::reports::xls {

class TCustomWriter {
public:
    virtual ~TCustomWriter() = default;
    virtual void Save(const TXLSWorkbook& workbook, const QString& fileName) {
        Q_UNUSED(workbook);
        Q_UNUSED(fileName);
    }
};

class TExcelWriter : public TCustomWriter {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxCols = 256;
    // Points. A row takes 8,192 twips (409.6 points) at most, whatever its
    // 15-bit field could hold, and spreadsheet programs offer 409 points.
    static constexpr int MaxRowHeight = 409;
    static constexpr int MaxTextLength = 32767;
    static constexpr int MaxFormatLength = 255;

    // Writes the workbook to fileName, replacing it. Throws std::runtime_error
    // (message in UTF-8) when the workbook does not fit the format or the
    // file cannot be written; the file is then as it was.
    void Save(const TXLSWorkbook& workbook, const QString& fileName) override;

    // The same file written to out (an export's output device, say), built
    // completely before the first byte goes out. Throws as Save does.
    static void Write(const TXLSWorkbook& workbook, QIODevice& out);

    // The "Workbook" stream that Save stores: BIFF8 records, globals first,
    // then one substream per sheet. Throws as Save does.
    static QByteArray WorkbookStream(const TXLSWorkbook& workbook);
};

} // namespace tamsel::reports::xls
