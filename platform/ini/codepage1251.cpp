/*
 * Converts between the Cyrillic single-byte code page and QString, one byte for each UTF-16 unit
 * in both directions. Decoding keeps bytes below 0x80, shifts 0xC0..0xFF onto U+0410..U+044F and
 * looks up 0x80..0xBF in the 64-entry table. Encoding reverses this one character at a time and
 * searches the table last.
 */
#include "platform/ini/codepage1251.h"

#include <array>

namespace tamsel::ini {

namespace {

// The characters of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char encodeOne(char16_t c) {
    if (c < 0x80)
        return char(c);
    // The contiguous block inverts by subtraction: U+0415 gives 0xC0 + 5 = 0xC5.
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    // A linear scan whose index gives the byte, so the table's third entry encodes as 0x82.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

QString DecodeCp1251(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 0x80 ? QChar(b) : b < 0xC0 ? QChar(kHigh[b - 0x80]) : QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return out;
}

QByteArray EncodeCp1251(const QString& text) {
    // The output has one byte for each UTF-16 unit, so a surrogate pair becomes two '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = encodeOne(text[i].unicode());
    return out;
}

} // namespace tamsel::ini
