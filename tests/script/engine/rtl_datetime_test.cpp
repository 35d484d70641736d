/*
 * Tests the script runtime's date and time functions, where a moment is a double that counts days
 * from 30.12.1899 and keeps the time of day as its fraction. The text functions read a
 * process-wide short date format, so each fixture sets that format before a test and puts the old
 * one back afterwards. Invalid input gives kErrFreeText with one fixed message instead of a value.
 * The second fixture switches to the machine's own format, so what its checks expect depends on
 * the locale the tests run under.
 */
#include "script/engine/rtl_datetime.h"

#include "support/machinezone.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace tamsel::engine::rtl;

namespace {

// Every test starts from a known short date format and puts the process-wide
// setting back afterwards.
class RtlDateTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the format is set, so TearDown puts back whatever was current before the
        // test, not a fixed default.
        saved_ = dateFormat();
        // An ASSERT here stops the test if the baseline is refused, because every expected text
        // below is written as dd.MM.yyyy.
        ASSERT_TRUE(setDateFormat(u"dd.MM.yyyy"_qs));
    }
    void TearDown() override { setDateFormat(saved_); }

private:
    QString saved_;
};

TEST_F(RtlDateTime, EncodeDateCountsDaysFromTheEpoch)
{
    // Day 0 is 30.12.1899, so 1.1.1900 lies two days later, after 30 and 31 December.
    EXPECT_EQ(encodeDate(1899, 12, 30).value, 0.0);
    EXPECT_EQ(encodeDate(1900, 1, 1).value, 2.0);
    EXPECT_EQ(encodeDate(2000, 1, 1).value, 36526.0);
    // Dates before the epoch are negative; year 1 and year 9999 are the ends of the range, and
    // years 0 and 10000 fail below.
    EXPECT_EQ(encodeDate(1, 1, 1).value, -693593.0);
    EXPECT_EQ(encodeDate(9999, 12, 31).value, 2958465.0);
}

TEST_F(RtlDateTime, InvalidDatesAndTimesAnswerInvalidDate)
{
    struct Case { int y, m, d; };
    // Each case breaks one rule: a day past the month's end, 29 February in 2023 or in 1900
    // (divisible by 100 but not by 400), month 13 or 0, day 0, a year outside 1..9999, or 31
    // April.
    const Case dates[] = {{2024, 2, 30}, {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
                          {2024, 1, 0}, {0, 1, 1}, {10000, 1, 1}, {2024, 4, 31}};
    for (const Case &c : dates) {
        const auto r = encodeDate(c.y, c.m, c.d);
        EXPECT_EQ(r.error, kErrFreeText) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(r.errorText, u"Недопустимая дата"_qs);
    }
    EXPECT_TRUE(encodeDate(2024, 2, 29).ok());
    // 2000 is divisible by 400 and so is a leap year, unlike 1900 above.
    EXPECT_TRUE(encodeDate(2000, 2, 29).ok());

    EXPECT_EQ(encodeTime(24, 0, 0, 0).error, kErrFreeText);
    EXPECT_EQ(encodeTime(0, 60, 0, 0).error, kErrFreeText);
    EXPECT_EQ(encodeTime(0, 0, 60, 0).error, kErrFreeText);
    EXPECT_EQ(encodeTime(0, 0, 0, 1000).error, kErrFreeText);
    EXPECT_EQ(encodeTime(-1, 0, 0, 0).error, kErrFreeText);
    // Six hours are 6/24 = 0.25 of a day.
    EXPECT_DOUBLE_EQ(encodeTime(6, 0, 0, 0).value, 0.25);
}

TEST_F(RtlDateTime, DecodeRoundTripsEncode)
{
    const auto leap = decodeDate(encodeDate(2024, 2, 29).value);
    EXPECT_EQ(leap.year, 2024);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);

    // The time adds less than 1.0, so the date part stays the 12th, which the check of decodeDate
    // below confirms.
    const double moment = encodeDate(2026, 12, 12).value + encodeTime(23, 59, 59, 999).value;
    const auto t = decodeTime(moment);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.msec, 999);
    EXPECT_EQ(decodeDate(moment).day, 12);

    // Negative values: the day towards zero, the time from the absolute fraction.
    const auto before = decodeDate(-1.25);
    // For -1.25 the whole part -1 is taken towards zero, giving 29.12.1899 rather than the 28th,
    // and the fraction 0.25 gives 06:00.
    EXPECT_EQ(before.year, 1899);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 29);
    EXPECT_EQ(decodeTime(-1.25).hour, 6);

    const auto bad = decodeDate(std::numeric_limits<double>::quiet_NaN());
    // An unusable value yields zero fields instead of an error: NaN gives year 0, and 1e12 days,
    // far past 9999, gives month 0.
    EXPECT_EQ(bad.year, 0);
    EXPECT_EQ(decodeDate(1e12).month, 0);
}

TEST_F(RtlDateTime, TextsFollowTheShortDateFormat)
{
    const double d = encodeDate(2024, 2, 9).value;
    EXPECT_EQ(dateToStr(d).value, u"09.02.2024"_qs);
    // When the fraction is zero, dateTimeToStr leaves out the time part.
    EXPECT_EQ(dateTimeToStr(d).value, u"09.02.2024"_qs);  // midnight: no time
    const double dt = d + encodeTime(7, 5, 3, 0).value;
    EXPECT_EQ(timeToStr(dt).value, u"07:05:03"_qs);
    EXPECT_EQ(dateTimeToStr(dt).value, u"09.02.2024 07:05:03"_qs);

    // A two-digit year is written with four digits all the same.
    ASSERT_TRUE(setDateFormat(u"M/d/yy"_qs));
    // A two-digit year in the format is widened to yyyy, keeping the order and separators.
    // strToDate still accepts the year 24 and single-digit fields.
    EXPECT_EQ(dateFormat(), u"M/d/yyyy"_qs);
    EXPECT_EQ(dateToStr(d).value, u"2/9/2024"_qs);
    EXPECT_EQ(strToDate(u"2/9/24"_qs).value, d);
    ASSERT_TRUE(setDateFormat(u"yyyy-MM-dd"_qs));
    EXPECT_EQ(dateToStr(d).value, u"2024-02-09"_qs);
    EXPECT_EQ(strToDate(u"2024-2-9"_qs).value, d);

    // Infinity has no calendar date, so the call gives an error instead of text.
    EXPECT_EQ(dateToStr(std::numeric_limits<double>::infinity()).error, kErrFreeText);
}

TEST_F(RtlDateTime, OnlyNumericFormatsAreAccepted)
{
    // Refused: a month name, no year, a three-digit year, a repeated day field, mixed separators,
    // a doubled separator, time fields, an empty format, and a leading or trailing separator.
    const char16_t *bad[] = {u"d MMM yyyy", u"dd.MM", u"dd.MM.yyy", u"dd.dd.yyyy", u"dd.MM-yyyy",
                             u"dd..MM.yyyy", u"hh:mm", u"", u".dd.MM.yyyy", u"dd.MM.yyyy."};
    for (const char16_t *f : bad) {
        EXPECT_FALSE(setDateFormat(QString::fromUtf16(f))) << QString::fromUtf16(f).toStdString();
        // Each refused format leaves the format set in SetUp unchanged.
        EXPECT_EQ(dateFormat(), u"dd.MM.yyyy"_qs);
    }
    EXPECT_TRUE(setDateFormat(u"d/M/yyyy"_qs));
    // Whatever the machine's locale says, its default is usable.
    EXPECT_TRUE(setDateFormat(systemDateFormat()));
}

TEST_F(RtlDateTime, ParsingDates)
{
    const double d = encodeDate(2024, 2, 29).value;
    EXPECT_EQ(strToDate(u"29.02.2024"_qs).value, d);
    // Spaces around the text and a one-digit month are accepted.
    EXPECT_EQ(strToDate(u" 29.2.2024 "_qs).value, d);
    const int year = QDate::currentDate().year();
    // A text without a year takes the current year.
    EXPECT_EQ(strToDate(u"1.3"_qs).value, encodeDate(year, 3, 1).value);
    // The two-digit year 24 means 2024 unless 2024 is more than 50 years before the current year;
    // then it means 2124. For example, in 2030 the test 2024 < 1980 is false, so the year is 2024.
    EXPECT_EQ(decodeDate(strToDate(u"1.3.24"_qs).value).year, 2024 + (2024 < year - 50 ? 100 : 0));

    // Refused: an empty text, 30 February, the wrong separator, letters, four fields, a five-digit
    // year, a three-digit day, and a signed day.
    const char16_t *bad[] = {u"", u"30.02.2024", u"29/02/2024", u"a.b.c", u"1.2.3.4", u"29.02.20245",
                             u"001.02.2024", u"-1.02.2024"};
    for (const char16_t *t : bad) {
        const auto r = strToDate(QString::fromUtf16(t));
        EXPECT_EQ(r.error, kErrFreeText) << QString::fromUtf16(t).toStdString();
        EXPECT_EQ(r.errorText, u"Недопустимая дата"_qs);
    }
    // valueOr returns the fallback 42.0 because the empty text gives an error.
    EXPECT_EQ(strToDate(u""_qs).valueOr(42.0), 42.0);  // StrToDateDef of an empty text
}

TEST_F(RtlDateTime, ParsingTimesAndDateTimes)
{
    // Seconds are optional. Up to three digits after them are milliseconds, so .5 gives 500 and
    // .025 gives 25.
    EXPECT_DOUBLE_EQ(strToTime(u"6:00"_qs).value, 0.25);
    EXPECT_DOUBLE_EQ(strToTime(u"12:30:15"_qs).value, encodeTime(12, 30, 15, 0).value);
    EXPECT_DOUBLE_EQ(strToTime(u"12:30:15.5"_qs).value, encodeTime(12, 30, 15, 500).value);
    EXPECT_DOUBLE_EQ(strToTime(u"12:30:15.025"_qs).value, encodeTime(12, 30, 15, 25).value);
    // Refused: an empty text, hour 24, an hour alone, minute 60, a fraction without seconds, four
    // fields, four fraction digits, and a letter.
    for (const char16_t *t : {u"", u"24:00", u"12", u"12:60", u"12:30.5", u"1:2:3:4", u"12:30:15.1234", u"x:10"})
        EXPECT_EQ(strToTime(QString::fromUtf16(t)).error, kErrFreeText) << QString::fromUtf16(t).toStdString();

    const double dt = encodeDate(2024, 2, 9).value + encodeTime(7, 5, 3, 0).value;
    EXPECT_DOUBLE_EQ(strToDateTime(u"09.02.2024 07:05:03"_qs).value, dt);
    EXPECT_DOUBLE_EQ(strToDateTime(dateTimeToStr(dt).value).value, dt);
    // A date alone gives a whole number, and a time alone gives just the fraction of day 0.
    EXPECT_EQ(strToDateTime(u"09.02.2024"_qs).value, encodeDate(2024, 2, 9).value);
    EXPECT_DOUBLE_EQ(strToDateTime(u"06:00"_qs).value, 0.25);
    // 29.12.1899 is day -1, and 06:00 moves the value away from zero to -1.25, the same convention
    // decodeDate reads back.
    EXPECT_DOUBLE_EQ(strToDateTime(u"29.12.1899 06:00"_qs).value, -1.25);
    EXPECT_EQ(strToDateTime(u"09.02.2024 25:00"_qs).error, kErrFreeText);
    EXPECT_EQ(strToDateTime(u"nonsense"_qs).error, kErrFreeText);
}

// A reading is a date and a time of day, also one the machine's clock jumps
// over when summer time begins (Berlin goes from 02:00 to 03:00 on
// 31.03.2024) or shows twice when it is turned back (27.10.2024).
TEST_F(RtlDateTime, ReadingsTheClockSkipsOrRepeatsAreWrittenAsTheyAre)
{
    const tamsel::test::MachineZone zone("Europe/Berlin");
    const double skipped = encodeDate(2024, 3, 31).value + encodeTime(2, 30, 0, 0).value;
    EXPECT_EQ(dateTimeToStr(skipped).value, u"31.03.2024 02:30:00"_qs);
    EXPECT_EQ(timeToStr(skipped).value, u"02:30:00"_qs);
    EXPECT_EQ(dateToStr(skipped).value, u"31.03.2024"_qs);
    // fromDateTime keeps the wall-clock 02:30 even on a day when that hour does not exist, rather
    // than moving it to 03:30.
    const QDateTime value = fromDateTime(skipped);
    EXPECT_EQ(value.date(), QDate(2024, 3, 31));
    EXPECT_EQ(value.time(), QTime(2, 30));
    const double repeated = encodeDate(2024, 10, 27).value + encodeTime(2, 30, 0, 0).value;
    EXPECT_EQ(dateTimeToStr(repeated).value, u"27.10.2024 02:30:00"_qs);
    EXPECT_EQ(fromDateTime(repeated).time(), QTime(2, 30));
}

TEST_F(RtlDateTime, CurrentDateAndTime)
{
    // The real date is read before and after currentDate, so one of the two matches even if
    // midnight passes between the calls.
    const double before = toDateTime(QDate::currentDate());
    const double today = currentDate();
    const double after = toDateTime(QDate::currentDate());
    // currentDate has no time fraction.
    EXPECT_EQ(today, std::trunc(today));
    EXPECT_TRUE(today == before || today == after);
    const double now = currentDateTime();
    EXPECT_GE(now, today);
    // The 1e-9 days of slack, about 86 microseconds, allow for now being read just after midnight
    // while today was read just before.
    EXPECT_LT(now, today + 1.0 + 1e-9);  // a run across midnight still stays within a day
    const double time = currentTime();
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    // toDateTime and fromDateTime reproduce the same date and minute.
    EXPECT_EQ(fromDateTime(toDateTime(QDate(2024, 2, 9), QTime(7, 5))),
              QDateTime(QDate(2024, 2, 9), QTime(7, 5)));
}

// The machine's own short date format, as the workbench starts with it;
// tests/CMakeLists.txt runs these tests under de_DE, uk_UA and en_US too.
class RtlDateTimeOnThisMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = dateFormat();
        // If the machine's default format is refused, every test in this fixture stops here.
        ASSERT_TRUE(setDateFormat(systemDateFormat()));
    }
    void TearDown() override { setDateFormat(saved_); }

private:
    QString saved_;
};

TEST_F(RtlDateTimeOnThisMachine, DatesAreWrittenWithFourDigitYearsAndReadBack)
{
    // The machine's order and separators, the year always whole.
    const struct {
        const char *locale;
        const char16_t *text;
    } known[] = {{"C", u"15.06.1950"},     {"ru_RU", u"15.06.1950"}, {"de_DE", u"15.06.1950"},
                 {"uk_UA", u"15.06.1950"}, {"be_BY", u"15.06.1950"}, {"kk_KZ", u"15.06.1950"},
                 {"it_IT", u"15/06/1950"}, {"en_US", u"6/15/1950"}};
    // Day 15 cannot be read as a month, so the expected texts show each locale's field order.
    const double d = encodeDate(1950, 6, 15).value;
    const QString written = dateToStr(d).value;
    for (const auto &k : known) {
        // Only the entry for the running locale is checked; other locales get only the year check
        // below.
        if (QLocale::system().name() == QLatin1String(k.locale)) {
            EXPECT_EQ(written, QString::fromUtf16(k.text));
        }
    }
    EXPECT_TRUE(written.contains(u"1950"_qs)) << written.toStdString();

    // Dates far from today come back as they were, not a century off.
    for (const QDate day : {QDate(1, 1, 1), QDate(1899, 12, 30), QDate(1950, 6, 15), QDate(1975, 1, 31),
                            QDate(2049, 12, 31), QDate(2100, 2, 28), QDate(9999, 12, 31)}) {
        // Each date is converted to text and back in the machine's format. With a two-digit year,
        // 1950, 2100 or 9999 would come back a century off or wrong.
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const double value = toDateTime(day);
        EXPECT_EQ(strToDate(dateToStr(value).value).value, value);
        // Adding 0.5 gives noon, so the time part also goes through the round trip.
        EXPECT_DOUBLE_EQ(strToDateTime(dateTimeToStr(value + 0.5).value).value, value + 0.5);
    }
}

TEST_F(RtlDateTimeOnThisMachine, TheProgramsOwnFormReadsOnEveryMachine)
{
    // "dd.MM.yyyy", as GetFieldAsString writes a date field everywhere.
    const double d = encodeDate(1950, 6, 15).value;
    // dd.MM.yyyy is accepted whatever the machine's format is.
    EXPECT_EQ(strToDate(u"15.06.1950"_qs).value, d);
    EXPECT_DOUBLE_EQ(strToDateTime(u"15.06.1950 13:05:00"_qs).value, d + encodeTime(13, 5, 0, 0).value);
    // The two-digit year 24 is read as 2024 here as well.
    EXPECT_EQ(strToDate(u"15.06.24"_qs).value, encodeDate(2024, 6, 15).value);
    // A text with the machine's separator keeps the machine's order.
    if (QLocale::system().name() == u"en_US"_qs) {
        // Under en_US a slash text is read month first, so 15 as a month fails and 6/15 is
        // accepted.
        EXPECT_EQ(strToDate(u"15/06/1950"_qs).error, kErrFreeText);
        EXPECT_EQ(strToDate(u"6/15/1950"_qs).value, d);
    }
}

}  // namespace
