// Date texts: the format the program writes dates in on each kind of
// machine, and the one rule by which every reader takes a date text.
#include "base/datetext.h"

#include <gtest/gtest.h>

namespace tamsel::base {
namespace {

TEST(DateText, AShortYearLiesFromFiftyYearsBackToFortyNineAhead) {
    struct Case { int shortYear, thisYear, year; };
    const Case cases[] = {
        {76, 2026, 1976}, {75, 2026, 2075}, {0, 2026, 2000}, {99, 2026, 1999}, {26, 2026, 2026},
        {50, 2000, 1950}, {49, 2000, 2049}, {0, 2050, 2000}, {99, 2050, 2099}, {0, 2051, 2100},
        {24, 1999, 2024}, {48, 1999, 2048}, {49, 1999, 1949}, {5, 2026, 2005},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullYear(c.shortYear, c.thisYear), c.year) << c.shortYear << " in " << c.thisYear;
}

TEST(DateText, EveryLocaleWritesFourDigitYearsInItsOwnOrder) {
    struct Case { const char* locale; const char* format; };
    const Case cases[] = {
        {"ru_RU", "dd.MM.yyyy"}, {"de_DE", "dd.MM.yyyy"}, {"uk_UA", "dd.MM.yyyy"}, {"kk_KZ", "dd.MM.yyyy"},
        {"be_BY", "d.MM.yyyy"},  {"it_IT", "dd/MM/yyyy"}, {"en_US", "M/d/yyyy"},   {"sv_SE", "yyyy-MM-dd"},
        // Short formats that are no numeric layout give the program's own.
        {"C", "dd.MM.yyyy"},     {"hu_HU", "dd.MM.yyyy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocaleDateFormat(QLocale(QLatin1String(c.locale))), QLatin1String(c.format)) << c.locale;

    const QString saved = DateFormat();
    EXPECT_TRUE(SetDateFormat(QStringLiteral("M/d/yy")));
    EXPECT_EQ(DateFormat(), QStringLiteral("M/d/yyyy"));
    EXPECT_FALSE(SetDateFormat(QStringLiteral("d MMM yyyy")));
    EXPECT_EQ(DateFormat(), QStringLiteral("M/d/yyyy"));
    SetDateFormat(saved);
}

TEST(DateText, TheMachinesFormThenTheProgramsOwn) {
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char* format;
        const char* text;
        QDate date; // invalid: no date
    };
    const Case cases[] = {
        {"M/d/yyyy", "6/15/1950", QDate(1950, 6, 15)},
        {"M/d/yyyy", " 15.06.1950 ", QDate(1950, 6, 15)}, // the program's own form
        {"M/d/yyyy", "15/06/1950", QDate()},              // the machine's separator: its order
        {"M/d/yyyy", "6/15/24", QDate(2024, 6, 15)},
        {"M/d/yyyy", "15.06.24", QDate(2024, 6, 15)},
        {"dd/MM/yyyy", "15.06.1950", QDate(1950, 6, 15)},
        {"yyyy-MM-dd", "1950-6-15", QDate(1950, 6, 15)},
        {"yyyy-MM-dd", "15.06.1950", QDate(1950, 6, 15)},
        {"dd.MM.yyyy", "15.06.1950", QDate(1950, 6, 15)},
        {"dd.MM.yyyy", "6/15/1950", QDate()}, // no other separator where the point is the machine's
        {"dd.MM.yyyy", "0015.06.1950", QDate()},
        {"dd.MM.yyyy", "15.06.01950", QDate()},
        {"dd.MM.yyyy", "29.02.2023", QDate()},
        {"dd.MM.yyyy", "29.02.2024", QDate(2024, 2, 29)},
        {"dd.MM.yyyy", "1.2.0050", QDate(50, 2, 1)}, // four digits are the year as written
        {"dd.MM.yyyy", "1.2.195", QDate(195, 2, 1)},
        {"dd.MM.yyyy", "15.06", QDate()}, // the year left out only where a reader allows it
        {"dd.MM.yyyy", "15.06.1950.", QDate()},
        {"dd.MM.yyyy", "+1.06.1950", QDate()},
        {"dd.MM.yyyy", "", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.text);
        const std::optional<DateFields> fields = ReadDateFields(QLatin1String(c.text), QLatin1String(c.format));
        const std::optional<QDate> date = fields ? DateOf(*fields) : std::nullopt;
        EXPECT_EQ(date.value_or(QDate()), c.date);
    }
    const std::optional<DateFields> dayAndMonth = ReadDateFields(QStringLiteral("15.06"), OwnDateFormat(), true);
    ASSERT_TRUE(dayAndMonth.has_value());
    EXPECT_EQ(DateOf(*dayAndMonth), QDate(thisYear, 6, 15));
}

} // namespace
} // namespace tamsel::base
