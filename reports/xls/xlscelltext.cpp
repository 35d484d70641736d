#include "reports/xls/xlscelltext.h"

#include "platform/report/repformat.h"

#include <cmath>

namespace tamsel::reports::xls {

namespace {

bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The number text stands for with this decimal separator, digits before it
// grouped by threes with a blank or group; false when it does not read.
bool readNumber(const QString& t, QChar decimal, QChar group, double& value) {
    // A group separator equal to the decimal one is not taken as a group, so that character reads
    // as the decimal separator.
    auto isGroup = [decimal, group](QChar c) {
        return c == QLatin1Char(' ') || c.unicode() == 0x00A0 || c.unicode() == 0x202F ||
               (c == group && c != decimal);
    };
    const qsizetype n = t.size();
    qsizetype i = 0;
    QString plain;
    plain.reserve(n);
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        plain += t[i++];
    const qsizetype start = i;
    while (i < n && isDigit(t[i]))
        plain += t[i++];
    const qsizetype firstRun = i - start;
    if (firstRun == 0)
        return false;
    while (i < n && isGroup(t[i])) {
        // Grouping needs a first run of one to three digits that does not start with zero, and
        // exactly three digits after each group separator: "1 234 567,5" becomes "1234567.5",
        // while "1234 567", "1 23" and "1 2345" fail.
        if (firstRun > 3 || t[start] == QLatin1Char('0'))
            return false;
        for (qsizetype k = 1; k <= 3; ++k)
            if (i + k >= n || !isDigit(t[i + k]))
                return false;
        if (i + 4 < n && isDigit(t[i + 4]))
            return false;
        plain += t.mid(i + 1, 3);
        i += 4;
    }
    if (i < n && t[i] == decimal) {
        plain += QLatin1Char('.');
        const qsizetype from = ++i;
        while (i < n && isDigit(t[i]))
            plain += t[i++];
        // A decimal separator needs at least one digit after it, and so does an exponent mark.
        if (i == from)
            return false;
    }
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        plain += QLatin1Char('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            plain += t[i++];
        const qsizetype from = i;
        while (i < n && isDigit(t[i]))
            plain += t[i++];
        if (i == from)
            return false;
    }
    // The whole text must be used up, and the digit limit is checked on the plain copy before it
    // is converted.
    if (i != n || SignificantDigits(plain) > kMaxNumberDigits)
        return false;
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

// Counts digits, skipping the point, from the first nonzero digit to the last nonzero digit before
// any exponent: "1200.0500" gives 6, and an all-zero mantissa gives 0.
int SignificantDigits(QStringView number) {
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (isDigit(c) && c != QLatin1Char('0')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = first; i <= last; ++i)
        digits += isDigit(number.at(i)) ? 1 : 0;
    return digits;
}

QString CleanCellText(const QString& text) {
    if (text.isEmpty())
        return text;
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() != 1 && c != QLatin1Char('\r'))
            s += c;
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    qsizetype from = 0, to = s.size();
    while (from < to && isBlankOrControl(s.at(from)))
        ++from;
    while (to > from && isBlankOrControl(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

TCellNumber ChooseNumberFormat(const QString& text) {
    const report::TRepFormatSettings& settings = report::RepFormatSettings();
    return ChooseNumberFormat(text, settings.DecimalSeparator, settings.ThousandSeparator);
}

TCellNumber ChooseNumberFormat(const QString& text, QChar decimalSeparator, QChar groupSeparator) {
    const QString t = text.trimmed();
    TCellNumber result{kTextFormat, 0};
    if (t.isEmpty())
        return result;
    const QChar first = t.front(), last = t.back();
    if (first == QLatin1Char(',') || first == QLatin1Char('.') || last == QLatin1Char(',') || last == QLatin1Char('.'))
        return result;
    // A zero followed by another digit is a code ("007"), never a number.
    const qsizetype digits = (first == QLatin1Char('+') || first == QLatin1Char('-')) ? 1 : 0;
    // The sign is skipped first, so "-007" stays text while "0" and "0,5" can still be numbers.
    if (t.size() > digits + 1 && t.at(digits) == QLatin1Char('0') && isDigit(t.at(digits + 1)))
        return result;
    const QChar comma = QLatin1Char(','), point = QLatin1Char('.');
    // With the engine's "," decimal and blank group, "1.5" fails on the first try and reads as 1.5
    // on the second. With "." decimal and "," group, "1,234" reads as 1234 at once and gets the
    // integer format.
    const QChar order[2] = {decimalSeparator == point ? point : comma, decimalSeparator == point ? comma : point};
    for (QChar separator : order) {
        double value = 0;
        if (readNumber(t, separator, groupSeparator, value)) {
            result.Format = t.contains(separator) ? kFractionFormat : kIntegerFormat;
            result.Value = value;
            return result;
        }
    }
    return result;
}

} // namespace tamsel::reports::xls
