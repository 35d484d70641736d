// Windows-1251, the single-byte code page of the texts in cube files.
//
// Decoding maps every byte to one character and encoding maps those
// characters back, so bytes read from a file are written again unchanged
// (the one byte the code page leaves undefined, 0x98, stands for U+0098).
//
// Most of Unicode (other scripts, emoji) has no byte in the code page. What
// becomes of such a character depends on what the bytes are for: a text
// stored in a cube file refuses it, so that a save fails naming the text
// instead of losing it; an HTML page writes it as a character reference; a
// sort key writes "?".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::olap {

QString DecodeCp1251(const QByteArray& bytes);

// "?" for every UTF-16 unit the code page lacks. For keys that only order
// texts; never for anything written to be read back.
QByteArray EncodeCp1251(const QString& text);

// For an HTML page in the code page: a character it lacks is written as a
// numeric character reference ("&#128640;"), so the page shows it.
QByteArray EncodeCp1251Html(const QString& text);

// For a cube file: the exact bytes of text, or ECubeError when the code page
// lacks one of its characters. The message starts with what(), which names
// the text (see QuotedName), and gives the character; what is called only
// then.
QByteArray EncodeCp1251Exactly(const QString& text, const std::function<QString()>& what);

// A name in guillemets for a message; a very long one is shortened to its
// start and "…", so that a message stays readable.
QString QuotedName(const QString& name);

// A string list as one text in a cube file: every line followed by CR LF.
// A line break inside an entry would split it in two on reading and shift
// every later entry, so CR and LF inside entries are written as blanks. A
// character the code page lacks fails as in EncodeCp1251Exactly, what(i)
// naming line i.
QByteArray LinesToText(const QStringList& lines, const std::function<QString(qsizetype line)>& what);
// The lines of such a text: CR LF, LF or CR end a line; a last line
// without a break counts.
QStringList TextToLines(const QByteArray& text);

}  // namespace tamsel::olap
