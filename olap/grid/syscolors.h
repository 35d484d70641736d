// The system colours the pivot grid and the cube dialogs are specified in,
// with the values of the standard desktop scheme: Linux has no system
// colour scheme of that kind, so the grid draws the same on every desktop.
#pragma once

#include <QColor>

namespace tamsel::olap::syscolors {

inline const QColor clBtnFace{0xF0, 0xF0, 0xF0};
inline const QColor clBtnHighlight{0xFF, 0xFF, 0xFF};
inline const QColor clBtnShadow{0xA0, 0xA0, 0xA0};
inline const QColor clBtnText{0x00, 0x00, 0x00};
inline const QColor clInfoBk{0xFF, 0xFF, 0xE1};
inline const QColor clHighlight{0x00, 0x78, 0xD7};
inline const QColor clHighlightText{0xFF, 0xFF, 0xFF};
inline const QColor clWindow{0xFF, 0xFF, 0xFF};
inline const QColor clWindowText{0x00, 0x00, 0x00};
inline const QColor clSilver{0xC0, 0xC0, 0xC0};
inline const QColor clRed{0xFF, 0x00, 0x00};
inline const QColor clBlue{0x00, 0x00, 0xFF};
// "No colour": an invalid QColor.
inline const QColor clNone{};

}  // namespace tamsel::olap::syscolors
