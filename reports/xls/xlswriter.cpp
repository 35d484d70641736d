// Workbook globals: the records before the first sheet, and Save.
//
// Order of work, which fixes the palette and the numbering of fonts,
// formats, cell formats and strings (ranges are always taken sheet by sheet,
// each sheet in its range order):
//   1. check the sheets and collect fonts and number formats;
//   2. write the records up to BOOKBOOL, then FONT records (asking the
//      palette for each font colour) and FORMAT records;
//   3. build every range's cell format (asking the palette for border and
//      fill colours) and shared string; write XF, PALETTE, STYLE and
//      BOUNDSHEET records, the string table and EOF;
//   4. write each sheet, then patch each BOUNDSHEET with its sheet's offset.
#include "reports/xls/xlswriter.h"

#include "base/fileoutput.h"
#include "base/memoryreserve.h"
#include "base/systemreason.h"
#include "base/wholechars.h"
#include "reports/xls/compoundfile.h"
#include "reports/xls/xlswritecontext.h"

#include <stdexcept>

namespace tamsel::reports::xls {

namespace {

// WRITEACCESS bodies are padded with blanks to exactly this many bytes, so the name gets at most
// (112 - 3) / 2 = 54 characters, rounded down; a 54-character name fills 3 + 108 = 111 bytes and
// one blank follows.
constexpr int kWriteAccessLength = 112;
// A 2-byte count, the option byte and two bytes per character must fit.
constexpr int kWriteAccessChars = (kWriteAccessLength - 3) / 2;

// Every check ends here, so each error message starts with the sheet's quoted name; the text goes
// into std::runtime_error as UTF-8 through toStdString.
[[noreturn]] void refuse(const TXLSWorksheet& sheet, const QString& what) {
    throw std::runtime_error(
        QStringLiteral("Лист %1: %2").arg(QString::fromStdString(SheetLabel(sheet)), what).toStdString());
}

// Both bounds are inclusive: a row height of 409 passes against 0..409, while 410 is refused with
// the label, the value and the range in the message.
void checkNumber(const TXLSWorksheet& sheet, const char* what, qint64 value, qint64 low,
                 qint64 high) {
    if (value < low || value > high)
        refuse(sheet, QStringLiteral("%1 %2 вне пределов %3..%4")
                          .arg(QString::fromUtf8(what))
                          .arg(value)
                          .arg(low)
                          .arg(high));
}

// The sheet-level values that the file stores in fixed-width fields.
void checkSheet(const TXLSWorksheet& sheet) {
    for (int i = 0; i < sheet.RowCount(); ++i) {
        const TXLSRow& row = sheet.RowAt(i);
        // Row indices are zero-based, so index 65536 is the first one refused; the message adds
        // one and reports it as row 65537.
        if (row.Index >= TExcelWriter::MaxRows)
            refuse(sheet, QStringLiteral("строка %1 за пределами %2 строк листа")
                              .arg(qint64(row.Index) + 1)
                              .arg(TExcelWriter::MaxRows));
        checkNumber(sheet, "высота строки", row.Height, 0, TExcelWriter::MaxRowHeight);
    }
    for (int i = 0; i < sheet.ColCount(); ++i) {
        const TXLSCol& col = sheet.ColAt(i);
        if (col.Index >= TExcelWriter::MaxCols)
            refuse(sheet, QStringLiteral("столбец %1 за пределами %2 столбцов листа")
                              .arg(qint64(col.Index) + 1)
                              .arg(TExcelWriter::MaxCols));
        // 0xFFFF is the largest unsigned 16-bit value; larger widths and set-up numbers are
        // refused here instead of wrapping.
        checkNumber(sheet, "ширина столбца", col.Width, 0, 0xFFFF);
    }
    const TXLSPageSetup& p = sheet.PageSetup;
    checkNumber(sheet, "масштаб", p.Zoom, 0, 0xFFFF);
    checkNumber(sheet, "номер первой страницы", p.FirstPageNumber, 0, 0xFFFF);
    checkNumber(sheet, "страниц в ширину", p.FitToPagesWide, 0, 0xFFFF);
    checkNumber(sheet, "страниц в высоту", p.FitToPagesTall, 0, 0xFFFF);
    checkNumber(sheet, "копий", p.Copies, 0, 0xFFFF);
    // The texts are measured after joinHeader adds its two-character section codes: a
    // 250-character left header becomes 252 and passes, but adding a 10-character centre makes 252
    // + 12 = 264, which is refused.
    for (const QString& text : {PageHeaderText(p), PageFooterText(p)})
        if (text.size() > 255)
            refuse(sheet, QStringLiteral("колонтитул из %1 символов длиннее 255")
                              .arg(text.size()));
}

void checkRange(const TXLSRange& range) {
    const TXLSWorksheet& sheet = *range.Worksheet();
    if (range.LastRow() >= TExcelWriter::MaxRows)
        refuse(sheet, QStringLiteral("строка %1 за пределами %2 строк листа")
                          .arg(qint64(range.LastRow()) + 1)
                          .arg(TExcelWriter::MaxRows));
    if (range.LastCol() >= TExcelWriter::MaxCols)
        refuse(sheet, QStringLiteral("столбец %1 за пределами %2 столбцов листа")
                          .arg(qint64(range.LastCol()) + 1)
                          .arg(TExcelWriter::MaxCols));
    if (range.NumberFormat.size() > TExcelWriter::MaxFormatLength)
        refuse(sheet, QStringLiteral("формат числа из %1 символов длиннее %2")
                          .arg(range.NumberFormat.size())
                          .arg(TExcelWriter::MaxFormatLength));
    // writeFont stores the name's length in one byte, so 255 characters is the most it can take.
    if (range.Font.Name.size() > 255)
        refuse(sheet, QStringLiteral("имя шрифта из %1 символов длиннее 255")
                          .arg(range.Font.Name.size()));
    // writeFont stores Size * 20 in 16 bits, so the bound is 65535 / 20 = 3276 points: 3276 * 20 =
    // 65520 fits, while 3277 * 20 = 65540 would not.
    checkNumber(sheet, "размер шрифта", range.Font.Size, 0, 0xFFFF / 20);
}

void writeWriteAccess(TBiffBuffer& out, const QString& userName) {
    // An empty name would be a zero-length string, which the format does
    // not allow: a single blank stands in (the padding is blanks anyway).
    QString name = base::LeftWholeCharacters(userName, kWriteAccessChars).toString();
    if (name.isEmpty())
        name = QStringLiteral(" ");
    TBiffBuffer body;
    // The layout is a 16-bit character count, option byte 0x01 for uncompressed UTF-16, the
    // characters, then blanks up to 112 bytes; a 5-character name fills 2 + 1 + 10 = 13 bytes and
    // gets 99 blanks.
    body.U16(quint16(name.size()));
    body.U8(0x01);
    body.Utf16(name);
    while (body.Size() < size_t(kWriteAccessLength))
        body.U8(0x20);
    out.Record(idWriteAccess, body);
}

void writeFont(TWriteContext& c, const TXLSFont& font) {
    TBiffBuffer body;
    // Size goes in twentieths of a point (10 points become 200), italic and strike-out as bits
    // 0x0002 and 0x0008, weight as 700 or 400, and underline as 1 or 0.
    body.U16(quint16(font.Size * 20));
    body.U16(quint16(((font.Style & TXLSFont::fsItalic) ? 0x0002 : 0) |
                     ((font.Style & TXLSFont::fsStrikeOut) ? 0x0008 : 0)));
    // ColorIndex is asked of the shared palette, so the order in which fonts are written fixes
    // which palette slots the font colours take before pass 3 asks for border and fill colours.
    body.U16(c.Palette.ColorIndex(font.Color));
    body.U16((font.Style & TXLSFont::fsBold) ? 700 : 400);
    body.U16(0);
    body.U8((font.Style & TXLSFont::fsUnderline) ? 1 : 0);
    body.U8(font.Pitch);
    body.U8(font.Charset);
    body.U8(0);
    body.U8(quint8(font.Name.size()));
    body.U8(0x01);
    body.Utf16(font.Name);
    c.Stream.Record(idFont, body);
}

void writeFormat(TBiffBuffer& out, const TXLSFormatTable::Format& format) {
    TBiffBuffer body;
    body.U16(format.Index);
    body.U16(quint16(format.Text.size()));
    body.U8(0x01);
    body.Utf16(format.Text);
    out.Record(idFormat, body);
}

// Fifteen fixed style XF records precede the cell XFs: the first as given, then fourteen from one
// template in which only the first byte changes, to 1 for records 1 and 2, to 2 for records 3 and
// 4, and to 0 for the rest.
void writeStyleXFs(TBiffBuffer& out) {
    static const quint8 first[20] = {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
    quint8 other[20] = {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
    out.Record(idXF, first, 20);
    for (int i = 1; i < 15; ++i) {
        other[0] = i <= 2 ? 1 : i <= 4 ? 2 : 0;
        out.Record(idXF, other, 20);
    }
}

void writeStyles(TBiffBuffer& out) {
    static const quint8 styles[6][4] = {{0x10, 0x80, 0x04, 0xFF}, {0x11, 0x80, 0x07, 0xFF},
                                        {0x00, 0x80, 0x00, 0xFF}, {0x12, 0x80, 0x05, 0xFF},
                                        {0x13, 0x80, 0x03, 0xFF}, {0x14, 0x80, 0x06, 0xFF}};
    for (const auto& style : styles)
        out.Record(idStyle, style, 4);
}

// Pass 1: checks, fonts and number formats.
void collectFontsAndFormats(TWriteContext& c) {
    const TXLSWorkbook& wb = c.Workbook;
    // Sized here, once per sheet and then per range, so that pass 3 and WriteSheet can index
    // Cells[sheet][range] directly in the same order.
    c.Cells.resize(size_t(wb.SheetCount()));
    for (int s = 0; s < wb.SheetCount(); ++s) {
        const TXLSWorksheet& sheet = wb.Sheet(s);
        checkSheet(sheet);
        std::vector<TRangeCells>& cells = c.Cells[size_t(s)];
        cells.resize(size_t(sheet.RangeCount()));
        for (int i = 0; i < sheet.RangeCount(); ++i) {
            base::CheckMemoryReserve();
            const TXLSRange& range = sheet.RangeAt(i);
            checkRange(range);
            cells[size_t(i)].Font = c.Fonts.IndexOf(range.Font);
            cells[size_t(i)].Format = c.Formats.IndexOf(range.NumberFormat);
        }
    }
}

// Pass 3: cell formats and shared strings.
void collectXFsAndStrings(TWriteContext& c) {
    const TXLSWorkbook& wb = c.Workbook;
    for (int s = 0; s < wb.SheetCount(); ++s) {
        const TXLSWorksheet& sheet = wb.Sheet(s);
        std::vector<TRangeCells>& cells = c.Cells[size_t(s)];
        for (int i = 0; i < sheet.RangeCount(); ++i) {
            base::CheckMemoryReserve();
            const TXLSRange& range = sheet.RangeAt(i);
            TRangeCells& cell = cells[size_t(i)];
            // BuildXF gets the font and format numbers found in pass 1 and may add border and fill
            // colours to the palette, which is why the PALETTE record is written only after this
            // pass.
            cell.XF = c.XFs.IndexOf(BuildXF(range, cell.Font, cell.Format, c.Palette));
            // Numeric ranges and empty texts keep String at -1 and add nothing to the
            // shared-string table.
            if (range.IsNumeric())
                continue;
            const QString text = range.Text();
            if (text.isEmpty())
                continue;
            // This check runs after the globals up to the style XFs are already in the stream; the
            // stream lives only in memory, so the throw still leaves no file written.
            if (text.size() > TExcelWriter::MaxTextLength)
                refuse(sheet, QStringLiteral("текст в строке %1, столбце %2 из %3 символов, а ячейка вмещает %4")
                                  .arg(qint64(range.FirstRow()) + 1)
                                  .arg(qint64(range.FirstCol()) + 1)
                                  .arg(text.size())
                                  .arg(TExcelWriter::MaxTextLength));
            cell.String = qint32(c.Strings.Add(text));
        }
    }
}

} // namespace

namespace {

// "&L" left, "&C" centre, "&R" right, each only when set.
QString joinHeader(const QString& left, const QString& centre, const QString& right) {
    // Empty parts are left out, and three empty parts give an empty text: left "A" and right "B"
    // give "&LA&RB".
    QString text;
    if (!left.isEmpty())
        text += QLatin1String("&L") + left;
    if (!centre.isEmpty())
        text += QLatin1String("&C") + centre;
    if (!right.isEmpty())
        text += QLatin1String("&R") + right;
    return text;
}

} // namespace

QString PageHeaderText(const TXLSPageSetup& p) {
    return joinHeader(p.LeftHeader, p.CenterHeader, p.RightHeader);
}

QString PageFooterText(const TXLSPageSetup& p) {
    return joinHeader(p.LeftFooter, p.CenterFooter, p.RightFooter);
}

void WriteBOF(TBiffBuffer& out, quint16 type, quint32 lowestVersion) {
    // The header declares a 16-byte body, which the six fields below must fill exactly: 2 + 2 + 2
    // + 2 + 4 + 4 = 16.
    out.Header(idBOF, 16);
    out.U16(0x0600);
    out.U16(type);
    out.U16(3515); // build
    out.U16(1996); // year
    out.U32(0);    // history flags
    out.U32(lowestVersion);
}

std::string SheetLabel(const TXLSWorksheet& sheet) {
    return "\"" + sheet.Name().toStdString() + "\"";
}

QByteArray TExcelWriter::WorkbookStream(const TXLSWorkbook& workbook) {
    return BuildWorkbookStream(workbook).ToByteArray();
}

// The stream grows with the workbook: each cell range and each block of
// rows is a safe point of the memory reserve (base/memoryreserve.h).
TBiffBuffer BuildWorkbookStream(const TXLSWorkbook& workbook) {
    // The reserve scope covers the whole build, including every sheet written below.
    base::TMemoryReserveScope reserve;
    if (workbook.SheetCount() == 0)
        throw std::runtime_error(QStringLiteral("В книге нет ни одного листа").toStdString());

    TWriteContext c(workbook);
    TBiffBuffer& out = c.Stream;
    // Pass 1 runs before any record, so sheet and range limits throw before the stream holds
    // anything, and the font and format tables are complete when their records are written.
    collectFontsAndFormats(c);

    WriteBOF(out, 0x0005, 0x0600);
    out.WordRecord(idInterfaceHdr, 1252);
    out.WordRecord(idMMS, 0);
    out.Record(idInterfaceEnd, nullptr, 0);
    writeWriteAccess(out, workbook.UserName());
    out.WordRecord(idCodePage, 1252);
    out.WordRecord(idDSF, 0);
    out.Record(idExcel9File, nullptr, 0);
    {
        TBiffBuffer body;
        for (int s = 0; s < workbook.SheetCount(); ++s)
            body.U16(quint16(s));
        out.Record(idTabId, body);
    }
    static const std::pair<quint16, quint16> beforeWindow[] = {
        {idFnGroupCount, 14}, {idWindowProtect, 0}, {idProtect, 0},
        {idPassword, 0},      {idProt4Rev, 0},      {idProt4RevPass, 0}};
    for (auto [id, value] : beforeWindow)
        out.WordRecord(id, value);
    // The header declares 18 bytes, which the nine 16-bit values that follow fill exactly.
    out.Header(idWindow1, 18);
    for (quint16 v : {360, 30, 7454, 6240, 0x0038, 0, 0, 1, 600})
        out.U16(v);
    static const std::pair<quint16, quint16> afterWindow[] = {
        {idBackup, 0},    {idHideObj, 0},     {id1904, 0},
        {idPrecision, 1}, {idRefreshAll, 0},  {idBookBool, 0}};
    for (auto [id, value] : afterWindow)
        out.WordRecord(id, value);

    for (const TXLSFont& font : c.Fonts.Fonts())
        writeFont(c, font);
    for (const auto& format : c.Formats.Formats())
        writeFormat(out, format);

    // The fifteen style XFs precede the cell XFs; pass 3 runs only now, after every FONT record
    // has taken its palette colour.
    writeStyleXFs(out);
    collectXFsAndStrings(c);
    for (const TXFBody& body : c.XFs.Bodies())
        out.Record(idXF, body.data(), body.size());
    // PALETTE is written only when some colour request changed the palette; each colour keeps only
    // its low 24 bits.
    if (c.Palette.Changed()) {
        TBiffBuffer body;
        body.U16(56);
        for (TColor color : c.Palette.Colors())
            body.U32(color & 0xFFFFFF); // red, green, blue, 0
        out.Record(idPalette, body);
    }
    writeStyles(out);
    out.WordRecord(idUsesElfs, 0);

    std::vector<size_t> offsetFields;
    for (int s = 0; s < workbook.SheetCount(); ++s) {
        const QString& name = workbook.Sheet(s).Name();
        TBiffBuffer body;
        body.U32(0); // the sheet's BOF offset, patched below
        body.U16(0);
        body.U8(quint8(name.size()));
        body.U8(0x01);
        body.Utf16(name);
        // The offset field sits right after the 4-byte record header (id and length): a BOUNDSHEET
        // that starts at stream position 1000 has its field at 1004.
        offsetFields.push_back(out.Size() + 4);
        out.Record(idBoundSheet, body);
    }
    {
        TBiffBuffer body;
        body.U16(7);
        body.U16(7);
        out.Record(idCountry, body);
    }
    // The shared-string table is left out entirely when no range contributed text.
    if (c.Strings.Count() > 0)
        c.Strings.WriteTo(out);
    out.Record(idEOF, nullptr, 0);

    for (int s = 0; s < workbook.SheetCount(); ++s) {
        // Each sheet's offset is patched with the stream size just before WriteSheet appends that
        // sheet's substream, which is exactly where the substream begins.
        out.Patch32(offsetFields[size_t(s)], quint32(out.Size()));
        WriteSheet(c, s);
    }
    return std::move(c.Stream);
}

void TExcelWriter::Write(const TXLSWorkbook& workbook, QIODevice& out) {
    // The whole stream is built before the device gets a byte, so a model error leaves out
    // untouched.
    const TBiffBuffer stream = BuildWorkbookStream(workbook);
    WriteCompoundFile(QStringLiteral("Workbook"), stream.Data(), stream.Size(), out);
}

void TExcelWriter::Save(const TXLSWorkbook& workbook, const QString& fileName) {
    // The stream is built before the file is opened, so any limit error throws while the existing
    // file is still as it was.
    const TBiffBuffer stream = BuildWorkbookStream(workbook);
    base::TFileOutput out(fileName);
    auto failed = [&fileName](const QString& why) {
        return std::runtime_error(QStringLiteral("Не удалось записать %1: %2").arg(fileName, why).toStdString());
    };
    if (!out.open())
        throw failed(out.errorString());
    // Only std::runtime_error from WriteCompoundFile is rewrapped; its text goes through
    // SystemReason before it becomes the message.
    try {
        WriteCompoundFile(QStringLiteral("Workbook"), stream.Data(), stream.Size(), out.device());
    } catch (const std::runtime_error& e) {
        // The unfinished file is dropped with out; a write the system
        // refused says why in the user's language.
        throw failed(base::SystemReason(QString::fromUtf8(e.what())));
    }
    if (!out.commit())
        throw failed(out.errorString());
}

} // namespace tamsel::reports::xls
