/*
 * Builds the tables the workbook writer numbers styles with: a 56-entry palette that puts new
 * colours into free entries, font and cell-format lists numbered by first use, and a number-format
 * table matched without regard to case. BuildXF packs a range's alignment, borders and fill into a
 * 20-byte cell-format body, asking the palette for each border and fill colour, and the XF table
 * then numbers the distinct bodies. Each IndexOf throws std::runtime_error once an index would
 * pass 0xFFFF, while the palette falls back to index 8 when no entry is free.
 */
#include "reports/xls/xlsstyles.h"

#include "reports/xls/xlscolors.h"

#include <algorithm>
#include <stdexcept>

namespace tamsel::reports::xls {

namespace {

// Folds v into the running hash h using shifted copies of h, so the same fields taken in another
// order give a different result.
size_t mix(size_t h, size_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

} // namespace

// ---- palette --------------------------------------------------------------

TXLSPalette::TXLSPalette() : colors_(kDefaultPalette) {}

quint16 TXLSPalette::ColorIndex(TColor color) {
    const TColor rgb = ResolveColor(color);
    // A colour answered before gets the same index at once, and the later steps never run twice
    // for one colour.
    if (auto it = answered_.find(rgb); it != answered_.end())
        return it->second;
    if (std::find(used_.begin(), used_.end(), rgb) == used_.end())
        used_.push_back(rgb);

    // Entry i of colors_ is file index 8 + i (entry 3 gives 11); 8 also stands when no entry is
    // free.
    quint16 index = 8;
    auto same = std::find(colors_.begin(), colors_.end(), rgb);
    if (same != colors_.end()) {
        index = quint16(8 + (same - colors_.begin()));
    } else {
        // rgb is already in used_ but sits in no entry, so only entries holding basic colours or
        // colours asked for earlier are passed over.
        for (size_t i = 0; i < colors_.size(); ++i) {
            if (IsBasicColor(colors_[i]) ||
                std::find(used_.begin(), used_.end(), colors_[i]) != used_.end())
                continue;
            colors_[i] = rgb;
            changed_ = true;
            index = quint16(8 + i);
            break;
        }
    }
    answered_.emplace(rgb, index);
    return index;
}

// ---- fonts ----------------------------------------------------------------

size_t TXLSFontTable::FontHash::operator()(const TXLSFont& f) const noexcept {
    size_t h = qHash(f.Name);
    h = mix(h, size_t(f.Size));
    h = mix(h, f.Color);
    return mix(h, size_t(f.Style) | size_t(f.Charset) << 8 | size_t(f.Pitch) << 16);
}

namespace {

TXLSFont standardFont() {
    TXLSFont font;
    font.Color = clWindowText;
    return font;
}

} // namespace

TXLSFontTable::TXLSFontTable() : fonts_(std::vector<TXLSFont>(4, standardFont())) {}

quint16 TXLSFontTable::IndexOf(const TXLSFont& font) {
    const size_t position = fonts_.PositionOf(font);
    // Position 0 gives 1; a font first seen after the four defaults sits at position 4 and gets 5.
    if (position + 1 > 0xFFFF)
        throw std::runtime_error("the workbook uses more fonts than a file can hold");
    return quint16(position + 1);
}

// ---- number formats -------------------------------------------------------

TXLSFormatTable::TXLSFormatTable() {
    formats_ = {
        {5, QStringLiteral(u"#,##0\"р.\";\\-#,##0\"р.\"")},
        {6, QStringLiteral(u"#,##0\"р.\";[Red]\\-#,##0\"р.\"")},
        {7, QStringLiteral(u"#,##0.00\"р.\";\\-#,##0.00\"р.\"")},
        {8, QStringLiteral(u"#,##0.00\"р.\";[Red]\\-#,##0.00\"р.\"")},
        {42, QStringLiteral(u"_-* #,##0\"р.\"_-;\\-* #,##0\"р.\"_-;_-* \"-\"\"р.\"_-;_-@_-")},
        {41, QStringLiteral(u"_-* #,##0_р_._-;\\-* #,##0_р_._-;_-* \"-\"_р_._-;_-@_-")},
        {44, QStringLiteral(u"_-* #,##0.00\"р.\"_-;\\-* #,##0.00\"р.\"_-;_-* \"-\"??\"р.\"_-;_-@_-")},
        {43, QStringLiteral(u"_-* #,##0.00_р_._-;\\-* #,##0.00_р_._-;_-* \"-\"??_р_._-;_-@_-")},
    };
    for (const Format& f : formats_)
        byFolded_.insert(f.Text.toCaseFolded(), f.Index);
}

quint16 TXLSFormatTable::IndexOf(const QString& format) {
    if (format.isEmpty())
        return 0;
    // A format seen before in any case returns its first index, and the stored text keeps the case
    // of its first use.
    const QString folded = format.toCaseFolded();
    if (auto it = byFolded_.constFind(folded); it != byFolded_.constEnd())
        return *it;
    // Custom indices run from 50 up to 0xFFFE; the check comes before the increment, so
    // nextCustom_ never wraps to 0.
    if (nextCustom_ == 0xFFFF)
        throw std::runtime_error("the workbook uses more number formats than a file can hold");
    const quint16 index = nextCustom_++;
    formats_.push_back({index, format});
    byFolded_.insert(folded, index);
    return index;
}

// ---- cell formats ---------------------------------------------------------

TXFBody BuildXF(const TXLSRange& range, quint16 fontIndex, quint16 formatIndex,
                TXLSPalette& palette) {
    const TXLSBorders& b = range.Borders;
    auto colorOf = [&palette](const TXLSBorder& border) -> quint32 {
        return border.LineStyle ? palette.ColorIndex(border.Color) & 0x7F : 0;
    };
    // Palette order: diagonal down, diagonal up, left, right, top, bottom, fill.
    const quint32 diagDown = colorOf(b[DiagonalDown]);
    const quint32 diagUp = colorOf(b[DiagonalUp]);
    const quint32 left = colorOf(b[EdgeLeft]);
    const quint32 right = colorOf(b[EdgeRight]);
    const quint32 top = colorOf(b[EdgeTop]);
    const quint32 bottom = colorOf(b[EdgeBottom]);
    const quint32 fill = palette.ColorIndex(range.FillColor) & 0x7F;

    // When both diagonals have a line, the up diagonal's colour and style are kept, though
    // sideColors still flags both.
    quint32 diagColor = 0, diagStyle = 0;
    if (b[DiagonalUp].LineStyle) {
        diagColor = diagUp;
        diagStyle = b[DiagonalUp].LineStyle;
    } else if (b[DiagonalDown].LineStyle) {
        diagColor = diagDown;
        diagStyle = b[DiagonalDown].LineStyle;
    }
    const quint32 pattern = range.FillPattern == 17 ? 1 : 0;

    // Horizontal alignment takes bits 0-2, wrap bit 3 and vertical alignment bits 4-6: HorzAlign
    // 2, VertAlign 1 and wrap give 0x02 | 0x08 | 0x10 = 0x1A.
    const quint16 align = quint16((range.HorzAlign & 0x07) | (range.VertAlign & 0x07) << 4 |
                                  (range.WrapText ? 0x08 : 0));
    const quint16 used = quint16(0x7C00 | (range.Rect().IsSingleCell() ? 0 : 0x0020));
    const quint16 styles =
        quint16((b[EdgeLeft].LineStyle & 0xF) | (b[EdgeRight].LineStyle & 0xF) << 4 |
                (b[EdgeTop].LineStyle & 0xF) << 8 | (b[EdgeBottom].LineStyle & 0xF) << 12);
    // Left and right colours take seven bits each (bits 0-6 and 7-13), with the down and up
    // diagonal flags in bits 14 and 15.
    const quint16 sideColors = quint16(left | right << 7 | (b[DiagonalDown].LineStyle ? 0x4000 : 0) |
                                       (b[DiagonalUp].LineStyle ? 0x8000 : 0));
    // Top and bottom colours fill bits 0-13, the diagonal colour 14-20, its style 21-24 and the
    // pattern bit 26; the value is split over bytes 14 and 16.
    const quint32 moreColors =
        top | bottom << 7 | diagColor << 14 | (diagStyle & 0xF) << 21 | pattern << 26;

    TXFBody x{};
    auto put16 = [&x](size_t at, quint32 v) {
        x[at] = quint8(v);
        x[at + 1] = quint8(v >> 8);
    };
    put16(0, fontIndex);
    put16(2, formatIndex);
    put16(4, 0x0001);
    x[6] = quint8(align);
    x[7] = range.Rotation;
    put16(8, used);
    put16(10, styles);
    put16(12, sideColors);
    put16(14, moreColors);
    put16(16, moreColors >> 16);
    put16(18, fill);
    return x;
}

size_t TXLSXFTable::BodyHash::operator()(const TXFBody& b) const noexcept {
    // Each of the 20 bytes is xored in and then multiplied, so every byte of the body affects the
    // hash.
    size_t h = 1469598103934665603ull;
    for (quint8 c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// The default cell format.
TXLSXFTable::TXLSXFTable()
    : bodies_({TXFBody{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20}}) {}

quint16 TXLSXFTable::IndexOf(const TXFBody& body) {
    const size_t position = bodies_.PositionOf(body);
    // The default body sits at position 0 and so gets index 15; the first distinct range body gets
    // 16.
    if (position + kFirstCellXF > 0xFFFF)
        throw std::runtime_error("the workbook uses more cell formats than a file can hold");
    return quint16(position + kFirstCellXF);
}

} // namespace tamsel::reports::xls
