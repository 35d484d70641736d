#include "reports/xls/xlscolors.h"

#include <algorithm>

namespace tamsel::reports::xls {

namespace {

// Written as 0xRRGGBB for reading; RGB() turns them round.
constexpr TColor RGB(quint32 rrggbb) {
    return RGBColor(int(rrggbb >> 16) & 0xFF, int(rrggbb >> 8) & 0xFF, int(rrggbb) & 0xFF);
}

// System colour numbers 0..30 in the standard desktop scheme.
constexpr std::array<TColor, 31> kSystemColors = {
    RGB(0xC8C8C8), // 0 scroll bar
    RGB(0x000000), // 1 desktop
    RGB(0x99B4D1), // 2 active caption
    RGB(0xBFCDDB), // 3 inactive caption
    RGB(0xF0F0F0), // 4 menu
    RGB(0xFFFFFF), // 5 window
    RGB(0x646464), // 6 window frame
    RGB(0x000000), // 7 menu text
    RGB(0x000000), // 8 window text
    RGB(0x000000), // 9 caption text
    RGB(0xB4B4B4), // 10 active border
    RGB(0xF4F7FC), // 11 inactive border
    RGB(0xABABAB), // 12 application workspace
    RGB(0x0078D7), // 13 highlight
    RGB(0xFFFFFF), // 14 highlight text
    RGB(0xF0F0F0), // 15 button face
    RGB(0xA0A0A0), // 16 button shadow
    RGB(0x6D6D6D), // 17 grey text
    RGB(0x000000), // 18 button text
    RGB(0x000000), // 19 inactive caption text
    RGB(0xFFFFFF), // 20 button highlight
    RGB(0x696969), // 21 3D dark shadow
    RGB(0xE3E3E3), // 22 3D light
    RGB(0x000000), // 23 info text
    RGB(0xFFFFE1), // 24 info background
    RGB(0x000000), // 25 (unused)
    RGB(0x0066CC), // 26 hot light
    RGB(0xB9D1EA), // 27 gradient active caption
    RGB(0xD7E4F2), // 28 gradient inactive caption
    RGB(0x3399FF), // 29 menu highlight
    RGB(0xF0F0F0), // 30 menu bar
};

constexpr std::array<TColor, 16> kBasicColors = {
    RGB(0xFFFFFF), RGB(0x000000), RGB(0xC0C0C0), RGB(0x808080), RGB(0xFF0000), RGB(0x800000),
    RGB(0xFFFF00), RGB(0x808000), RGB(0x00FF00), RGB(0x008000), RGB(0x00FFFF), RGB(0x008080),
    RGB(0x0000FF), RGB(0x000080), RGB(0xFF00FF), RGB(0x800080),
};

} // namespace

const std::array<TColor, 56> kDefaultPalette = {
    // 8..15
    RGB(0x000000), RGB(0xFFFFFF), RGB(0xFF0000), RGB(0x00FF00), RGB(0x0000FF), RGB(0xFFFF00),
    RGB(0xFF00FF), RGB(0x00FFFF),
    // 16..23
    RGB(0x800000), RGB(0x008000), RGB(0x000080), RGB(0x808000), RGB(0x800080), RGB(0x008080),
    RGB(0xC0C0C0), RGB(0x808080),
    // 24..31
    RGB(0x9999FF), RGB(0x993366), RGB(0xFFFFCC), RGB(0xCCFFFF), RGB(0x660066), RGB(0xFF8080),
    RGB(0x0066CC), RGB(0xCCCCFF),
    // 32..39
    RGB(0x000080), RGB(0xFF00FF), RGB(0xFFFF00), RGB(0x00FFFF), RGB(0x800080), RGB(0x800000),
    RGB(0x008080), RGB(0x0000FF),
    // 40..47
    RGB(0x00CCFF), RGB(0xCCFFFF), RGB(0xCCFFCC), RGB(0xFFFF99), RGB(0x99CCFF), RGB(0xFF99CC),
    RGB(0xCC99FF), RGB(0xFFCC99),
    // 48..55
    RGB(0x3366FF), RGB(0x33CCCC), RGB(0x99CC00), RGB(0xFFCC00), RGB(0xFF9900), RGB(0xFF6600),
    RGB(0x666699), RGB(0x969696),
    // 56..63
    RGB(0x003366), RGB(0x339966), RGB(0x003300), RGB(0x333300), RGB(0x993300), RGB(0x993366),
    RGB(0x333399), RGB(0x333333),
};

TColor ResolveColor(TColor color) {
    if (!(color & clSystemColorFlag))
        return color & 0xFFFFFF;
    const quint32 number = color & 0xFF;
    return number < kSystemColors.size() ? kSystemColors[number] : clBlack;
}

bool IsBasicColor(TColor rgb) {
    return std::find(kBasicColors.begin(), kBasicColors.end(), rgb) != kBasicColors.end();
}

} // namespace tamsel::reports::xls
