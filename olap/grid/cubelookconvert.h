// Colours and fonts of a cube definition's look section, to and from what
// the widgets draw with. A colour is a platform colour value: red in the low
// byte, then green and blue; negative values name system colours by their
// low byte. A font height is negative for the character height in pixels
// and positive for the cell height in pixels.
#pragma once

#include "olap/engine/cubedefinition.h"

#include <QColor>
#include <QFont>

namespace tamsel::olap {

// The colour a value stands for, system colours included.
QColor CubeColorToQColor(qint32 value);
// The value of a chosen colour; an invalid colour is "no colour".
qint32 QColorToCubeColor(const QColor& color);
QFont CubeFontToQFont(const TCubeFontDef& font);
// Face, height and style from font; the colour stays color.
TCubeFontDef QFontToCubeFont(const QFont& font, qint32 color);

}  // namespace tamsel::olap
