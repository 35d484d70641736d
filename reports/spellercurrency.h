// Money amounts for the speller: exact fixed-point values with four
// decimals, held as a 64-bit count of ten-thousandths.
//
// Amounts reach the speller from scripts and reports as integers, reals or
// decimal texts. Every conversion goes straight to ten-thousandths: integers
// and texts exactly, reals (the script's extended precision) rounded once,
// half to even, at the fourth decimal. No step goes through a double, whose
// 53 bits cannot hold ten-thousandths beyond about 9 * 10^11, so amounts up
// to the top of the range (922337203685477.5807) keep their kopecks.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tamsel::engine {
struct TScriptVariant;
}

namespace tamsel::reports {

class TCurrency {
public:
    static constexpr qint64 Scale = 10000;

    static TCurrency FromTenThousandths(qint64 value) { return TCurrency(value); }
    // Whole units; throws when they do not fit the range.
    static TCurrency FromUnits(qint64 units);
    // Rounded half to even at four decimals; throws for NaN, infinities and
    // values outside the range.
    static TCurrency FromReal(long double value);
    // A decimal text: optional blanks, an optional sign, digits with at most
    // one decimal point ("." or ","), optional blanks. Decimals beyond the
    // fourth are rounded half to even. Throws for anything else and for
    // values outside the range.
    static TCurrency FromText(const QString& text);
    // A script's integer, real or text value; throws for other kinds.
    static TCurrency FromScriptValue(engine::TScriptVariant* value);

    qint64 TenThousandths() const { return value_; }
    bool operator==(const TCurrency& other) const { return value_ == other.value_; }

private:
    explicit TCurrency(qint64 value) : value_(value) {}
    qint64 value_ = 0;
};

} // namespace tamsel::reports
