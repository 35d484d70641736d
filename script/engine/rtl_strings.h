// String routines of the built-in run-time library.
//
// Positions are 1-based and counted in characters (UTF-16 units). Counts and
// positions arrive as 64-bit integers so that no argument is cut before it is
// checked; out-of-text positions are clipped as each routine documents.
#pragma once

#include "script/engine/rtl_outcome.h"

#include <QChar>
#include <QString>

namespace tamsel::engine::rtl {

// StrGet: character i of s; i outside 1..Length(s) answers out of range.
Outcome<QChar> strGet(const QString &s, qint64 i);

// StrSet: character i of s becomes c; i outside 1..Length(s) answers out of
// range and leaves s unchanged. Returns the error code (0 on success).
quint16 strSet(QString &s, QChar c, qint64 i);

// Chr: the character with code b.
QChar chr(quint8 b);

// Uppercase: every letter of every alphabet in its upper case, one character
// for one, so the result has the text's length; a letter whose upper case
// takes more characters ("ß", the ligatures) stays.
QString upperCase(const QString &s);

// Copy: count characters from position index. A position before the text
// starts at its first character; a position past its end or a count <= 0
// gives an empty text; the count is clipped at the end of the text.
QString copy(const QString &s, qint64 index, qint64 count);

// Delete: removes count characters from position index. A position outside
// 1..Length(s) or a count <= 0 removes nothing; the count is clipped.
void deleteText(QString &s, qint64 index, qint64 count);

// Insert: inserts what into s before position index, clipped to the ends
// (index <= 1 prepends, index > Length(s) appends).
void insertText(const QString &what, QString &s, qint64 index);

// Pos: 1-based position of the first occurrence of needle in haystack, 0
// when there is none or the needle is empty.
qint64 pos(const QString &needle, const QString &haystack);

// Trim: removes leading and trailing spaces (code 32 only).
QString trimSpaces(const QString &s);

// Left: the first n characters (all when n >= Length(s), none when n <= 0).
QString left(const QString &s, qint64 n);

// Replicate and StringOfChar: the first character of s repeated count times;
// an empty s or a count <= 0 gives an empty text; a result longer than
// kMaxTextLength answers out of memory.
Outcome<QString> replicate(const QString &s, qint64 count);

// SetLength: s cut or extended to length characters; added characters are
// #0; a negative length empties s; a length above kMaxTextLength answers out
// of memory and leaves s unchanged. Returns the error code.
quint16 setLength(QString &s, qint64 length);

// PadL, PadR, PadZ: s preceded by spaces, followed by spaces, or preceded by
// "0" up to width characters; a text of width characters or more comes back
// unchanged. A width above kMaxTextLength answers out of memory.
Outcome<QString> padL(const QString &s, qint64 width);
Outcome<QString> padR(const QString &s, qint64 width);
Outcome<QString> padZ(const QString &s, qint64 width);

// Version: the library's version text.
QString version();

}  // namespace tamsel::engine::rtl
