// The edit mask notation of scripts, read once for every use of it: the
// mask edit control (workbench/maskedit) and SYSTEM's FormatMaskText.
//
// The mask has up to three fields separated by ";": the mask itself, a
// "keep literals" switch ("0": the text leaves the mask's fixed characters
// out; anything else or no field: they stay in) and the blank character
// shown in empty positions (default "_"). Mask characters:
//
//   L letter        l letter, optional       > upper case from here on
//   A letter/digit  a letter/digit, optional < lower case from here on
//   C any character c any character, opt.   <> no case conversion
//   0 digit         9 digit, optional        \ the next character is fixed
//   # digit or sign, optional                : time separator
//   / date separator (that of the short date format)
//   ! (ignored)     _ a fixed blank          anything else is fixed
#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace tamsel::data {

struct TEditMaskItem {
    enum Kind { Input, Fixed, Case };
    Kind kind = Fixed;
    // Input: the mask code (one of "LlAaCc09#"); Fixed: the character shown;
    // Case: '>' upper, '<' lower, '!' no conversion.
    QChar code;
};

struct TParsedEditMask {
    std::vector<TEditMaskItem> Items;
    bool KeepLiterals = true;
    QChar Blank = u'_';
};

// The mask read into its items and fields; dateSeparator stands for "/".
TParsedEditMask ReadEditMask(const QString& mask, QChar dateSeparator);

// The first separator of a numeric date layout such as "dd.MM.yyyy".
QChar DateSeparatorOf(const QString& dateFormat);

} // namespace tamsel::data
