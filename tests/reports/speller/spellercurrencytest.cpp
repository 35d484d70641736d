// Money amounts from 10^13 to the top of the currency range spelled with
// their kopecks: the amount stays a count of ten-thousandths from the value
// a script or a report hands over to the words.
#include "reports/speller.h"
#include "script/engine/engine.h"
#include "script/engine/values.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace tamsel::reports;

namespace {

// Two money scales are given as rows, and no integer scales. As the cases show, RUR1 spells the
// roubles and writes the kopecks as two digits, while DIG writes the roubles in digits and spells
// the kopecks.
class SpellerLargeAmounts : public ::testing::Test {
protected:
    void SetUp() override {
        speller.LoadScales(
            {{"RUR1", "Рубли", "Рубль", "Рубля", "Рублей", "MS", "Копейка", "Копейки", "Копеек", "FD"},
             {"DIG", "Рубли", "Рубль", "Рубля", "Рублей", "MD", "Копейка", "Копейки", "Копеек", "FS"}},
            {});
        // The blank separates digit groups in DIG results, e.g. 922 337 203 685 477.
        speller.SetThousandSeparator(QStringLiteral(" "));
    }
    // Selects the scale by name before spelling, so no case depends on the one before it.
    std::string spell(const char* scale, TCurrency amount) {
        speller.SelectMoneyScale(QString::fromUtf8(scale));
        return speller.SpellMoney(amount).toStdString();
    }
    TFormatSpeller speller;
};

TEST_F(SpellerLargeAmounts, AmountsFromTenTrillionUpKeepTheirKopecks) {
    struct Case {
        const char* scale;
        const char* amount;
        const char* expected;
    };
    // Amounts go in as text so that no double rounds them. The top case, 922337203685477.5807, is
    // the qint64 maximum 9223372036854775807 divided by 10000, and its .5807 gives 58 kopecks,
    // just as .58 does.
    const Case cases[] = {
        {"RUR1", "10000000000000.01", "Десять триллионов рублей 01 копейка"},
        {"RUR1", "20000000000001.02", "Двадцать триллионов один рубль 02 копейки"},
        {"RUR1", "123456789012345.67",
         "Сто двадцать три триллиона четыреста пятьдесят шесть миллиардов семьсот восемьдесят девять миллионов "
         "двенадцать тысяч триста сорок пять рублей 67 копеек"},
        {"RUR1", "500000000000000.05", "Пятьсот триллионов рублей 05 копеек"},
        {"RUR1", "920000000000000.99", "Девятьсот двадцать триллионов рублей 99 копеек"},
        {"RUR1", "922337203685477.58",
         "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
         "восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек"},
        // the top and the bottom of the range
        {"RUR1", "922337203685477.5807",
         "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
         "восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек"},
        {"RUR1", "-922337203685477.5808",
         "Минус девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
         "восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек"},
        // kopecks rounding up into the roubles
        {"RUR1", "99999999999999.995", "Сто триллионов рублей 00 копеек"},
        // units in digits, kopecks in words
        {"DIG", "922337203685477.01", "922 337 203 685 477 рублей одна копейка"},
        {"DIG", "-10000000000000.22", "-10 000 000 000 000 рублей двадцать две копейки"},
    };
    // In the rounding case, .995 is 99.5 kopecks, which rounds to 100 and carries one rouble,
    // giving exactly one hundred trillion with 00.
    for (const Case& c : cases)
        EXPECT_EQ(spell(c.scale, TCurrency::FromText(QString::fromUtf8(c.amount))), c.expected) << c.amount;

    // A real amount: 922337203685477 once lost its kopecks to double arithmetic.
    EXPECT_EQ(spell("RUR1", TCurrency::FromReal(922337203685477.0L)),
              "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
              "восемьдесят пять тысяч четыреста семьдесят семь рублей 00 копеек");
    // The plain double overload must give the same words as the exact unit count: 922337203685477
    // roubles and zero kopecks.
    speller.SelectMoneyScale("RUR1");
    EXPECT_EQ(speller.SpellMoney(922337203685477.0).toStdString(),
              spell("RUR1", TCurrency::FromUnits(922337203685477)));
    // FromReal on a long double literal and FromText on the same digits must agree to the kopeck.
    EXPECT_EQ(spell("RUR1", TCurrency::FromReal(123456789012345.67L)),
              spell("RUR1", TCurrency::FromText("123456789012345.67")));
}

// FromText takes an optional sign, digits, at most one point or comma, and surrounding blanks. It
// rounds past the fourth decimal half to even. FromReal and FromUnits throw past the same range.
TEST(SpellerCurrency, TextAndRealConversionsAreExactAndChecked) {
    struct Case {
        const char* text;
        qint64 tenThousandths;
    };
    // Worked halves: 0.00015 is 1.5 ten-thousandths and goes to 2, 0.00025 is 2.5 and also goes to
    // 2, and -0.00005 is -0.5 and goes to 0. 922337203685477.58069 rounds to .5807, still the
    // maximum.
    const Case exact[] = {
        {"0", 0},
        {" 12,5 ", 125000},
        {"+1.", 10000},
        {".5", 5000},
        {"-0.00005", 0},          // half to even: down to 0
        {"0.00015", 2},           // half to even: up to 2
        {"0.000149", 1},
        {"0.000151", 2},
        {"0.00025", 2},
        {"922337203685477.5807", std::numeric_limits<qint64>::max()},
        {"-922337203685477.5808", std::numeric_limits<qint64>::min()},
        {"922337203685477.58069", std::numeric_limits<qint64>::max()},
    };
    for (const Case& c : exact)
        EXPECT_EQ(TCurrency::FromText(c.text).TenThousandths(), c.tenThousandths) << c.text;
    // Rejected inputs: empty or sign-only text, exponents, a second point, digit groups, letters,
    // and values whose rounding leaves the range. For example, .58075 rounds half to even up to
    // .5808, one past the maximum.
    for (const char* bad : {"", "-", ".", "1e5", "12.3.4", "1 000", "abc", "922337203685477.5808",
                            "-922337203685477.5809", "922337203685477.58075", "99999999999999999999"})
        EXPECT_THROW(TCurrency::FromText(bad), std::runtime_error) << bad;

    EXPECT_EQ(TCurrency::FromReal(0.5L).TenThousandths(), 5000);
    EXPECT_EQ(TCurrency::FromReal(-1234.56L).TenThousandths(), -12345600);
    // 920000000000000.99 becomes 9200000000000009900 ten-thousandths, just under the qint64
    // maximum, and keeps its .99.
    EXPECT_EQ(TCurrency::FromReal(920000000000000.99L).TenThousandths(), 9200000000000009900);
    EXPECT_THROW(TCurrency::FromReal(1e15L), std::runtime_error);
    EXPECT_THROW(TCurrency::FromReal(std::numeric_limits<long double>::quiet_NaN()), std::runtime_error);
    EXPECT_THROW(TCurrency::FromReal(std::numeric_limits<long double>::infinity()), std::runtime_error);
    // 922337203685478 times 10000 is 9223372036854780000, above the qint64 maximum
    // 9223372036854775807.
    EXPECT_THROW(TCurrency::FromUnits(922337203685478), std::runtime_error);
}

// The values a script holds: extended reals, COMP, integers and texts.
TEST(SpellerCurrency, ScriptValuesBecomeCurrencyWithoutADouble) {
    using namespace tamsel::engine;
    // The script is compiled and run so that its variables hold one value of each type for
    // FromScriptValue to convert.
    TScriptEngine engine;
    ASSERT_EQ(engine.LoadSource(QStringLiteral(
                  "var e: extended; c: comp; s: string; i: integer; b: boolean;\n"
                  "begin\n"
                  "  e := 920000000000000.99;\n"
                  "  c := e;\n"
                  "  s := '500000000000000.05';\n"
                  "  i := -21;\n"
                  "  b := true;\n"
                  "end.")),
              0);
    ASSERT_EQ(engine.Compile(), 0);
    ASSERT_TRUE(engine.ExecuteMain()) << engine.LastErrorCode();
    EXPECT_EQ(TCurrency::FromScriptValue(engine.LookupVariable("E")).TenThousandths(), 9200000000000009900);
    // COMP holds whole numbers, so assigning the extended value gives 920000000000001, which
    // becomes 9200000000000010000.
    EXPECT_EQ(TCurrency::FromScriptValue(engine.LookupVariable("C")).TenThousandths(), 9200000000000010000);
    EXPECT_EQ(TCurrency::FromScriptValue(engine.LookupVariable("S")).TenThousandths(), 5000000000000000500);
    EXPECT_EQ(TCurrency::FromScriptValue(engine.LookupVariable("I")).TenThousandths(), -210000);
    // A boolean is not a number and throws, and so does a null value.
    EXPECT_THROW(TCurrency::FromScriptValue(engine.LookupVariable("B")), std::runtime_error);
    EXPECT_THROW(TCurrency::FromScriptValue(nullptr), std::runtime_error);
}

} // namespace
