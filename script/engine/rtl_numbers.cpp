#include "script/engine/rtl_numbers.h"

#include <cmath>

namespace tamsel::engine::rtl {

namespace {

// An integral-valued real to its low 32 bits, or out of range when it has no
// 64-bit integer value. 2^63 is exactly representable, so the bounds are exact.
Outcome<qint32> lowWord(long double integral)
{
    constexpr long double kTwo63 = 9223372036854775808.0L;
    if (!std::isfinite(integral) || integral >= kTwo63 || integral < -kTwo63)
        return Outcome<qint32>::failure(kErrOutOfRange);
    const auto wide = static_cast<qint64>(integral);
    return Outcome<qint32>::success(static_cast<qint32>(static_cast<quint32>(wide)));
}

}  // namespace

Outcome<qint32> intOf(long double x)
{
    return lowWord(std::trunc(x + 0.5L));
}

Outcome<qint32> roundOf(long double x)
{
    // rint in the default rounding mode rounds halves to even; unlike
    // nearbyint it does not save and restore the floating-point
    // environment around the rounding (nothing here reads its flags), which
    // costs more than the rest of a call of Round.
    return lowWord(std::isfinite(x) ? std::rint(x) : x);
}

Outcome<qint32> truncOf(long double x)
{
    return lowWord(std::trunc(x));
}

double tangent(double x)
{
    return std::sin(x) / std::cos(x);
}

Outcome<qint32> ordOfText(const QString &s)
{
    if (s.size() != 1)
        return Outcome<qint32>::failure(kErrOutOfRange);
    return Outcome<qint32>::success(s.at(0).unicode());
}

Outcome<qint32> enumSucc(qint32 ordinal, qint32 highest)
{
    if (ordinal >= highest)
        return Outcome<qint32>::failure(kErrOutOfRange);
    return Outcome<qint32>::success(ordinal + 1);
}

Outcome<qint32> enumPred(qint32 ordinal)
{
    if (ordinal <= 0)
        return Outcome<qint32>::failure(kErrOutOfRange);
    return Outcome<qint32>::success(ordinal - 1);
}

}  // namespace tamsel::engine::rtl
