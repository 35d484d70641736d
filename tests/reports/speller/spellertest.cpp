// Number speller: amounts and integers in words with scales loaded as MX_STR
// rows, word forms, genders, digits mode, letter case and selection rules.
#include "reports/speller.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

using namespace tamsel::reports;

namespace {

// Builds a scale row whose caption is the code plus ' caption'. Integer scales leave the four cent
// columns empty.
TSpellerScaleRow row(const QString& code, const QString& o1, const QString& o2,
                     const QString& o3, const QString& opol, const QString& d1 = {},
                     const QString& d2 = {}, const QString& d3 = {}, const QString& dpol = {}) {
    return {code, code + QStringLiteral(" caption"), o1, o2, o3, opol, d1, d2, d3, dpol};
}

// Scales as a login reads them from MX_STR: the first row of each kind is the default.
class SpellerScalesTest : public ::testing::Test {
protected:
    // As the cases show, each two-letter code gives a gender (M, F or N) and whether the words are
    // spelled (S) or written in digits (D). RUR1 spells roubles and writes kopecks in digits, and
    // DIG does the reverse.
    void SetUp() override {
        const QList<TSpellerScaleRow> money = {
            row("RUR1", "Рубль", "Рубля", "Рублей", "MS", "Копейка", "Копейки", "Копеек", "FD"),
            row("DIG", "Рубль", "Рубля", "Рублей", "MD", "Копейка", "Копейки", "Копеек", "FS"),
            row("EUR", "Евро", "Евро", "Евро", "NS", "Сотая", "Сотые", "Сотых", "MD"),
        };
        const QList<TSpellerScaleRow> ints = {
            row("PIECE", "Штука", "Штуки", "Штук", "FS"),
            row("NAME", "Наименование", "Наименования", "Наименований", "NS"),
            row("ITEM", "Пункт", "Пункта", "Пунктов", "MS"),
            row("KG", "Килограмм", "Килограмма", "Килограммов", "MD"),
        };
        // LoadScales replaces the built-in scales and selects the first row of each list: RUR1 and
        // PIECE.
        speller.LoadScales(money, ints);
        speller.SetThousandSeparator(QStringLiteral(" "));
    }
    TFormatSpeller speller;
};

struct MoneyCase { const char* scale; double amount; const char* expected; };

TEST_F(SpellerScalesTest, MoneyAmountsInWordsAndDigits) {
    // Worked forms: 1234 ends in 4 and takes рубля, 21 ends in 1 and takes рубль, and 12 is in the
    // teens and takes рублей. 0.005 rounds up to one kopeck, while -0.001 rounds to zero and loses
    // its minus.
    const MoneyCase cases[] = {
        {"RUR1", 1234.56, "Одна тысяча двести тридцать четыре рубля 56 копеек"},
        {"RUR1", 1000, "Одна тысяча рублей 00 копеек"},
        {"RUR1", 0, "Ноль рублей 00 копеек"},
        {"RUR1", 21, "Двадцать один рубль 00 копеек"},
        {"RUR1", 12, "Двенадцать рублей 00 копеек"},
        {"RUR1", 2.01, "Два рубля 01 копейка"},
        {"RUR1", 3.03, "Три рубля 03 копейки"},
        {"RUR1", 120.21, "Сто двадцать рублей 21 копейка"},
        {"RUR1", 111.11, "Сто одиннадцать рублей 11 копеек"},
        {"RUR1", 22000, "Двадцать две тысячи рублей 00 копеек"},
        {"RUR1", 14000, "Четырнадцать тысяч рублей 00 копеек"},
        {"RUR1", 1001001.99, "Один миллион одна тысяча один рубль 99 копеек"},
        {"RUR1", 2000000000, "Два миллиарда рублей 00 копеек"},
        {"RUR1", 3000005000000.0, "Три триллиона пять миллионов рублей 00 копеек"},
        {"RUR1", -5, "Минус пять рублей 00 копеек"},
        {"RUR1", 0.005, "Ноль рублей 01 копейка"},
        {"RUR1", -0.001, "Ноль рублей 00 копеек"},
        // units in digits, cents spelled (feminine)
        {"DIG", 112, "112 рублей ноль копеек"},
        {"DIG", 122, "122 рубля ноль копеек"},
        {"DIG", 1234567.01, "1 234 567 рублей одна копейка"},
        {"DIG", 0.02, "0 рублей две копейки"},
        {"DIG", -5, "-5 рублей ноль копеек"},
        {"DIG", -21.5, "-21 рубль пятьдесят копеек"},
        // neuter unit
        {"EUR", 1, "Одно евро 00 сотых"},
        {"EUR", 2.01, "Два евро 01 сотая"},
    };
    // The scale is reselected for each case because the selection persists between calls.
    for (const MoneyCase& c : cases) {
        speller.SelectMoneyScale(QString::fromUtf8(c.scale));
        EXPECT_EQ(speller.SpellMoney(c.amount).toStdString(), std::string(c.expected))
            << c.scale << " " << c.amount;
    }
}

TEST_F(SpellerScalesTest, RoundingCarriesIntoUnitsAndRangeIsChecked) {
    // 9999950 ten-thousandths is 999.995. Its 99.5 kopecks round to 100, which carries into 1000
    // roubles.
    EXPECT_EQ(speller.SpellMoney(TCurrency::FromTenThousandths(9999950)).toStdString(), "Одна тысяча рублей 00 копеек");
    // 1e15 is above the currency maximum of about 9.22e14 and throws, as does NaN.
    EXPECT_THROW(speller.SpellMoney(1e15), std::runtime_error);
    EXPECT_THROW(speller.SpellMoney(std::numeric_limits<double>::quiet_NaN()), std::runtime_error);
}

struct IntCase { const char* scale; qint32 value; const char* expected; };

TEST_F(SpellerScalesTest, IntegersByGenderAndForm) {
    // тысяча takes feminine words whatever the scale, so NAME 1001 gives одна тысяча but одно
    // наименование. INT_MIN is spelled with its full magnitude, 2147483648.
    const IntCase cases[] = {
        {"PIECE", 1, "Одна штука"},
        {"PIECE", 2, "Две штуки"},
        {"PIECE", 4, "Четыре штуки"},
        {"PIECE", 5, "Пять штук"},
        {"PIECE", 11, "Одиннадцать штук"},
        {"PIECE", 20, "Двадцать штук"},
        {"PIECE", 21, "Двадцать одна штука"},
        {"PIECE", 0, "Ноль штук"},
        {"PIECE", 2000, "Две тысячи штук"},
        {"PIECE", 2000000, "Два миллиона штук"},
        {"PIECE", -3, "Минус три штуки"},
        {"PIECE", INT_MAX, "Два миллиарда сто сорок семь миллионов четыреста восемьдесят три "
                           "тысячи шестьсот сорок семь штук"},
        {"PIECE", INT_MIN, "Минус два миллиарда сто сорок семь миллионов четыреста восемьдесят "
                           "три тысячи шестьсот сорок восемь штук"},
        {"NAME", 1, "Одно наименование"},
        {"NAME", 2, "Два наименования"},
        {"NAME", 1001, "Одна тысяча одно наименование"},
        {"ITEM", 1, "Один пункт"},
        {"ITEM", 2, "Два пункта"},
        {"ITEM", 1000000, "Один миллион пунктов"},
        {"ITEM", 1000000000, "Один миллиард пунктов"},
        {"KG", 1234, "1 234 килограмма"},
        {"KG", 15, "15 килограммов"},
        {"KG", -1, "-1 килограмм"},
        {"KG", 0, "0 килограммов"},
    };
    for (const IntCase& c : cases) {
        speller.SelectIntScale(QString::fromUtf8(c.scale));
        EXPECT_EQ(speller.SpellInteger(c.value).toStdString(), std::string(c.expected))
            << c.scale << " " << c.value;
    }
}

TEST(SpellerWordForm, FormsForOneFewMany) {
    // The form index is 0 for one, 1 for few and 2 for many, chosen by the last two digits. 11 to
    // 14 always give 2; otherwise a last digit of 1 gives 0, 2 to 4 give 1, and the rest give 2.
    // So 122 gives 1 but 112 gives 2.
    const struct { qint64 n; int form; } cases[] = {
        {0, 2}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {14, 2}, {20, 2},
        {21, 0}, {22, 1}, {25, 2}, {111, 2}, {112, 2}, {122, 1}, {1000, 2}, {1001, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFormatSpeller::WordForm(c.n), c.form) << c.n;
}

TEST(SpellerLetterCase, RulesOverCodePage1251Letters) {
    // C capitalizes the first letter of each word, and any non-letter such as '-', ',', ':' or '?'
    // starts a new word. S capitalizes only the first letter and lowers the rest. Only
    // code-page-1251 letters change, so ä is left as it is.
    const struct { QChar letter; const char* in; const char* out; } cases[] = {
        {'C', "одна тысяча-двести,ёлка:abc?x", "Одна Тысяча-Двести,Ёлка:Abc?X"},
        {'C', "ДВЕ ТЫСЯЧИ", "Две Тысячи"},
        {'U', "ёж abc", "ЁЖ ABC"},
        {'L', "ЁЖ ABC", "ёж abc"},
        {'S', "ДВЕ ТЫСЯЧИ ёж", "Две тысячи ёж"},
        {'U', "äж", "äЖ"},         // ä is not a code-page-1251 letter
        {'S', "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyLetterCase(QString::fromUtf8(c.in), LetterCaseFromLetter(c.letter))
                      .toStdString(),
                  std::string(c.out))
            << c.in;
    // An unknown letter falls back to capital case.
    EXPECT_EQ(LetterCaseFromLetter('X'), TLetterCase::lcCapital);
    EXPECT_EQ(LetterCaseLetter(TLetterCase::lcSentence), QChar('S'));
}

TEST_F(SpellerScalesTest, LetterCaseAppliesToResultsAndLoadResetsIt) {
    // The case applies to the whole result, while digits stay as they are.
    speller.SetStrLetterCase(TLetterCase::lcCapital);
    EXPECT_EQ(speller.SpellMoney(1234.56).toStdString(),
              "Одна Тысяча Двести Тридцать Четыре Рубля 56 Копеек");
    speller.SetStrLetterCase(TLetterCase::lcUpper);
    EXPECT_EQ(speller.SpellInteger(3).toStdString(), "ТРИ ШТУКИ");
    speller.SetStrLetterCase(TLetterCase::lcLower);
    EXPECT_EQ(speller.SpellInteger(3).toStdString(), "три штуки");
    // Loading scales resets the letter case to sentence case, even after lcLower was set.
    speller.LoadScales({row("X", "a", "b", "c", "MS", "d", "e", "f", "MD")},
                       {row("Y", "a", "b", "c", "MS")});
    EXPECT_EQ(speller.StrLetterCase(), TLetterCase::lcSentence);
}

TEST_F(SpellerScalesTest, SelectionByNameStaysUntilChanged) {
    // The last row indexes are counts minus one: three money rows give 2 and four integer rows
    // give 3. The first entry of ssMoney is the selected scale's code. RUR1 reads as masculine
    // with spelled units and kopecks in digits.
    EXPECT_EQ(speller.StrMoney_LastR(), 2);
    EXPECT_EQ(speller.StrInt_LastR(), 3);
    EXPECT_EQ(speller.MoneyNames(), QStringList({"RUR1", "DIG", "EUR"}));
    EXPECT_EQ(speller.ssMoney().at(0), QStringLiteral("RUR1"));
    EXPECT_EQ(speller.StrMoneySex(), QChar('M'));
    EXPECT_TRUE(speller.StrMoneySpell());
    EXPECT_FALSE(speller.StrCentSpell());

    // Report entries trim the name and ignore its case; an unknown name keeps
    // the scale selected before.
    EXPECT_EQ(SpellIntegerByScale(&speller, 2, QStringLiteral(" item ")).toStdString(),
              "Два пункта");
    // NOSUCH leaves ITEM, selected by the call before, in place.
    EXPECT_EQ(SpellIntegerByScale(&speller, 2, QStringLiteral("NOSUCH")).toStdString(),
              "Два пункта");
    EXPECT_EQ(speller.StrIntSex(), QChar('M'));
    EXPECT_EQ(SpellMoneyByScale(&speller, QStringLiteral("eur "), TCurrency::FromUnits(5)).toStdString(),
              "Пять евро 00 сотых");
    // Index 7 is past the last money row, 2, and EUR, selected by the call above, stays selected.
    speller.SelectMoneyScaleByIndex(7);
    EXPECT_EQ(speller.ssMoney().at(0), QStringLiteral("EUR"));
}

TEST_F(SpellerScalesTest, FailuresAreReportedAsErrors) {
    // The currency table is never filled, so every code is unknown.
    EXPECT_THROW(SpellMoneyByCurrencyCode(&speller, QStringLiteral("810"), TCurrency::FromUnits(1)), std::runtime_error);
    // No speller before the first login.
    EXPECT_THROW(SpellIntegerByScale(nullptr, 1, QStringLiteral("PIECE")), std::runtime_error);
    // A load without integer rows leaves no integer scale.
    speller.LoadScales({row("X", "a", "b", "c", "MS", "d", "e", "f", "MD")}, {});
    // With no integer rows the last index is -1 and the list is empty, so SpellInteger throws
    // while money spelling still works.
    EXPECT_EQ(speller.StrInt_LastR(), -1);
    EXPECT_TRUE(speller.ssInt().isEmpty());
    EXPECT_THROW(speller.SpellInteger(1), std::runtime_error);
    // Worked example: 1 takes form 0 of the units, 'a', and 0 kopecks take form 2, 'f', written as
    // 00 in digits as MD requires.
    EXPECT_EQ(speller.SpellMoney(1).toStdString(), "Один a 00 f");
}

TEST(SpellerBuiltIn, ConstructorScalesAndRowsFromRecords) {
    // A fresh speller carries built-in tables: 52 number words, 7 money scales and 11 integer
    // scales, with RUR and PIECE selected.
    TFormatSpeller speller;
    EXPECT_EQ(speller.ssNumbers().size(), 52);
    EXPECT_EQ(speller.MoneyNames().size(), 7);
    EXPECT_EQ(speller.IntNames().size(), 11);
    EXPECT_EQ(speller.ssMoney().at(0), QStringLiteral("RUR"));
    EXPECT_EQ(speller.ssInt().at(0), QStringLiteral("PIECE"));
    EXPECT_EQ(speller.SpellMoney(1.5).toStdString(), "Один рубль 50 коп.");
    // Scale names match regardless of letter case, so uE selects the built-in scale whose name
    // differs only in case.
    speller.SelectMoneyScale(QStringLiteral("uE"));
    EXPECT_EQ(speller.SpellMoney(2).toStdString(), "Две условные единицы 00 сотых");

    // Column names of a row in any letter case; values are trimmed, NULLs empty.
    const TSpellerScaleRow r = ScaleRowFromRecord({{"code", " SUBJ "}, {"Descr", "Предметы"},
        {"ONAME1", "Предмет "}, {"oname2", "Предмета"}, {"ONAME3", "Предметов"},
        {"OPOL", "MS"}, {"DNAME1", QVariant()}});
    // The code loses its blanks and ONAME1 its trailing blank, while the absent DPOL and the NULL
    // DNAME1 both come out empty.
    EXPECT_EQ(r.Code, QStringLiteral("SUBJ"));
    EXPECT_EQ(r.OName1, QStringLiteral("Предмет"));
    EXPECT_TRUE(r.DName1.isEmpty());
    EXPECT_TRUE(r.DPol.isEmpty());
    // 41 ends in 1 outside the teens, so it takes form 0, предмет, spelled in masculine words as
    // MS requires.
    speller.LoadScales(BuiltInMoneyScales(), {r});
    EXPECT_EQ(speller.SpellInteger(41).toStdString(), "Сорок один предмет");
}

} // namespace
