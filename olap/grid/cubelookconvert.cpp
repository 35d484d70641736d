/*
 * Converts between the packed colour values and font records of a cube definition and Qt's QColor
 * and QFont. A colour packs red, green and blue into its low three bytes. A negative value is
 * mapped through a small table of system colours by its low byte, and unknown indices fall back to
 * the button face colour. Fonts carry the face, the pixel height and the style bits across.
 */
#include "olap/grid/cubelookconvert.h"

#include "olap/grid/syscolors.h"

#include <cmath>

namespace tamsel::olap {

namespace {

// The system colours a definition text may name (index = the low byte).
QColor systemColor(int index) {
    switch (index) {
    case 5: return syscolors::clWindow;
    case 8: return syscolors::clWindowText;
    case 13: return syscolors::clHighlight;
    case 14: return syscolors::clHighlightText;
    case 16: return syscolors::clBtnShadow;
    case 18: return syscolors::clBtnText;
    case 20: return syscolors::clBtnHighlight;
    case 24: return syscolors::clInfoBk;
    default: return syscolors::clBtnFace;
    }
}

}  // namespace

QColor CubeColorToQColor(qint32 value) {
    if (value < 0)
        return systemColor(value & 0xFF);
    const quint32 c = quint32(value);
    // For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

qint32 QColorToCubeColor(const QColor& color) {
    if (!color.isValid())
        return 0x1FFFFFFF;  // "no colour"
    // The top byte stays zero, so a chosen colour is never negative and never names a system
    // colour.
    return qint32(quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16);
}

QFont CubeFontToQFont(const TCubeFontDef& font) {
    QFont f(font.Name);
    // Either sign sets the pixel size from the magnitude; a height of 0 keeps the QFont default
    // size.
    if (font.Height < 0)
        f.setPixelSize(-font.Height);
    else if (font.Height > 0)
        f.setPixelSize(font.Height);
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}

TCubeFontDef QFontToCubeFont(const QFont& font, qint32 color) {
    TCubeFontDef def;
    def.Name = font.family();
    def.Color = color;
    // When the font has no pixel size, its point size is converted at 96 dpi and stored as a
    // negative value; for example, 9 pt gives -12.
    def.Height = font.pixelSize() > 0 ? -font.pixelSize() : -int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    def.Style = quint8((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                       (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
    return def;
}

}  // namespace tamsel::olap
