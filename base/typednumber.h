// Numbers as a user types them under a locale.
//
// The decimals follow the locale's decimal separator, or a point where the
// point is not the locale's group separator. Integer digits may be grouped
// by three with the locale's group separator; where the locale groups with
// a blank, people type a plain space and the locale's blank may be either
// the no-break space or the narrow one (Qt and the C library disagree), so
// all three group. A group separator stands only where a group begins: after
// one to three leading digits, then after every third digit.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace tamsel::base {

// The characters that separate the decimals and that group the digits.
struct TNumberSeparators {
    QString Decimal;
    QString Group;
};

TNumberSeparators TypedNumberSeparators(const QLocale& locale = QLocale());

// How far a text is a number.
enum class TTypedState {
    Number,     // a whole number as typed
    Unfinished, // on the way to one: empty, a lone sign or separator, a
                // group still short of its three digits
    Wrong,      // no more typing makes it a number
};

struct TTypedNumber {
    TTypedState State = TTypedState::Wrong;
    // The sign, the digits and "." before the decimals, group separators
    // left out; for an unfinished text the digits typed so far, a short last
    // group after a comma or a point read as decimals.
    QString Plain;
    // The value of Plain; none for a wrong text or one without digits.
    std::optional<double> Value() const;
};

// Reads a text as a number: an optional minus, digits grouped as above, and
// a decimal separator with at most maxDecimals digits after it (0: no
// decimals; negative: any number). A blank that is no group separator makes
// it wrong: a caller that takes outer blanks trims them first.
TTypedNumber ReadTypedNumber(const QString& text, const TNumberSeparators& separators, int maxDecimals = -1);

// The locale's own decimal separator, with which a number is shown: the
// number written this way reads back.
QChar WrittenDecimalPoint(const TNumberSeparators& separators);

} // namespace tamsel::base
