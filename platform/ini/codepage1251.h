// Windows code page 1251 (Cyrillic), for ini files written by programs that
// store their text in it. Every byte maps to one character and back, so a
// file read this way is written back unchanged; the one byte the code page
// leaves undefined (0x98) maps to U+0098.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tamsel::ini {

QString DecodeCp1251(QByteArrayView bytes);
// Characters the code page cannot hold become '?'.
QByteArray EncodeCp1251(const QString& text);

} // namespace tamsel::ini
