/*
 * Converts numbers to and from texts of their raw bytes, one byte per character. Fixed-width
 * integers and IEEE values are copied with memcpy into an unsigned integer of the same width and
 * written out as little-endian bytes. A double is widened to, or narrowed from, the 10-byte
 * Extended layout by hand. Reading back demands a text of exactly the type's width and takes only
 * the low 8 bits of each character.
 */
#include "script/engine/rtl_transform.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tamsel::engine::rtl {

namespace {

constexpr int kExtendedSize = 10;
constexpr int kExtendedBias = 16383;

// The unsigned integer of the same width as T.
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 8, quint64, std::conditional_t<sizeof(T) == 4, quint32,
               std::conditional_t<sizeof(T) == 2, quint16, quint8>>>;

// The little-endian bytes of an integer or IEEE value as a text.
template <typename T>
QString rawToText(T value)
{
    BitsOf<T> bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(int(sizeof bits), Qt::Uninitialized);
    qToLittleEndian(bits, bytes.data());
    return bytesToText(bytes);
}

// The unsigned integer whose little-endian bytes the characters of text from
// index at stand for (character c is byte c).
template <typename U>
U littleEndianAt(const QString &text, qsizetype at)
{
    U value = 0;
    // The loop walks from the highest byte down, so each shift moves the earlier bytes up:
    // characters 0x34, 0x12 read as a quint16 take 0x12 first, then 0x34, giving 0x1234.
    for (qsizetype i = qsizetype(sizeof(U)); i-- > 0;)
        value = U((quint64(value) << 8) | (text.at(at + i).unicode() & 0xFF));
    return value;
}

template <typename T>
Outcome<T> textToRaw(const QString &text)
{
    if (text.size() != qsizetype(sizeof(T)))
        return Outcome<T>::failure(kErrOutOfRange);
    const auto bits = littleEndianAt<BitsOf<T>>(text, 0);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return Outcome<T>::success(value);
}

}  // namespace

QString bytesToText(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(char16_t(quint8(bytes.at(i))));
    return text;
}

QByteArray textToBytes(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(quint8(text.at(i).unicode() & 0xFF));
    return bytes;
}

QString transformExtendedToString(double value)
{
    const auto bits = std::bit_cast<quint64>(value);
    // The sign moves from bit 63 of the double to bit 15 of the top 16-bit word.
    const quint16 sign = quint16((bits >> 63) << 15);
    const int exponent = int((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);

    quint64 mantissa = 0;
    // Zero leaves both at 0, so ±0 becomes an all-zero Extended apart from the sign.
    int biased = 0;
    if (exponent == 0x7FF) {  // infinity or NaN: the fraction keeps the payload
        biased = 0x7FFF;
        // The explicit integer bit is set for infinity and NaN too, and the 52 fraction bits sit
        // at the top of the 63 bits below it.
        mantissa = (quint64(1) << 63) | (fraction << 11);
    } else if (exponent != 0) {  // normal
        // Rebiases the exponent: for 1.0 the exponent is 1023, giving 16383, with mantissa 1 <<
        // 63.
        biased = exponent - 1023 + kExtendedBias;
        mantissa = (quint64(1) << 63) | (fraction << 11);
    } else if (fraction != 0) {  // subnormal double: normal in extended
        // Shifting the leading 1 up to bit 63 makes the value normal. For the smallest subnormal,
        // fraction 1, the shift is 63 and biased is -1074 - 63 + 63 + 16383 = 15309, so 2^63 ×
        // 2^(15309 - 16383 - 63) = 2^-1074.
        const int shift = std::countl_zero(fraction);
        mantissa = fraction << shift;
        biased = -1074 - shift + 63 + kExtendedBias;
    }

    QByteArray bytes(kExtendedSize, Qt::Uninitialized);
    qToLittleEndian(mantissa, bytes.data());
    qToLittleEndian(quint16(sign | quint16(biased)), bytes.data() + 8);
    return bytesToText(bytes);
}

Outcome<double> transformStringToExtended(const QString &text)
{
    if (text.size() != kExtendedSize)
        return Outcome<double>::failure(kErrOutOfRange);
    const auto mantissa = littleEndianAt<quint64>(text, 0);
    const auto signAndExponent = littleEndianAt<quint16>(text, 8);
    const bool negative = signAndExponent & 0x8000;
    const int biased = signAndExponent & 0x7FFF;

    double value;
    if (biased == 0x7FFF) {
        // The 52 fraction bits below the integer bit become the double's payload. An empty payload
        // gets the top fraction bit, so the result stays a NaN instead of becoming infinity.
        const quint64 payload = (mantissa << 1) >> 12;
        if ((mantissa << 1) == 0)
            value = HUGE_VAL;
        else
            value = std::bit_cast<double>((quint64(0x7FF) << 52) | (payload ? payload : quint64(1) << 51));
    } else if (mantissa == 0) {
        value = 0.0;
    } else {
        // Denormal extendeds use the exponent of the smallest normal one.
        value = std::ldexp(double(mantissa), (biased == 0 ? 1 : biased) - kExtendedBias - 63);
    }
    // The sign is applied last, so it also reaches zero, infinity and NaN.
    return Outcome<double>::success(negative ? -value : value);
}

// Each writer here, and each reader below, is the generic path at its type's width: 8, 4, 4, 2, 1,
// 1 and 2 bytes.
QString transformDoubleToString(double value) { return rawToText(value); }
QString transformSingleToString(float value) { return rawToText(value); }
QString transformIntegerToString(qint32 value) { return rawToText(value); }
QString transformSmallIntToString(qint16 value) { return rawToText(value); }
QString transformByteToString(quint8 value) { return rawToText(value); }
QString transformShortIntToString(qint8 value) { return rawToText(value); }
QString transformWordToString(quint16 value) { return rawToText(value); }

Outcome<double> transformStringToDouble(const QString &text) { return textToRaw<double>(text); }
Outcome<float> transformStringToSingle(const QString &text) { return textToRaw<float>(text); }
Outcome<qint32> transformStringToInteger(const QString &text) { return textToRaw<qint32>(text); }
Outcome<qint16> transformStringToSmallInt(const QString &text) { return textToRaw<qint16>(text); }
Outcome<quint8> transformStringToByte(const QString &text) { return textToRaw<quint8>(text); }
Outcome<qint8> transformStringToShortInt(const QString &text) { return textToRaw<qint8>(text); }
Outcome<quint16> transformStringToWord(const QString &text) { return textToRaw<quint16>(text); }

}  // namespace tamsel::engine::rtl
