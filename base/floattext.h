// Reals as texts in the system's number settings: formatting one by format
// kind, precision and digits (StrExt, and the general form of VToStr and of
// the grids). Reading one is base/numbertext.h's.
//
// The system's number settings are those of the default QLocale, which is the
// system's locale unless the program (or a test) sets another default. Only
// its decimal separator, group separator and currency layout are used; the
// digits themselves are always ASCII.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QLocale>
#include <QString>

namespace tamsel::base {

// The format kinds of StrExt; any other value formats as ffGeneral.
enum FloatFormat { ffGeneral = 0, ffExponent = 1, ffFixed = 2, ffNumber = 3, ffCurrency = 4 };

// StrExt: value formatted by kind with the given precision and digits.
//
// The value is first rounded to precision significant digits (1..18), and
// only that decimal form is rounded further, halves away from zero: an
// amount shown to two decimals thus follows the value as the user sees it
// (2.675 gives 2.68, although its nearest double lies just below).
// - ffGeneral: the shortest form of those digits (no trailing zeros); the
//   scientific form "1.5E20" / "5E-13" when the value has more integer
//   digits than precision or is below 0.00001, with at least digits (0..4)
//   exponent digits.
// - ffExponent: "d.ddddE+dd", precision digits in all, the exponent signed
//   and with at least digits (0..4) digits.
// - ffFixed: digits (0..18) decimals; ffNumber likewise with every three
//   integer digits grouped by the locale's group separator; ffCurrency
//   ffNumber's text in the locale's currency layout (symbol, its place, the
//   mark of a negative amount). A value with more integer digits than
//   precision takes the scientific ffGeneral form.
// NaN and the infinities give "NAN", "INF" and "-INF". A result whose digits
// are all zero has no minus sign.
QString FormatFloat(double value, int format, int precision, int digits, const QLocale &locale = QLocale());

}  // namespace tamsel::base
