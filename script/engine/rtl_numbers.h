// Arithmetic and ordinal routines of the built-in run-time library.
//
// Int, Round and Trunc work in extended precision (a long double, the
// precision of their EXTENDED argument, which also holds every COMP exactly),
// so a value just below an integer or just above a half is not rounded on
// the way. They first take the real to a 64-bit integer and then keep its low
// 32 bits (a Longint result), so 2^32 + 5 gives 5. A real that has no 64-bit
// integer value (NaN, an infinity, or a magnitude of 2^63 or more) answers
// out of range rather than producing an undefined conversion.
#pragma once

#include "script/engine/rtl_outcome.h"

#include <QString>

namespace tamsel::engine::rtl {

inline constexpr double kPi = 3.1415926535897932385;

// Int: Trunc(x + 0.5), cut to 32 bits.
Outcome<qint32> intOf(long double x);

// Round: the nearest integer, halves to the even neighbour, cut to 32 bits.
Outcome<qint32> roundOf(long double x);

// Trunc: the integer part, cut to 32 bits.
Outcome<qint32> truncOf(long double x);

// Tan: computed as sine / cosine.
double tangent(double x);

// Ord of a text: the code of its only character; any other length answers
// out of range.
Outcome<qint32> ordOfText(const QString &s);

// Succ and Pred of an enumeration value with ordinals 0..highest: the next or
// previous ordinal; stepping past either end answers out of range.
Outcome<qint32> enumSucc(qint32 ordinal, qint32 highest);
Outcome<qint32> enumPred(qint32 ordinal);

}  // namespace tamsel::engine::rtl
