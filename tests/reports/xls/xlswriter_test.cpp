// The workbook stream, record by record.
#include "biffrecords.h"
#include "reports/xls/xlswriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel::reports::xls;
using tamsel::test::BiffRecord;
using tamsel::test::ReadBiffRecords;
using tamsel::test::RecordsWithId;
using tamsel::test::Substream;

namespace {

// Record identifiers that these tests look for in the stream.
enum : quint16 {
    idContinue = 0x003C,
    idWriteAccess = 0x005C,
    idFont = 0x0031,
    idPalette = 0x0092,
    idMulBlank = 0x00BE,
    idDBCell = 0x00D7,
    idXF = 0x00E0,
    idMergedCells = 0x00E5,
    idSST = 0x00FC,
    idLabelSST = 0x00FD,
    idExtSST = 0x00FF,
    idBoundSheet = 0x0085,
    idDimensions = 0x0200,
    idBlank = 0x0201,
    idNumber = 0x0203,
    idRow = 0x0208,
    idIndex = 0x020B,
    idWindow2 = 0x023E,
    idBOF = 0x0809,
};

// Parses the stream the writer builds in memory; a false complete flag fails the calling test.
std::vector<BiffRecord> recordsOf(const TXLSWorkbook& wb) {
    bool complete = false;
    auto records = ReadBiffRecords(TExcelWriter::WorkbookStream(wb), &complete);
    EXPECT_TRUE(complete);
    return records;
}

// The pointer points into records, so it is valid only while that vector lives.
const BiffRecord* firstWithId(const std::vector<BiffRecord>& records, quint16 id) {
    for (const BiffRecord& r : records)
        if (r.id == id)
            return &r;
    return nullptr;
}

// The strings of the SST as a reader joins them across CONTINUE records:
// a string cut by a record boundary goes on after a fresh option byte.
QStringList decodeSST(const std::vector<BiffRecord>& globals) {
    // Takes the SST body after its first 8 bytes, which hold the two counts, then the bodies of
    // the CONTINUE records that follow it, in order.
    std::vector<QByteArray> chunks;
    for (size_t i = 0; i < globals.size(); ++i) {
        if (globals[i].id != idSST)
            continue;
        chunks.push_back(globals[i].body.mid(8));
        for (size_t k = i + 1; k < globals.size() && globals[k].id == idContinue; ++k)
            chunks.push_back(globals[k].body);
    }
    QStringList strings;
    size_t chunk = 0;
    qsizetype at = 0;
    // byte steps over exhausted chunks and yields 0 once all of them are used.
    auto byte = [&]() -> quint8 {
        while (chunk < chunks.size() && at >= chunks[chunk].size()) {
            ++chunk;
            at = 0;
        }
        return chunk < chunks.size() ? quint8(chunks[chunk][at++]) : 0;
    };
    while (true) {
        while (chunk < chunks.size() && at >= chunks[chunk].size()) {
            ++chunk;
            at = 0;
        }
        if (chunk >= chunks.size())
            break;
        // Each string starts with a 16-bit count, low byte first, then an option byte expected to
        // be 0x01; after it, the loop reads two bytes per character.
        int count = byte();
        count |= byte() << 8;
        EXPECT_EQ(byte(), 0x01);
        QString s;
        for (int i = 0; i < count; ++i) {
            // A chunk that ends between characters means the string went on in a CONTINUE record,
            // whose first byte must again be the option byte.
            if (at >= chunks[chunk].size()) {
                ++chunk;
                at = 0;
                EXPECT_EQ(byte(), 0x01) << "continued characters start with the option byte";
            }
            const quint8 lo = byte();
            const quint8 hi = byte();
            // Characters are little-endian 16-bit units, so a surrogate pair is read as two
            // QChars.
            s += QChar(char16_t(lo | hi << 8));
        }
        strings << s;
    }
    return strings;
}

TEST(XlsWriter, EmptySheet) {
    TXLSWorkbook wb;
    wb.AddSheet();
    const auto records = recordsOf(wb);
    const auto globals = Substream(records, 0);
    const auto sheet = Substream(records, 1);
    // Each substream opens with a BOF record, and its type field at offset 2 differs between
    // globals and sheet.
    EXPECT_EQ(globals.front().u16(2), 0x0005);
    EXPECT_EQ(sheet.front().u16(2), 0x0010);
    EXPECT_EQ(firstWithId(globals, idSST), nullptr);
    EXPECT_EQ(firstWithId(globals, idExtSST), nullptr);
    // BOUNDSHEET holds the stream offset of the sheet's BOF record.
    EXPECT_EQ(firstWithId(globals, idBoundSheet)->u32(0), quint32(sheet.front().offset));

    const BiffRecord* index = firstWithId(sheet, idIndex);
    ASSERT_NE(index, nullptr);
    // With no rows, the INDEX and DIMENSIONS bodies are all zero and no row, cell or merge record
    // is written.
    EXPECT_EQ(index->body, QByteArray(16, '\0'));
    EXPECT_EQ(firstWithId(sheet, idDimensions)->body, QByteArray(14, '\0'));
    for (quint16 id : {idRow, idDBCell, idMergedCells, idNumber, idLabelSST, idBlank})
        EXPECT_EQ(firstWithId(sheet, id), nullptr) << std::hex << id;
    EXPECT_EQ(firstWithId(sheet, idWindow2)->u16(0), 0x06B6);
}

TEST(XlsWriter, SharedStringsAcrossRecords) {
    // A string longer than one record, a string that must open a new record
    // because the first holds exactly its limit, and many short ones.
    struct Case {
        const char* name;
        QStringList texts;
    };
    QStringList many;
    // Lengths cycle through 1 to 37 and letters through 32, so strings repeat every 1,184 cells
    // and later records end at many different places.
    for (int i = 0; i < 5000; ++i)
        many << QString(1 + i % 37, QChar(0x0410 + i % 32));
    const Case cases[] = {
        {"one long", {QString(5000, QChar(0x0416))}},
        {"full record", {QString(4000, 'a'), QString(105, 'b'), "xyz"}},
        {"many", many},
    };
    for (const Case& c : cases) {
        TXLSWorkbook wb;
        TXLSWorksheet& sheet = wb.AddSheet();
        for (int i = 0; i < c.texts.size(); ++i)
            sheet.Range(0, i, 0, i).SetValue(c.texts[i]);
        const auto globals = Substream(recordsOf(wb), 0);
        const BiffRecord* sst = firstWithId(globals, idSST);
        ASSERT_NE(sst, nullptr) << c.name;
        // Both counts equal the number of cells, even with the repeats in the many case, so each
        // cell has its own SST entry.
        EXPECT_EQ(sst->u32(0), quint32(c.texts.size())) << c.name;
        EXPECT_EQ(sst->u32(4), quint32(c.texts.size())) << c.name;
        EXPECT_EQ(decodeSST(globals), c.texts) << c.name;
        // No record body in the globals is over 8224 bytes.
        for (const BiffRecord& r : globals)
            EXPECT_LE(r.body.size(), 8224) << c.name;
    }

    {
        TXLSWorkbook wb;
        wb.AddSheet().Range(0, 0, 0, 0).SetValue(QString(5000, 'z'));
        const auto globals = Substream(recordsOf(wb), 0);
        size_t at = size_t(firstWithId(globals, idSST) - globals.data());
        EXPECT_EQ(globals[at].body.size(), 8223); // counts, header, 8212 bytes of text
        ASSERT_EQ(globals[at + 1].id, idContinue);
        // 5000 characters take 10000 bytes. The SST got 8212 of them, leaving 1788, and the option
        // byte that opens the CONTINUE makes 1789.
        EXPECT_EQ(globals[at + 1].body.size(), 1789);
        EXPECT_EQ(quint8(globals[at + 1].body[0]), 0x01);
        EXPECT_EQ(globals[at + 2].id, idExtSST);
    }
    {
        TXLSWorkbook wb;
        TXLSWorksheet& sheet = wb.AddSheet();
        sheet.Range(0, 0, 0, 0).SetValue(QString(4000, 'a'));
        sheet.Range(0, 1, 0, 1).SetValue(QString(105, 'b'));
        sheet.Range(0, 2, 0, 2).SetValue(QStringLiteral("xyz"));
        const auto globals = Substream(recordsOf(wb), 0);
        size_t at = size_t(firstWithId(globals, idSST) - globals.data());
        // 8 bytes of counts, 3 + 8000 for the first string and 3 + 210 for the second make exactly
        // 8224. The third string therefore opens the CONTINUE with its header: count 3, the option
        // byte, then its first character.
        EXPECT_EQ(globals[at].body.size(), 8224);
        ASSERT_EQ(globals[at + 1].id, idContinue);
        EXPECT_EQ(globals[at + 1].body.left(4), QByteArray("\x03\x00\x01x", 4));
    }
}

TEST(XlsWriter, RowBlocksAndIndex) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    // 33 rows make one block of 32 rows and one of 1.
    for (int r = 0; r < 33; ++r)
        sheet.Range(1, r, 1, r).SetValue(r);
    const auto records = recordsOf(wb);
    const auto sheetRecords = Substream(records, 1);
    const auto dbcells = RecordsWithId(sheetRecords, idDBCell);
    ASSERT_EQ(dbcells.size(), 2u);
    const BiffRecord* index = firstWithId(sheetRecords, idIndex);
    // 16 fixed bytes plus a 4-byte DBCELL offset per block; the field at 4 is the first row and
    // the one at 8 is the row after the last.
    ASSERT_EQ(index->body.size(), 16 + 8);
    EXPECT_EQ(index->u32(4), 0u);
    EXPECT_EQ(index->u32(8), 33u);
    auto at = [&records](qsizetype offset) -> const BiffRecord* {
        for (const BiffRecord& r : records)
            if (r.offset == offset)
                return &r;
        return nullptr;
    };
    for (size_t b = 0; b < 2; ++b) {
        EXPECT_EQ(index->u32(qsizetype(16 + 4 * b)), quint32(dbcells[b].offset));
        // A DBCELL's first field is the distance back to its block's first ROW record.
        const BiffRecord* firstRow = at(dbcells[b].offset - dbcells[b].u32(0));
        ASSERT_NE(firstRow, nullptr);
        EXPECT_EQ(firstRow->id, idRow);
        EXPECT_EQ(firstRow->u16(0), b * 32);
        // The first cell offset counts from the block's second ROW record.
        const BiffRecord* firstCell = at(firstRow->offset + 20 + dbcells[b].u16(4));
        ASSERT_NE(firstCell, nullptr);
        EXPECT_EQ(firstCell->id, idNumber);
        EXPECT_EQ(firstCell->u16(0), b * 32);
    }
    // Each DBCELL holds 4 bytes plus a 2-byte offset per row of its block: 32 rows, then 1.
    EXPECT_EQ(dbcells[0].body.size(), 4 + 2 * 32);
    EXPECT_EQ(dbcells[1].body.size(), 4 + 2 * 1);
}

TEST(XlsWriter, MergedRangeWritesValueAndBlanks) {
    TXLSWorkbook wb;
    // The arguments are first column, first row, last column and last row: columns 1 to 3, rows 2
    // and 3.
    TXLSRange& range = wb.AddSheet().Range(1, 2, 3, 3);
    range.SetValue(5);
    range.Borders[EdgeTop].LineStyle = 1;
    const auto records = recordsOf(wb);
    const auto sheet = Substream(records, 1);

    const BiffRecord* number = firstWithId(sheet, idNumber);
    ASSERT_NE(number, nullptr);
    // The value goes in the top-left cell, row 2 and column 1, read at offsets 0 and 2.
    EXPECT_EQ(number->u16(0), 2);
    EXPECT_EQ(number->u16(2), 1);
    EXPECT_EQ(number->f64(6), 5.0);
    const quint16 xf = number->u16(4);

    const auto blanks = RecordsWithId(sheet, idMulBlank);
    ASSERT_EQ(blanks.size(), 2u);
    // The rest of the area is blanks with the number's XF. Row 2 covers columns 2 to 3 and row 3
    // covers columns 1 to 3, each MULBLANK giving the row, the first column, one XF per cell and
    // the last column.
    EXPECT_EQ(blanks[0].body, QByteArray::fromHex("02000200") + number->body.mid(4, 2).repeated(2) +
                                  QByteArray::fromHex("0300"));
    EXPECT_EQ(blanks[1].body, QByteArray::fromHex("03000100") + number->body.mid(4, 2).repeated(3) +
                                  QByteArray::fromHex("0300"));
    const auto merged = RecordsWithId(sheet, idMergedCells);
    ASSERT_EQ(merged.size(), 1u);
    // One area: count 1, rows 2 to 3, columns 1 to 3.
    EXPECT_EQ(merged[0].body, QByteArray::fromHex("0100" "0200" "0300" "0100" "0300"));

    const auto xfs = RecordsWithId(Substream(records, 0), idXF);
    ASSERT_LT(xf, xfs.size());
    EXPECT_EQ(xfs[xf].u16(8), 0x7C00 | 0x0020);
    EXPECT_EQ(xfs[xf].u16(10) >> 8 & 0xF, 1); // top line style
}

TEST(XlsWriter, CustomFillColourTakesThePaletteSlotAfterTheBasics) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    TXLSRange& plain = sheet.Range(0, 0, 0, 0);
    plain.FillPattern = 17;
    plain.FillColor = clWhite;
    TXLSRange& custom = sheet.Range(1, 0, 1, 0);
    custom.FillPattern = 17;
    custom.FillColor = 0x563412; // red 12, green 34, blue 56
    const auto records = recordsOf(wb);
    const auto globals = Substream(records, 0);
    const BiffRecord* palette = firstWithId(globals, idPalette);
    ASSERT_NE(palette, nullptr);
    // The palette lists 56 entries. Skipping the count and 16 four-byte entries reaches the custom
    // colour, stored as red, green, blue and a zero byte.
    EXPECT_EQ(palette->u16(0), 56);
    EXPECT_EQ(palette->body.mid(2 + 16 * 4, 4), QByteArray::fromHex("12345600"));

    const auto xfs = RecordsWithId(globals, idXF);
    const auto cells = RecordsWithId(Substream(records, 1), idBlank);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(xfs[cells[0].u16(4)].u16(18) & 0x7F, 9);  // white
    EXPECT_EQ(xfs[cells[1].u16(4)].u16(18) & 0x7F, 24); // the replaced entry
    EXPECT_EQ(xfs[cells[1].u16(4)].u32(14) >> 26, 1u);  // solid

    TXLSWorkbook basic;
    // A colour that matches a basic entry needs no PALETTE record.
    basic.AddSheet().Range(0, 0, 0, 0).FillColor = 0x0000FF; // red: a basic colour
    EXPECT_EQ(firstWithId(Substream(recordsOf(basic), 0), idPalette), nullptr);
}

TEST(XlsWriter, EqualFormatsShareOneXFAndFontsHaveNormalAndBoldWeights) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    for (int c = 0; c < 3; ++c) {
        TXLSRange& r = sheet.Range(c, 0, c, 0);
        r.SetValue(QStringLiteral("t%1").arg(c));
        r.Borders[EdgeLeft].LineStyle = 1;
        if (c == 2)
            r.Font.Style = TXLSFont::fsBold;
    }
    const auto records = recordsOf(wb);
    const auto labels = RecordsWithId(Substream(records, 1), idLabelSST);
    ASSERT_EQ(labels.size(), 3u);
    // The first two ranges have equal formats and share one XF; bold gives the third its own.
    EXPECT_EQ(labels[0].u16(4), labels[1].u16(4));
    EXPECT_NE(labels[0].u16(4), labels[2].u16(4));

    const auto fonts = RecordsWithId(Substream(records, 0), idFont);
    ASSERT_EQ(fonts.size(), 6u); // four defaults, the plain and the bold font
    // Only the last font is bold.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(fonts[i].u16(6), 400) << i;
    EXPECT_EQ(fonts[5].u16(6), 700);
    // The bold range's XF names file font 6 (no font 4 exists).
    const auto xfs = RecordsWithId(Substream(records, 0), idXF);
    EXPECT_EQ(xfs[labels[2].u16(4)].u16(0), 6);
}

TEST(XlsWriter, WriteAccessHoldsACountedString) {
    TXLSWorkbook wb;
    wb.AddSheet();
    wb.SetUserName(QString(66, QChar(0x0419)));
    auto records = recordsOf(wb);
    const BiffRecord* access = firstWithId(records, idWriteAccess);
    ASSERT_NE(access, nullptr);
    // 112 bytes: 2 for the count, 1 option byte, 108 for 54 two-byte characters and one pad blank.
    ASSERT_EQ(access->body.size(), 112);
    EXPECT_EQ(access->u16(0), 54); // as many characters as fit
    EXPECT_EQ(quint8(access->body[2]), 0x01);
    EXPECT_EQ(access->u16(3), 0x0419);
    EXPECT_EQ(access->body.mid(3 + 108), QByteArray(1, ' '));

    wb.SetUserName("Tesvik");
    records = recordsOf(wb);
    access = firstWithId(records, idWriteAccess);
    // A short name fills the same 112 bytes: 3 of header, 12 for six characters, then 97 blanks.
    EXPECT_EQ(access->body.left(3), QByteArray::fromHex("060001"));
    EXPECT_EQ(access->body.mid(3, 12), QByteArray("T\0e\0s\0v\0i\0k\0", 12));
    EXPECT_EQ(access->body.mid(15), QByteArray(97, ' '));
}

TEST(XlsWriter, RangesWithoutTextWriteBlanksWithTheirFormat) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    sheet.Range(0, 0, 0, 0).Borders[EdgeBottom].LineStyle = 2; // no value at all
    sheet.Range(1, 0, 1, 0).SetValue(QString());                // empty text
    sheet.Range(2, 0, 2, 0).SetValue(QStringLiteral("a"));
    sheet.Range(0, 1, 2, 1).FillPattern = 17; // merged, no value
    const auto records = recordsOf(wb);
    const auto sheetRecords = Substream(records, 1);

    const auto labels = RecordsWithId(sheetRecords, idLabelSST);
    // Only the non-empty text becomes a label, at row 0, column 2, with SST index 0; the empty
    // text is not shared.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].u16(2), 2);
    EXPECT_EQ(labels[0].u32(6), 0u);
    EXPECT_EQ(decodeSST(Substream(records, 0)), QStringList{"a"});

    // The formatted cell with no value and the empty-text cell become single BLANK records, and
    // the first keeps its bottom border.
    const auto blanks = RecordsWithId(sheetRecords, idBlank);
    ASSERT_EQ(blanks.size(), 2u);
    const auto xfs = RecordsWithId(Substream(records, 0), idXF);
    EXPECT_EQ(xfs[blanks[0].u16(4)].u16(10) >> 12, 2); // the bottom border is kept
    const auto mul = RecordsWithId(sheetRecords, idMulBlank);
    ASSERT_EQ(mul.size(), 1u);
    // The merged area with no value becomes one MULBLANK from column 0 to 2.
    EXPECT_EQ(mul[0].u16(2), 0); // from the first column of the area
    EXPECT_EQ(mul[0].u16(mul[0].body.size() - 2), 2);
}

TEST(XlsWriter, MergedCellsAreSplitIntoRecordsOf1026Areas) {
    TXLSWorkbook wb;
    TXLSWorksheet& sheet = wb.AddSheet();
    for (int r = 0; r < 1100; ++r)
        sheet.Range(0, r, 1, r).SetValue(r);
    const auto sheetRecords = Substream(recordsOf(wb), 1);
    const auto merged = RecordsWithId(sheetRecords, idMergedCells);
    ASSERT_EQ(merged.size(), 2u);
    // 1100 two-cell areas: 1026 fill the first record, whose 2 + 8 × 1026 = 8210 bytes stay under
    // 8224, and the other 74 go in a second MERGEDCELLS record, not a CONTINUE.
    EXPECT_EQ(merged[0].u16(0), 1026);
    EXPECT_EQ(merged[0].body.size(), 2 + 8 * 1026);
    EXPECT_EQ(merged[1].u16(0), 74);
    EXPECT_EQ(merged[1].u16(2), 1026); // first row of the 1027th area
    EXPECT_EQ(firstWithId(sheetRecords, idContinue), nullptr);
}

TEST(XlsWriter, WhatDoesNotFitIsRefusedAndTheFileKept) {
    struct Case {
        const char* name;
        std::function<void(TXLSWorksheet&)> fill;
    };
    // Each case pushes the second sheet past a limit: a row above 65535, a column above 255, a
    // height above 8192 twips, or a text, number format or header that is too long.
    const Case cases[] = {
        {"row 65536", [](TXLSWorksheet& s) { s.Range(0, 65536, 0, 65536); }},
        {"column 256", [](TXLSWorksheet& s) { s.Range(250, 0, 256, 0); }},
        {"largest row", [](TXLSWorksheet& s) { s.Range(0, 0, 0, INT_MAX); }},
        {"row entry", [](TXLSWorksheet& s) { s.Row(70000); }},
        {"column entry", [](TXLSWorksheet& s) { s.Col(300); }},
        {"row height", [](TXLSWorksheet& s) { s.Row(1).Height = 2000; }},
        // A row takes 8,192 twips at most: 410 points do not fit.
        {"row height of 410 points", [](TXLSWorksheet& s) { s.Row(1).Height = 410; }},
        {"long text",
         [](TXLSWorksheet& s) { s.Range(0, 0, 0, 0).SetValue(QString(40000, 'x')); }},
        {"long format", [](TXLSWorksheet& s) { s.Range(0, 0, 0, 0).NumberFormat = QString(300, '0'); }},
        {"long header", [](TXLSWorksheet& s) { s.PageSetup.CenterHeader = QString(300, 'h'); }},
    };
    // kept already holds content, so a failed save can be shown to leave it untouched; fresh must
    // never be created.
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.xls"), fresh = dir.filePath("fresh.xls");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    TExcelWriter writer;
    for (const Case& c : cases) {
        TXLSWorkbook wb;
        wb.AddSheet().Range(0, 0, 0, 0).SetValue(1);
        TXLSWorksheet& sheet = wb.AddSheet();
        sheet.SetName("Page 2");
        c.fill(sheet);
        try {
            writer.Save(wb, kept);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const std::runtime_error& e) {
            // The error message names the failing sheet in quotes.
            EXPECT_NE(std::string(e.what()).find("\"Page 2\""), std::string::npos) << e.what();
        }
        EXPECT_THROW(writer.Save(wb, fresh), std::runtime_error) << c.name;
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old content") << c.name;
        EXPECT_FALSE(QFile::exists(fresh)) << c.name;
    }

    // The last row and column themselves fit, and so does the tallest row
    // (409 points, in twips).
    TXLSWorkbook edge;
    TXLSWorksheet& sheet = edge.AddSheet();
    // The largest indices, row 65535 and column 255, are accepted. 409 points make 8180 twips,
    // under 8192, while 410 would make 8200.
    sheet.Range(255, 65535, 255, 65535).SetValue(QStringLiteral("last"));
    sheet.Row(65535).Height = 409;
    writer.Save(edge, fresh);
    EXPECT_TRUE(QFile::exists(fresh));
    const auto records = ReadBiffRecords(TExcelWriter::WorkbookStream(edge));
    const auto rows = RecordsWithId(Substream(records, 1), idRow);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].u16(0), 65535);
    // Heights are points in the model and are written times 20, as twips.
    EXPECT_EQ(rows[0].u16(6), 409 * 20);
    const auto label = RecordsWithId(Substream(records, 1), idLabelSST);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].u16(0), 65535);
    EXPECT_EQ(label[0].u16(2), 255);

    // A workbook without sheets cannot be saved.
    EXPECT_THROW(writer.Save(TXLSWorkbook(), dir.filePath("none.xls")), std::runtime_error);
}

TEST(XlsWriter, SaveIntoAMissingFolderFailsClearly) {
    TXLSWorkbook wb;
    wb.AddSheet();
    QTemporaryDir dir;
    // QTemporaryDir creates only its top folder, so no/such/folder does not exist, and the error
    // must name the full path.
    const QString path = dir.filePath("no/such/folder/book.xls");
    try {
        TExcelWriter().Save(wb, path);
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
    }
}

} // namespace
