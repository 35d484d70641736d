// LZSS compression of whole streams (the cube file's only envelope).
//
// The compressed form is a sequence of groups: a flag byte, then up to eight
// items described by its bits from the least significant up: 1 = a literal
// byte, 0 = a match of two bytes B0 B1 meaning "copy (B1 & 15) + 3 bytes
// starting at the absolute window position (B1 >> 4) * 256 + B0". The
// window is 4096 bytes, starts filled with zeros and is written from
// position 4078 on. There is no header, length or end marker: a stream ends
// where its input ends, and an encoder whose item count is a multiple of
// eight ends with a lone flag byte 0.
//
// The encoder finds matches with one binary search tree per first byte over
// the last 4096 positions; a node whose insertion path is 30 steps or longer
// is splayed to the top of its tree. The match finder is fixed exactly so
// that the same input always gives the same bytes, here and in any other
// program that reads and writes these files.
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tamsel::olap {

// Compresses the input from its current position to its end and writes the
// result at the output's position. A failed read or a short write raises
// Exception with the device's error; nothing is reported as done that was
// not.
void CompressStream(QIODevice& input, QIODevice& output);
// Decompresses the input from its position to its end. Every byte sequence
// decodes to something; an incomplete last item is dropped.
void DecompressStream(QIODevice& input, QIODevice& output);

QByteArray CompressBytes(const QByteArray& plain);
QByteArray DecompressBytes(const QByteArray& packed);

// Test aid: compresses the bytes and tells whether every splay left its
// tree's keys in ascending order (the order the match search relies on).
bool CompressKeepsTreeOrder(const QByteArray& plain);

}  // namespace tamsel::olap
