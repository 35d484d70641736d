// What the report export makes of a memo's text in a cell: the cleaned
// text, and whether the spreadsheet gets it as a number (with a number
// format) or as text.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace tamsel::reports::xls {

// An empty text stays empty; otherwise every #1 and CR is removed, one
// trailing LF is dropped, and leading and trailing characters up to the
// blank (spaces and control characters) are trimmed.
QString CleanCellText(const QString& text);

// The text format "@" and the two number formats. A format with "#" is a
// number format; the spreadsheet shows its "," with the reader's own group
// separator.
inline const QString kTextFormat = QStringLiteral("@");
inline const QString kFractionFormat = QStringLiteral("#,##0.00");
inline const QString kIntegerFormat = QStringLiteral("#,##0");

// A spreadsheet keeps a number as a double and shows at most 15 significant
// digits, so a number written with more would come out with other digits
// (the account number 40702810900000012345 as 40702810900000014336). Such
// digits stay text, in a report's cells and in any value the workbook
// writer is given (xlstypes.h).
inline constexpr int kMaxNumberDigits = 15;
// How many significant digits a number's text has: the digits of its
// mantissa from the first that is not zero to the last that is not zero
// (sign, separators and exponent aside).
int SignificantDigits(QStringView number);

struct TCellNumber {
    QString Format;      // kTextFormat when the text is not a number
    double Value = 0;    // the number, for the number formats
};

// How the (trimmed) text goes into a cell. Text ("@"): an empty text, one
// that starts or ends with "," or ".", and one whose digits start with a
// zero followed by another digit (codes such as "007"). Otherwise the text
// is a number when it reads as one with a decimal separator: the report
// engine's own first (the one its numbers are printed with), then the other
// of "," and "."; a number is an optional sign, digits, an optional
// fraction and an optional exponent, and the digits before the separator
// may be grouped by threes with a blank, a no-break space or the engine's
// group separator, as amounts are printed. kFractionFormat when the text
// has the separator, kIntegerFormat when not. Anything else is text, and so
// is a number with more than kMaxNumberDigits significant digits.
TCellNumber ChooseNumberFormat(const QString& text);
// The same with the engine's separators given.
TCellNumber ChooseNumberFormat(const QString& text, QChar decimalSeparator, QChar groupSeparator);

} // namespace tamsel::reports::xls
