// Colour tables of the workbook writer.
//
// Colour values are 0x00BBGGRR (red in the low byte) or system colours
// (high bit set). A file names colours by palette index: indices 8..63 are
// 56 palette entries that a file may redefine (PALETTE record); without one,
// readers use the built-in default palette below.
#pragma once

#include "reports/xls/xlstypes.h"

#include <array>

namespace tamsel::reports::xls {

constexpr TColor RGBColor(int r, int g, int b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }

// The RGB value of a system colour (its number in the low bits). Linux has
// no system colour scheme of this kind, so the numbers map to the standard
// desktop scheme: window text black, window white, button face light grey...
// Unknown numbers give black. A colour without the high bit is returned as
// its low 24 bits.
TColor ResolveColor(TColor color);

// The palette readers assume for indices 8..63 when a file has none.
extern const std::array<TColor, 56> kDefaultPalette;

// The sixteen colours that are never given away when a palette entry is
// redefined: white, black, silver, grey, red, maroon, yellow, olive, lime,
// green, aqua, teal, blue, navy, fuchsia, purple.
bool IsBasicColor(TColor rgb);

} // namespace tamsel::reports::xls
