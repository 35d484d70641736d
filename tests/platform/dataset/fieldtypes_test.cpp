/*
 * Checks the table of field type names and the conversions that turn a QVariant into a field's
 * storage type. It covers coercion for each type, reading numbers under the default QLocale, and
 * reading dates under the program's date format. It also covers exact decimals kept as text, how
 * Null differs from every value, and the DatasetError raised by input that cannot be converted.
 * Tests that change the default locale or the date format save it first and set it back at the
 * end.
 */
#include "platform/dataset/fieldtypes.h"

#include "base/datetext.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include <optional>

using namespace tamsel::dataset;

TEST(DatasetFieldTypes, NamesFollowTypeNumbers) {
    // Among the 38 names, 0, 38 and -1 all read "Unknown", while named types such as ftBoolean and
    // ftFMTBcd get their own names.
    EXPECT_EQ(FieldTypeNames().size(), 38);
    EXPECT_EQ(FieldTypeName(ftBoolean), "Boolean");
    EXPECT_EQ(FieldTypeName(ftBlob), "Blob");
    EXPECT_EQ(FieldTypeName(ftFMTBcd), "FMTBcd");
    EXPECT_EQ(FieldTypeName(0), "Unknown");
    EXPECT_EQ(FieldTypeName(38), "Unknown");
    EXPECT_EQ(FieldTypeName(-1), "Unknown");
}

TEST(DatasetFieldTypes, CoercionToStorageTypes) {
    // Each case gives an input value, a target field type and the expected stored value. The
    // currency cases expect rounding to four decimals: 1.23456789 gives 1.2346, and -2.00005 gives
    // -2.0001. A date text is read as day.month.year, and the single byte 0xff in a memo becomes
    // the one character U+00FF.
    struct Case { QVariant in; int type; QVariant out; };
    const Case cases[] = {
        {QVariant(qlonglong(7)), ftInteger, QVariant(7)},
        {QVariant("12"), ftSmallint, QVariant(12)},
        {QVariant(5), ftLargeint, QVariant(qlonglong(5))},
        {QVariant(1.23456789), ftCurrency, QVariant(1.2346)},
        {QVariant(-2.00005), ftCurrency, QVariant(-2.0001)},
        {QVariant(" 3.5 "), ftFloat, QVariant(3.5)},
        {QVariant("true"), ftBoolean, QVariant(true)},
        {QVariant(0), ftBoolean, QVariant(false)},
        {QVariant(42), ftString, QVariant("42")},
        {QVariant("05.01.1990"), ftDate, QVariant(QDate(1990, 1, 5))},
        {QVariant("1990-01-05 10:20:30"), ftDateTime, QVariant(QDateTime(QDate(1990, 1, 5), QTime(10, 20, 30)))},
        {QVariant("10:20"), ftTime, QVariant(QTime(10, 20))},
        {QVariant("ab"), ftBlob, QVariant(QByteArray("ab"))},
        {QVariant(QByteArray("\xff", 1)), ftMemo, QVariant(QString(QChar(0xff)))},
    };
    for (const Case& c : cases) {
        QVariant v = c.in;
        CoerceToFieldType(v, c.type);
        // QVariant equality can match values of different numeric types, so the type is checked on
        // its own to catch, say, an int left where a qlonglong is expected.
        EXPECT_EQ(v.metaType(), c.out.metaType()) << FieldTypeName(c.type).toStdString();
        EXPECT_EQ(v, c.out) << FieldTypeName(c.type).toStdString() << " " << c.in.toString().toStdString();
    }
}

// A text written into a number reads as StrToFloat reads it: with the
// system's decimal separator, or with a point; never with groups.
TEST(DatasetFieldTypes, TextsReadAsNumbersInTheSystemsSettingsOrWithAPoint) {
    // A default-constructed QLocale copies the current default, so the test can restore it once
    // the cases are done.
    const QLocale saved;
    const struct {
        QLocale locale;
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {QLocale::c(), "2.5", 2.5},
        {QLocale::c(), "2,5", {}},
        {QLocale::c(), "1,000.5", {}},
        {QLocale(QLocale::Russian, QLocale::Russia), "2,5", 2.5},
        {QLocale(QLocale::Russian, QLocale::Russia), "2.5", 2.5},
        {QLocale(QLocale::Russian, QLocale::Russia), "1\u00A0000,5", {}},
    };
    for (const auto& c : cases) {
        // The conversions read the default locale, so each case sets it before converting.
        QLocale::setDefault(c.locale);
        const QString what = c.locale.name() + QStringLiteral(" ") + QString::fromUtf8(c.text);
        QVariant v = QString::fromUtf8(c.text);
        // A case with no expected value must be refused: a comma under the C locale, and any group
        // separator under either locale.
        if (c.value) {
            CoerceToFieldType(v, ftFloat);
            EXPECT_EQ(v, QVariant(*c.value)) << what.toStdString();
            // VariantToFloat must read the text exactly as the coercion does.
            EXPECT_EQ(VariantToFloat(QString::fromUtf8(c.text)), *c.value) << what.toStdString();
        } else {
            EXPECT_THROW(CoerceToFieldType(v, ftFloat), DatasetError) << what.toStdString();
        }
    }
    QLocale::setDefault(saved);
}

// A text written into a date reads as StrToDate reads it: in the program's
// date format, or as day.month.year with points, a two-digit year within
// fifty years of today (base/datetext.h).
TEST(DatasetFieldTypes, TextsReadAsDatesByTheProgramsOneRule) {
    // The date format is program-wide state, so it is saved here and restored after the cases.
    const QString saved = tamsel::base::DateFormat();
    const struct {
        const char* format;
        const char* text;
        QDateTime value;
    } cases[] = {
        {"dd.MM.yyyy", "15.06.24", QDateTime(QDate(2024, 6, 15), QTime(0, 0))},
        {"dd.MM.yyyy", "29.02.00", QDateTime(QDate(2000, 2, 29), QTime(0, 0))},
        {"dd.MM.yyyy", "15.06.2024 13:05", QDateTime(QDate(2024, 6, 15), QTime(13, 5))},
        {"M/d/yyyy", "6/15/2024", QDateTime(QDate(2024, 6, 15), QTime(0, 0))},
        {"M/d/yyyy", "6/15/2024 13:05:07", QDateTime(QDate(2024, 6, 15), QTime(13, 5, 7))},
        {"M/d/yyyy", "15.06.2024", QDateTime(QDate(2024, 6, 15), QTime(0, 0))},
        {"dd/MM/yyyy", "15/06/24", QDateTime(QDate(2024, 6, 15), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        // The format must be accepted before its case means anything, so a refused format stops
        // the test.
        ASSERT_TRUE(tamsel::base::SetDateFormat(QLatin1String(c.format)));
        EXPECT_EQ(VariantToDateTime(QVariant(QString::fromLatin1(c.text))), c.value) << c.format << " " << c.text;
    }
    tamsel::base::SetDateFormat(QStringLiteral("M/d/yyyy"));
    // "15/06/2024" under M/d/yyyy has month 15 and no points, so neither rule reads it.
    EXPECT_THROW(VariantToDateTime(QVariant("15/06/2024")), DatasetError);
    tamsel::base::SetDateFormat(saved);
}

// A numeric field keeps a decimal a double cannot hold as its text with a
// point, whichever of the two separators the system's reading takes it
// was written with.
TEST(DatasetFieldTypes, ExactDecimalsAreReadWithTheSystemsSeparatorToo) {
    const QLocale saved;
    // Thirty significant digits, far more than a double holds, so only text can keep this value
    // exact.
    const QString exact = QStringLiteral("12345678901234567890.0123456789");
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // The point form comes back as the very same text under every locale.
        EXPECT_EQ(CoercedToFieldType(exact, ftBCD), QVariant(exact));
        const QString comma = QStringLiteral("12345678901234567890,0123456789");
        // A comma is accepted only where the locale's decimal point is a comma (Russian and German
        // here), and the value is then stored with a point.
        if (locale.decimalPoint() == QLatin1String(","))
            EXPECT_EQ(CoercedToFieldType(comma, ftFMTBcd), QVariant(exact));
        else
            EXPECT_THROW(CoercedToFieldType(comma, ftBCD), DatasetError);
    }
    QLocale::setDefault(saved);
}

TEST(DatasetFieldTypes, NullIsDistinctFromEveryValue) {
    // A QVariant typed as int but holding no value becomes a plain invalid QVariant, which is the
    // dataset's Null.
    QVariant typedNull(QMetaType::fromType<int>());
    CoerceToFieldType(typedNull, ftInteger);
    EXPECT_FALSE(typedNull.isValid());
    // Empty text, zero, false, 0.0 and an empty byte array are values, and coercion to their own
    // type must keep each of them as a value, not Null.
    for (QVariant v : {QVariant(""), QVariant(0), QVariant(false), QVariant(0.0), QVariant(QByteArray())}) {
        CoerceToFieldType(v, FieldTypeOfValue(v));
        EXPECT_TRUE(v.isValid());
        EXPECT_FALSE(IsNullValue(v));
    }
}

TEST(DatasetFieldTypes, BadConversionsRaiseWithTheValue) {
    QVariant v("abc");
    try {
        CoerceToFieldType(v, ftInteger);
        FAIL() << "no error";
    } catch (const DatasetError& e) {
        // The message quotes the text that failed.
        EXPECT_EQ(e.message(), "'abc' не является целым числом");
    }
    // 1 << 40 is 1099511627776, beyond the range of a 32-bit int, so ftInteger refuses it.
    QVariant big(qlonglong(1) << 40);
    EXPECT_THROW(CoerceToFieldType(big, ftInteger), DatasetError);
    // February has no 31st, so the date is refused even though it is well formed.
    EXPECT_THROW(VariantToDateTime(QVariant("31.02.2020")), DatasetError);
    EXPECT_THROW(VariantToBoolean(QVariant("maybe")), DatasetError);
}

TEST(DatasetFieldTypes, NullReadsAsNeutralValues) {
    // A Null reads as empty text, 0, 0.0, false and an invalid date rather than raising.
    const QVariant null;
    EXPECT_EQ(VariantToText(null), "");
    EXPECT_EQ(VariantToInteger(null), 0);
    EXPECT_EQ(VariantToFloat(null), 0.0);
    EXPECT_FALSE(VariantToBoolean(null));
    EXPECT_FALSE(VariantToDateTime(null).isValid());
}
