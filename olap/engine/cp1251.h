// Windows-1251, the single-byte code page of the texts in cube files.
//
// Decoding maps every byte to one character and encoding maps those
// characters back, so bytes read from a file are written again unchanged
// (the one byte the code page leaves undefined, 0x98, stands for U+0098).
// A character the code page cannot hold is written as "?".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tamsel::olap {

QString DecodeCp1251(const QByteArray& bytes);
QByteArray EncodeCp1251(const QString& text);

// A string list as one text: every line followed by CR LF. A line break
// inside an entry would split it in two on reading and shift every later
// entry, so CR and LF inside entries are written as blanks.
QByteArray LinesToText(const QStringList& lines);
// The lines of such a text: CR LF, LF or CR end a line; a last line
// without a break counts.
QStringList TextToLines(const QByteArray& text);

}  // namespace tamsel::olap
