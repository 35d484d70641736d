/*
 * Reads numeric date formats and date texts. DateLayoutOf turns a format into a field order and a
 * separator, DateFieldsIn splits a text by it into raw numbers, ReadDateFields adds the fallback
 * to the program's own form, and DateOf checks the numbers as a QDate. The process-wide format is
 * one static, set from the system locale on first use.
 */
#include "base/datetext.h"

#include <QRegularExpression>
#include <QStringList>

namespace tamsel::base {

// Targets may be compiled as one unit: the helpers have a namespace of their own.
namespace datetext {

// The format with a two-digit year made four-digit.
QString widened(const QString& format) {
    // The lookarounds match only a run of exactly two y, so "M/d/yy" becomes "M/d/yyyy" while
    // "yyyy" and "yyy" stay as they are.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    return QString(format).replace(shortYear, QStringLiteral("yyyy"));
}

QString& dateFormatSetting() {
    // Set from the system locale on the first call through DateFormat or SetDateFormat;
    // SetDateFormat writes through the returned reference.
    static QString format = LocaleDateFormat(QLocale::system());
    return format;
}

} // namespace datetext

int FullYear(int shortYear, int thisYear) {
    const int first = thisYear - 50;
    // Puts shortYear into first's century and moves it on a century when it falls before first: in
    // 2026 first is 1976, 75 gives 1975 and then 2075, and 76 gives 1976.
    int year = first - first % 100 + shortYear;
    if (year < first)
        year += 100;
    return year;
}

int FullYear(int shortYear) { return FullYear(shortYear, QDate::currentDate().year()); }

std::optional<int> DigitsValue(const QString& part, int maxDigits) {
    if (part.isEmpty() || part.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString OwnDateFormat() { return QStringLiteral("dd.MM.yyyy"); }

// format := field sep field sep field ; field := d|dd|M|MM|yy|yyyy, each once;
// both separators are the same single character that is no letter or digit.
std::optional<DateLayout> DateLayoutOf(const QString& format) {
    DateLayout layout;
    int fields = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        if (fields > 0) {
            const QChar c = format.at(i);
            // The first separator sets the layout's; the second must be the same character.
            if (c.isLetterOrNumber() || (fields == 2 && c != layout.separator))
                return std::nullopt;
            layout.separator = c;
            if (++i >= format.size())
                return std::nullopt;
        }
        const QChar f = format.at(i);
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == f)
            ++run;
        const char key = f == u'd' ? 'd' : f == u'M' ? 'M' : f == u'y' ? 'y' : 0;
        const bool lengthOk = key == 'y' ? (run == 2 || run == 4) : (run == 1 || run == 2);
        // Any other character (a leading separator, a blank, a fourth field) ends the parse, as
        // does a run of the wrong length such as "MMM".
        if (key == 0 || !lengthOk || fields == 3)
            return std::nullopt;
        for (int k = 0; k < fields; ++k)
            if (layout.order[k] == key)
                return std::nullopt;
        layout.order[fields++] = key;
        i += run;
    }
    if (fields != 3)
        return std::nullopt;
    return layout;
}

bool IsDateLayout(const QString& format) { return DateLayoutOf(format).has_value(); }

QString LocaleDateFormat(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // A short format that is no numeric layout, such as one with a named month, makes dates
    // written in the program's own form.
    return IsDateLayout(format) ? datetext::widened(format) : OwnDateFormat();
}

QString DateFormat() { return datetext::dateFormatSetting(); }

bool SetDateFormat(const QString& format) {
    if (!IsDateLayout(format))
        return false;
    datetext::dateFormatSetting() = datetext::widened(format);
    return true;
}

std::optional<DateFields> DateFieldsIn(const QString& text, const QString& format, bool yearOptional) {
    const std::optional<DateLayout> layout = DateLayoutOf(format);
    if (!layout)
        return std::nullopt;
    // Only outer blanks are trimmed; a blank inside a part fails DigitsValue.
    const QStringList parts = text.trimmed().split(layout->separator);
    if (parts.size() != 3 && !(yearOptional && parts.size() == 2))
        return std::nullopt;
    DateFields fields;
    qsizetype next = 0;
    for (char key : layout->order) {
        // With two parts the year is skipped, so day and month take them in the layout's order and
        // yearDigits stays 0.
        if (key == 'y' && parts.size() == 2)
            continue;
        const QString& part = parts.at(next++);
        const std::optional<int> value = DigitsValue(part, key == 'y' ? 4 : 2);
        if (!value)
            return std::nullopt;
        if (key == 'd') {
            fields.day = *value;
        } else if (key == 'M') {
            fields.month = *value;
        } else {
            fields.year = *value;
            // The written length, not the value, decides the century: "05" goes through FullYear,
            // "005" is year 5.
            fields.yearDigits = int(part.size());
        }
    }
    return fields;
}

std::optional<DateFields> ReadDateFields(const QString& text, const QString& format, bool yearOptional) {
    if (const std::optional<DateFields> fields = DateFieldsIn(text, format, yearOptional))
        return fields;
    const std::optional<DateLayout> layout = DateLayoutOf(format);
    // Where the format itself uses points, a text with points must follow its order, so no second
    // reading is tried; under "M/d/yyyy", "15.06.1950" fails the first reading and is read as 15
    // June 1950.
    if (layout && layout->separator == u'.')
        return std::nullopt;
    return DateFieldsIn(text, OwnDateFormat(), yearOptional);
}

std::optional<QDate> DateOf(const DateFields& fields) {
    const int year = fields.yearDigits == 0   ? QDate::currentDate().year()
                     : fields.yearDigits <= 2 ? FullYear(fields.year)
                                              : fields.year;
    // Checked before constructing; isValid also refuses a day or month of 0.
    if (year < 1 || year > 9999 || !QDate::isValid(year, fields.month, fields.day))
        return std::nullopt;
    return QDate(year, fields.month, fields.day);
}

std::optional<QDate> ReadDate(const QString& text, bool yearOptional) {
    const std::optional<DateFields> fields = ReadDateFields(text, DateFormat(), yearOptional);
    return fields ? DateOf(*fields) : std::nullopt;
}

} // namespace tamsel::base
