// Local clock readings under zones that skip them, ISO texts read with
// every digit, and numbers a double cannot hold.
#include "platform/dataset/datetimevalues.h"
#include "platform/dataset/fieldtypes.h"
#include "platform/dataset/rowstore.h"
#include "support/machinezone.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

using namespace tamsel::dataset;
using tamsel::test::MachineZone;

// Readings each zone skips (summer time beginning at 02:00, at midnight,
// by half an hour) and one it shows twice, and a plain one: as a text, as
// the number a script holds and in a row store, each stays the reading it
// is, and it sorts before the reading an hour later.
TEST(DateTimeValues, AReadingStaysItselfUnderEveryZone) {
    struct Case {
        const char* zone;
        const char* reading;
    };
    const Case cases[] = {
        {"Europe/Moscow", "2010-03-28 02:30:00"},       {"Europe/Berlin", "2024-03-31 02:00:00"},
        {"America/Sao_Paulo", "2018-11-04 00:15:00"},   {"Australia/Lord_Howe", "2023-10-01 02:10:00"},
        {"Europe/Berlin", "2024-10-27 02:30:00"},       {"UTC", "2024-06-01 12:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.reading);
        const MachineZone zone(c.zone);
        const QDateTime want(QDateTime::fromString(c.reading, "yyyy-MM-dd HH:mm:ss").date(),
                             QTime::fromString(QString(c.reading).mid(11), "HH:mm:ss"), Qt::UTC);
        const QString shown = want.toString("dd.MM.yyyy HH:mm:ss");

        const QVariant fromText = CoercedToFieldType(QString(c.reading), ftDateTime);
        EXPECT_EQ(VariantToText(fromText), shown);
        const QVariant fromShown = CoercedToFieldType(shown, ftDateTime);
        EXPECT_EQ(VariantToText(fromShown), shown);
        const double number = VariantToFloat(fromText);
        EXPECT_EQ(VariantToText(CoercedToFieldType(number, ftDateTime)), shown);

        TRowStore store;
        store.reset({TCellKind::DateTime});
        store.appendRow();
        store.setValue(0, 0, fromText);
        EXPECT_FALSE(store.isOdd(0, 0));
        EXPECT_EQ(VariantToText(store.value(0, 0)), shown);
        store.setDateTime(0, 0, want.date().toJulianDay(), want.time().msecsSinceStartOfDay());
        EXPECT_EQ(VariantToText(store.value(0, 0)), shown);

        const QDateTime later = LocalClock(want.date(), want.time().addSecs(3600));
        EXPECT_EQ(CompareDateTimes(fromText.toDateTime(), later), -1);
        EXPECT_EQ(CompareDateTimes(later, store.value(0, 0).toDateTime()), 1);
    }
}

// Of the two instants Berlin shows as 02:30 on 27.10.2024, each is kept as
// that instant by a row store and the first sorts before the second; the
// reading alone is the second, as PostgreSQL reads it.
TEST(DateTimeValues, EachInstantOfAReadingShownTwiceKeepsItsInstant) {
    const MachineZone zone("Europe/Berlin");
    const QDateTime first = QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toLocalTime();
    const QDateTime second = QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC).toLocalTime();
    ASSERT_EQ(first.time(), second.time());
    for (const QDateTime& instant : {first, second, first}) {
        SCOPED_TRACE(instant.offsetFromUtc());
        EXPECT_EQ(LocalClock(instant.date(), instant.time()).toMSecsSinceEpoch(), second.toMSecsSinceEpoch());
        TRowStore store;
        store.reset({TCellKind::DateTime});
        store.appendRow();
        store.setValue(0, 0, instant);
        EXPECT_EQ(store.value(0, 0).toDateTime().toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    }
    EXPECT_TRUE(IsRepeatedReading(first));
    EXPECT_TRUE(IsRepeatedReading(second));
    EXPECT_FALSE(IsRepeatedReading(first.addSecs(-7200)));
    EXPECT_FALSE(IsRepeatedReading(QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC))); // one it skips
    EXPECT_EQ(CompareDateTimes(first, second), -1);
}

// The offset a reading is shown at: the later instant's for one shown
// twice, and for one the zone skips the offset in force before the jump
// (so that 02:30 taken at it is the instant PostgreSQL reads for 02:30).
TEST(DateTimeValues, AReadingsOffsetIsTheOneInForceBeforeAJump) {
    struct Case {
        const char* zone;
        QDate date;
        QTime time;
        int offset;
    };
    const Case cases[] = {
        {"Europe/Moscow", {2010, 3, 28}, {2, 30}, 3 * 3600},       {"Europe/Berlin", {2024, 3, 31}, {2, 0}, 3600},
        {"America/Sao_Paulo", {2018, 11, 4}, {0, 15}, -3 * 3600},  {"Australia/Lord_Howe", {2023, 10, 1}, {2, 10}, 37800},
        {"Europe/Berlin", {2024, 10, 27}, {2, 30}, 3600},          {"Europe/Berlin", {2024, 7, 1}, {12, 0}, 7200},
        {"UTC", {2024, 6, 1}, {12, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date.toString(Qt::ISODate).toStdString());
        const MachineZone zone(c.zone);
        EXPECT_EQ(ReadingOffset(c.date, c.time), c.offset);
    }
}

TEST(DateTimeValues, IsoTextsAreReadWithEveryDigit) {
    struct Case {
        const char* text;
        bool ok;
        const char* value;  // the value in local time (UTC here)
        bool finer;
    };
    const Case cases[] = {
        {"9999-12-31 23:59:59.999999", true, "9999-12-31 23:59:59.999", true},
        {"2024-01-02T10:00:00.5", true, "2024-01-02 10:00:00.500", false},
        {"2024-01-02 10:00:00.123000", true, "2024-01-02 10:00:00.123", false},
        {"2024-01-02 10:00:00.123456+05:30", true, "2024-01-02 04:30:00.123", true},
        {"2024-01-02 10:00:00-03", true, "2024-01-02 13:00:00.000", false},
        {"2024-01-02 10:00:00+02:30:17", true, "2024-01-02 07:29:43.000", false},
        {"2024-01-02 10:00Z", true, "2024-01-02 10:00:00.000", false},
        {"2024-01-02", true, "2024-01-02 00:00:00.000", false},
        {"10:20:30.25", true, "1899-12-30 10:20:30.250", false},
        {"2024-13-01", false, "", false},
        {"2024-01-02 24:00:00", false, "", false},
        {"2024-01-02 10:00:00.", false, "", false},
        {"infinity", false, "", false},
        {"02.01.2024", false, "", false},
        // The basic forms, alone and mixed with the extended ones.
        {"20240102", true, "2024-01-02 00:00:00.000", false},
        {"20240102T100000.5", true, "2024-01-02 10:00:00.500", false},
        {"20240102 1000", true, "2024-01-02 10:00:00.000", false},
        {"2024-01-02T100000+0530", true, "2024-01-02 04:30:00.000", false},
        {"20240102 10:00:00-03", true, "2024-01-02 13:00:00.000", false},
        {"102030.25", true, "1899-12-30 10:20:30.250", false},
        {"1020", false, "", false}, // four digits alone are a year as well
        {"20241301", false, "", false},
        {"202401021000", false, "", false},
        {"20240102T10", false, "", false},
        {"20240102T1000:00", false, "", false},
        {"240102", false, "", false},
    };
    const MachineZone zone("UTC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIsoDateTime iso;
        ASSERT_EQ(ParseIsoDateTime(QString(c.text), &iso), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(iso.value().toString("yyyy-MM-dd HH:mm:ss.zzz"), c.value);
        EXPECT_EQ(iso.finer, c.finer);
    }
    // Where a time of day is meant, four digits are one.
    TIsoDateTime time;
    ASSERT_TRUE(ParseIsoDateTime(u"1020", &time, true));
    EXPECT_EQ(time.time, QTime(10, 20));
    EXPECT_FALSE(time.date.isValid());
    EXPECT_EQ(CoercedToFieldType(QString("1020"), ftTime), QVariant(QTime(10, 20)));
    // A date-time field keeps a finer text as it is; its reading is cut.
    const QVariant fine = CoercedToFieldType(QString("2024-01-02 10:00:00.123456"), ftDateTime);
    EXPECT_EQ(fine, QVariant(QString("2024-01-02 10:00:00.123456")));
    EXPECT_EQ(VariantToText(VariantToDateTime(QString("9999-12-31 23:59:59.999999"))), "31.12.9999 23:59:59");
}

TEST(DateTimeValues, NumbersADoubleCannotHoldAreKeptAsGiven) {
    struct Case {
        const char* text;
        bool decimal;
        bool held;
    };
    const Case cases[] = {
        {"0.1", true, true},
        {" -12.50 ", true, true},
        {"123456789012.12", true, true},
        {"1e300", true, true},
        {"9007199254740992", true, true},
        {"9007199254740993", true, false},
        {"12345678901234567890.0123456789", true, false},
        {"0.30000000000000004", true, true},
        {"0.3000000000000000444", true, false},
        {"1e400", true, false},
        {"-0.000", true, true},
        {"abc", false, false},
        {"1.2.3", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsDecimalText(QString(c.text)), c.decimal);
        EXPECT_EQ(DoubleHoldsDecimal(QString(c.text)), c.held);
    }
    EXPECT_TRUE(DoubleHoldsInteger((qlonglong(1) << 53) + 2));
    EXPECT_FALSE(DoubleHoldsInteger((qlonglong(1) << 53) + 1));
    EXPECT_FALSE(DoubleHoldsInteger(std::numeric_limits<qlonglong>::max()));

    // Numeric fields keep them; a real field takes the real, as its column does.
    EXPECT_EQ(CoercedToFieldType(QString("12345678901234567890.0123456789"), ftBCD),
              QVariant(QString("12345678901234567890.0123456789")));
    EXPECT_EQ(CoercedToFieldType(qlonglong(9007199254740993), ftFMTBcd), QVariant(qlonglong(9007199254740993)));
    EXPECT_EQ(CoercedToFieldType(QString("0.25"), ftBCD), QVariant(0.25));
    EXPECT_EQ(CoercedToFieldType(QString("9007199254740993"), ftFloat), QVariant(9007199254740992.0));
}

// The number a script holds for a date-time shows its reading; the earlier
// of Berlin's two instants of 02:30 on 27.10.2024 carries a mark that
// brings it back as that instant, through whole days of arithmetic too
// (where the reading is not shown twice the mark means nothing), while
// the reading alone, a reading the zone skips and an instant of another
// hour come back as they are.
TEST(DateTimeValues, AScriptsNumberKeepsTheInstantItWasReadFrom) {
    const MachineZone zone("Europe/Berlin");
    const QDateTime earlier = QDateTime(QDate(2024, 10, 27), QTime(0, 30, 0, 250), Qt::UTC).toLocalTime();
    const QDateTime later = QDateTime(QDate(2024, 10, 27), QTime(1, 30, 0, 250), Qt::UTC).toLocalTime();
    const QDateTime skipped(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC);
    const QDateTime plain = QDateTime(QDate(2024, 10, 27), QTime(12, 0), Qt::UTC).toLocalTime();
    for (const QDateTime& dt : {earlier, later, skipped, plain}) {
        SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
        const double days = ScriptDays(dt);
        const QDateTime back = DateTimeOfScriptDays(days);
        EXPECT_EQ(back.toMSecsSinceEpoch(), dt.toMSecsSinceEpoch());
        EXPECT_EQ(back.timeSpec(), dt.timeSpec());
        // What the number shows is the reading, to the millisecond.
        EXPECT_EQ(std::llround((days - std::trunc(days)) * 86400000.0),
                  ClockReadingOf(dt).time().msecsSinceStartOfDay());
        EXPECT_EQ(VariantToDateTime(days).toMSecsSinceEpoch(), dt.toMSecsSinceEpoch());
        EXPECT_EQ(CoercedToFieldType(days, ftDateTime).toDateTime().toMSecsSinceEpoch(), dt.toMSecsSinceEpoch());
    }
    EXPECT_NE(ScriptDays(earlier), ScriptDays(later));
    // A day later and back again: the instant it was.
    EXPECT_EQ(DateTimeOfScriptDays(ScriptDays(earlier) + 1).toMSecsSinceEpoch(), earlier.addDays(1).toMSecsSinceEpoch());
    EXPECT_EQ(DateTimeOfScriptDays(ScriptDays(earlier) + 1 - 1).toMSecsSinceEpoch(), earlier.toMSecsSinceEpoch());
    // A number built from the reading alone is the later instant, and so
    // is one whose own fraction of a millisecond lies near the mark.
    const double reading = double(QDate(1899, 12, 30).daysTo(QDate(2024, 10, 27))) + (2.5 * 3600000 + 250) / 86400000.0;
    EXPECT_EQ(DateTimeOfScriptDays(reading).toMSecsSinceEpoch(), later.toMSecsSinceEpoch());
    EXPECT_EQ(DateTimeOfScriptDays(ScriptDays(earlier) + 0.05 / 86400000.0).toMSecsSinceEpoch(),
              later.toMSecsSinceEpoch());
    EXPECT_FALSE(DateTimeOfScriptDays(qQNaN()).isValid());
}

// Times of day finer than a millisecond or with a zone stay the texts they
// are in a time field (their time of day is the written one, the zone
// dropped); dates a server writes that no date value holds stay texts in
// date and date-time fields; every other text converts.
TEST(DateTimeValues, TextsWithMoreThanAValueHoldStayAsTheyAre) {
    const MachineZone zone("Europe/Berlin");
    struct Case {
        const char* text;
        TFieldDataType type;
        QVariant value;
    };
    const Case cases[] = {
        {"13:14:15.123456", ftTime, QString("13:14:15.123456")},
        {"23:59:59.9995", ftTime, QString("23:59:59.9995")},
        {" 08:11:12+03 ", ftTime, QString("08:11:12+03")},
        {"10:00:00.5", ftTime, QTime(10, 0, 0, 500)},
        {"10:00:00.500000", ftTime, QTime(10, 0, 0, 500)},
        {"0044-03-15 BC", ftDate, QString("0044-03-15 BC")},
        {"infinity", ftDate, QString("infinity")},
        {"-infinity", ftDateTime, QString("-infinity")},
        {"0044-03-15 10:53:28+00:53:28 BC", ftDateTime, QString("0044-03-15 10:53:28+00:53:28 BC")},
        {"2024-03-15", ftDate, QDate(2024, 3, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CoercedToFieldType(QString(c.text), c.type), c.value);
    }
    EXPECT_EQ(VariantToDateTime(QString("08:11:12.5+03")).time(), QTime(8, 11, 12, 500));
    EXPECT_EQ(VariantToDateTime(QString("23:59:59.999999")).time(), QTime(23, 59, 59, 999));
    EXPECT_THROW(VariantToDateTime(QString("0044-03-15 BC")), DatasetError);
    EXPECT_FALSE(IsDateWithoutValue(QString("2024-03-15")));
    EXPECT_FALSE(IsDateWithoutValue(QString("BC")));
}
