// The texts a parameter's value goes to PostgreSQL as, by the type the
// server gives its place: readings and instants in the hours the machine's
// clock skips or shows twice, date numbers into each date and time type,
// numbers with exponents, money of a session without decimals, texts the
// server would read as something else; refusals name the parameter and
// never show the value.
#include "platform/sqldb/pgparamvalues.h"

#include "platform/dataset/datetimevalues.h"
#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/sqlerror.h"
#include "support/machinezone.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

using namespace tamsel::dataset;
using tamsel::sqldb::PgParamText;
using tamsel::sqldb::SqlError;
using tamsel::sqldb::TPgParam;

namespace {

enum : unsigned { kBool = 16, kBytea = 17, kInt4 = 23, kNumeric = 1700, kMoney = 790, kDate = 1082, kTime = 1083,
                  kTimeTz = 1266, kTimeStamp = 1114, kTimeStampTz = 1184, kInterval = 1186, kText = 25 };

QString offsetNow() {
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    return QStringLiteral("+%1:%2").arg(offset / 60, 2, 10, QLatin1Char('0')).arg(offset % 60, 2, 10, QLatin1Char('0'));
}

TEST(SqldbPgParamValues, EachValueIsTheTextItsTypeReadsAsTheSameValueOrIsRefused) {
    const tamsel::test::MachineZone zone("Europe/Berlin");
    // Berlin shows 02:30 of 27.10.2024 at 00:30 and 01:30 UTC, and skips it
    // on 31.03.2024.
    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC)
                                                                 .toMSecsSinceEpoch(),
                                                             Qt::LocalTime);
    const QDateTime skipped = LocalClock(QDate(2024, 3, 31), QTime(2, 30));
    const char* refused = nullptr;
    const struct {
        QVariant value;
        TFieldDataType type;
        unsigned oid;
        int moneyDecimals;
        const char* text; // nullptr: refused
        bool money;
    } cases[] = {
        {skipped, ftDateTime, kTimeStampTz, 2, "2024-03-31 02:30:00.000+01:00", false},
        {skipped, ftDateTime, kTimeStamp, 2, "2024-03-31 02:30:00.000", false},
        {earlier, ftDateTime, kTimeStampTz, 2, "2024-10-27 02:30:00.000+02:00", false},
        {LocalClock(QDate(2024, 10, 27), QTime(2, 30)), ftDateTime, kTimeStampTz, 2, "2024-10-27 02:30:00.000+01:00",
         false},
        {LocalClock(QDate(2024, 3, 31), QTime(3, 0)), ftDateTime, kDate, 2, "2024-03-31", false},
        {LocalClock(QDate(2024, 3, 31), QTime(3, 0)), ftDateTime, kTime, 2, "03:00:00.000", false},
        {LocalClock(QDate(2024, 3, 31), QTime(3, 0)), ftDateTime, kTimeTz, 2, "03:00:00.000+02:00", false},
        {LocalClock(QDate(2024, 3, 31), QTime(3, 0)), ftDateTime, kInterval, 2, refused, false},
        // A script's date number is a number.
        {45382.125, ftFloat, kDate, 2, refused, false},
        {45382.125, ftFloat, kTimeStampTz, 2, refused, false},
        {qlonglong(45382), ftLargeint, kDate, 2, refused, false},
        {QDate(2024, 1, 15), ftDate, kTimeStampTz, 2, "2024-01-15 00:00:00.000+01:00", false},
        {QDate(2024, 1, 15), ftDate, kTime, 2, refused, false},
        {QTime(13, 14, 15), ftTime, kTimeStamp, 2, refused, false},
        {QTime(13, 14, 15), ftTime, kText, 2, "13:14:15", false},
        {QStringLiteral("1.5e3"), ftBCD, kInt4, 2, "1500", false},
        {QStringLiteral("1.25e-1"), ftBCD, kInt4, 2, refused, false},
        {QStringLiteral("12.50"), ftBCD, kMoney, 2, "12.5", true},
        {QStringLiteral("0.125"), ftBCD, kMoney, 2, refused, false},
        {1234.57, ftFloat, kMoney, 0, refused, false},
        {qlonglong(1235), ftLargeint, kMoney, 0, "1235", true},
        {QStringLiteral("1234.5"), ftString, kMoney, 2, "1234.5", true},
        // A text into money is the number the program reads in it, never
        // read by the session's lc_monetary.
        {QStringLiteral("$1,234.50"), ftString, kMoney, 2, refused, false},
        {QStringLiteral("1.234,56"), ftString, kMoney, 2, refused, false},
        {QStringLiteral("1234,567"), ftString, kMoney, 2, refused, false},
        {std::nan(""), ftFloat, kNumeric, 2, "NaN", false},
        {std::nan(""), ftFloat, kInt4, 2, refused, false},
        {1e20, ftFloat, kNumeric, 2, "100000000000000000000", false},
        {true, ftBoolean, kInt4, 2, refused, false},
        {true, ftBoolean, kText, 2, "true", false},
        {42, ftInteger, kBool, 2, refused, false},
        {QStringLiteral("1234.5"), ftString, kInterval, 2, refused, false},
        {QStringLiteral("1 day 02:00"), ftString, kInterval, 2, "1 day 02:00", false},
        {QStringLiteral("1234.5"), ftString, kDate, 2, refused, false},
        {QStringLiteral("infinity"), ftString, kDate, 2, "infinity", false},
        {QStringLiteral("2024-01-15 13:00"), ftString, kTimeStampTz, 2, "2024-01-15 13:00+01:00", false},
        {QStringLiteral("2024-01-15 13:00:00.123456+05"), ftString, kTimeStampTz, 2, "2024-01-15 13:00:00.123456+05",
         false},
        {QStringLiteral("13:00"), ftString, kTimeStamp, 2, refused, false},
        {QStringLiteral("01.02.2024 13:00"), ftString, kTimeStamp, 2, "2024-02-01 13:00:00.000", false},
        {QStringLiteral("01.02.2024"), ftString, kTime, 2, refused, false},
        // ISO texts in the basic form go as the server reads them; four
        // digits are a time of day only where one is meant.
        {QStringLiteral("20241231"), ftString, kDate, 2, "20241231", false},
        {QStringLiteral("20241231T134500"), ftString, kTimeStampTz, 2, "20241231T134500+01:00", false},
        {QStringLiteral(" 134500.25 "), ftString, kTime, 2, "134500.25", false},
        {QStringLiteral("1345"), ftString, kTime, 2, "1345", false},
        {QStringLiteral("1345"), ftString, kDate, 2, refused, false},
        {QStringLiteral("134500"), ftString, kTimeStamp, 2, refused, false},
        {QStringLiteral("241231"), ftString, kDate, 2, refused, false},
        {QStringLiteral("20240230"), ftString, kDate, 2, refused, false},
        {QStringLiteral("abc"), ftMemo, kBytea, 2, "\\x616263", false},
        {QByteArray("\x00\xff", 2), ftBlob, kBytea, 2, "\\x00ff", false},
        {QByteArray("\x00\xff", 2), ftBlob, kInt4, 2, refused, false},
    };
    for (const auto& c : cases) {
        const TPgParam p{c.value, c.type, QStringLiteral("P")};
        SCOPED_TRACE(c.value.toString().toStdString() + " into type " + std::to_string(c.oid));
        if (!c.text) {
            try {
                PgParamText(p, c.oid, c.moneyDecimals);
                ADD_FAILURE() << "not refused";
            } catch (const SqlError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Параметр \"P\""))) << e.message().toStdString();
            }
            continue;
        }
        const auto t = PgParamText(p, c.oid, c.moneyDecimals);
        EXPECT_EQ(t.value.toString().toStdString(), c.text);
        EXPECT_EQ(t.asMoney, c.money);
    }
    // A time of day alone into a `timetz` takes the machine's offset now.
    EXPECT_EQ(PgParamText({QTime(13, 14, 15), ftTime, QStringLiteral("P")}, kTimeTz, 2).value.toString(),
              QStringLiteral("13:14:15.000") + offsetNow());
    // Null goes as it is, and so do the null text and bytes (a script's
    // empty text), which bind as Null.
    EXPECT_TRUE(PgParamText({QVariant(), ftDateTime, QStringLiteral("P")}, kDate, 2).value.isNull());
    for (const QVariant& empty : {QVariant(QString()), QVariant(QByteArray())})
        for (const unsigned oid : {kMoney, kDate, kBytea, kText, kInterval}) {
            const auto t = PgParamText({empty, ftString, QStringLiteral("P")}, oid, 2);
            EXPECT_TRUE(tamsel::sqldb::BindsAsNull(t.value)) << oid;
            EXPECT_FALSE(t.asMoney);
        }
}

} // namespace
