// Transformation routines: the raw bytes of numbers as texts and back.
//
// Texts carry bytes one per character: byte b is character b, and a
// character gives its low 8 bits back, so any byte sequence survives a round
// trip. Integers are little-endian, Single and Double are IEEE, and Extended
// is the 10-byte x87 format (64-bit mantissa with an explicit integer bit,
// 15-bit exponent with bias 16383, sign), converted from and to double.
#pragma once

#include "script/engine/rtl_outcome.h"

#include <QByteArray>
#include <QString>

namespace tamsel::engine::rtl {

// Byte b to character b, and each character to its low byte.
QString bytesToText(const QByteArray &bytes);
QByteArray textToBytes(const QString &text);

QString transformExtendedToString(double value);
QString transformDoubleToString(double value);
QString transformSingleToString(float value);
QString transformIntegerToString(qint32 value);
QString transformSmallIntToString(qint16 value);
QString transformByteToString(quint8 value);
QString transformShortIntToString(qint8 value);
QString transformWordToString(quint16 value);

// A text of any length but the type's width answers out of range (value 0).
Outcome<double> transformStringToExtended(const QString &text);
Outcome<double> transformStringToDouble(const QString &text);
Outcome<float> transformStringToSingle(const QString &text);
Outcome<qint32> transformStringToInteger(const QString &text);
Outcome<qint16> transformStringToSmallInt(const QString &text);
Outcome<quint8> transformStringToByte(const QString &text);
Outcome<qint8> transformStringToShortInt(const QString &text);
Outcome<quint16> transformStringToWord(const QString &text);

}  // namespace tamsel::engine::rtl
