// The look a cube window takes from a definition's look section.
//
// A definition may borrow its look from another template ("TEMPLATEUSE" on
// and "TEMPLATENAME" the id of that template in MX_CUBE): then that
// template's own look section applies, which may borrow further. When the
// borrowed template does not exist (the fetcher answers "--NONE--"), or
// the id is -1 or empty, the definition's own section applies. When
// following the borrowed template fails (the fetcher raises, its text
// cannot be read, or the chain comes back to a template already on it),
// the failure is swallowed and the own section applies without its colours
// and fonts.
//
// Applying a section: word wrap; the grid style and the colour scheme from
// the first of their two switches that is on; then, unless colours and
// fonts are not used, each colour and font: its default when its "take the
// default" switch is on, else its value. Keys the section lacks keep what
// the look had.
#pragma once

#include "olap/engine/cubedefinition.h"

#include <functional>

namespace tamsel::olap {

enum TCubeGridStyle : int { gsNormal = 0, gsXP = 1 };
enum TCubeColorSchema : int { csHighestIsHot = 0, csHighestIsCold = 1 };

// What the grid and the window show: the applied look.
struct TCubeLook {
    bool WordWrap = false;
    TCubeGridStyle Style = gsNormal;
    TCubeColorSchema Schema = csHighestIsHot;
    std::array<qint32, kCubeColorCount> Colors{kClBtnFace, kClBtnFace, kClBtnFace, kClBtnFace, kClWindow,
                                               kClBtnFace, kClBtnFace, kClWindow, kClWindowText,
                                               kClWindowText, kClWindowText};
    std::array<TCubeFontDef, kCubeFontCount> Fonts;

    bool operator==(const TCubeLook&) const = default;
};

// What "take the default" gives: the button face colour for the panel,
// heading, label, total and line colours, the window colour for data and
// subtotal data cells, the standard font's colour for the three font
// colours, and the standard font for the fonts (the heading font in bold
// only).
struct TCubeLookDefaults {
    TCubeFontDef StandardFont;
    qint32 Color(int item) const;
    TCubeFontDef Font(int item) const;
};

// The definition text of a template by id; "--NONE--" when there is none.
using TCubeTemplateFetcher = std::function<QString(int templateId)>;

// Applies the look section of ini onto look. ownId is the id of the
// template ini comes from (-1 for none), so that a chain that returns to it
// is cut.
void ApplyCubeLook(const ini::IniFile& ini, TCubeLook& look, const TCubeLookDefaults& defaults,
                   const TCubeTemplateFetcher& fetch, int ownId = -1);

}  // namespace tamsel::olap
