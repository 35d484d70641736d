// The formula language of user facts: arithmetic, functions, IF, decimal
// separators, fact operands over a pivot view and the parse errors.
#include "pivotfixture.h"

#include "olap/engine/formula.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

const QString kBad = QStringLiteral("Не корректная строка символов");

// The value of a formula without facts; nullopt for no value; the parse
// error's message is returned through error.
std::optional<double> Eval(const QString& text, QChar separator, QString* error = nullptr, int* position = nullptr) {
    try {
        TFormulaParser parser(text, nullptr, nullptr, separator);
        double v = 0;
        if (!parser.Evaluate({}, v))
            return std::nullopt;
        return v;
    } catch (const EParseError& e) {
        if (error)
            *error = e.message();
        if (position)
            *position = e.Position();
        return std::nullopt;
    }
}

}  // namespace

TEST(Formula, ArithmeticFunctionsAndConditions) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1+2*3", 7},          {"(1+2)*3", 9},       {"8/4/2", 1},         {"10-4-3", 3},
        {"-5+2", -3},          {"2*(-3)", -6},       {"1 +\r\n 2", 3},     {"2.5*2", 5},
        {"IF(1>2,10,20)", 20}, {"IF(2>1,10)", 10},   {"IF(1>2,10)", {}},   {"IF(2,10,20)", 20},
        {"IF(1=1,7,8)", 7},    {"3<=3", 1},          {"2<>2", 0},          {"4>=5", 0},
        {"1+2<4", 1},          {"ROUND(2.5)", 2},    {"ROUND(3.5)", 4},    {"round(1234,100)", 1200},
        {"TRUNC(-2.7)", -2},   {"TRUNC(17,5)", 15},  {"LOG(8,2)", 3},      {"POWER(2,10)", 1024},
        {"SIN(0)+COS(0)", 1},  {"EXP(0)", 1},        {"1/0", {}},          {"LOG(-1,2)", {}},
        {"LOG(8,1)", {}},      {"POWER(-8,0.5)", {}}, {"EXP(1000)", {}},   {"ROUND(5,0)", {}},
        {"(((2)))", 2},        {"5.", 5},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<double> v = Eval(QString::fromUtf8(c.text), u'.', &error);
        EXPECT_TRUE(error.isEmpty()) << c.text << ": " << error.toStdString();
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-12) << c.text;
        }
    }
}

TEST(Formula, MalformedTextsRaiseTheirMessages) {
    const char* bad[] = {"", "2*-3", "LOG(8)", "POWER(2)", "1+", "(1", "SIN(1,2)", "1)", "%&aa", "ABC"};
    for (const char* text : bad) {
        QString error;
        int position = -1;
        EXPECT_FALSE(Eval(QString::fromUtf8(text), u'.', &error, &position).has_value()) << text;
        EXPECT_EQ(error, kBad) << text;
        EXPECT_GE(position, 1) << text;
    }
    // 340 numbers and 339 sums need more than the 676 token names.
    QString many = "1";
    for (int i = 0; i < 339; ++i)
        many += "+1";
    QString error;
    EXPECT_FALSE(Eval(many, u'.', &error).has_value());
    EXPECT_EQ(error, kBad);
    EXPECT_EQ(Eval(many.mid(200), u'.').value_or(-1), 240);
    Eval("\"V", u'.', &error);
    EXPECT_EQ(error, kBad + ": V");
    int position = 0;
    Eval("1 + \"X\"", u'.', &error, &position);
    EXPECT_EQ(error, QStringLiteral("Неизвестный факт: X"));
    EXPECT_EQ(position, 5);  // the operand's opening quote in the text as written
}

TEST(Formula, TheDecimalSeparatorOfTheSystemDecidesWhatANumberIs) {
    QString error;
    EXPECT_FALSE(Eval("POWER(2,3)", u',', &error).has_value());  // reads the number 2,3
    EXPECT_EQ(error, kBad);
    EXPECT_FALSE(Eval("1.5", u',', &error).has_value());
    EXPECT_EQ(Eval("1,5*2", u',').value_or(-1), 3);
    EXPECT_EQ(Eval("POWER(2,3)", u'.').value_or(-1), 8);
}

// A blank or a line break ends a number, so a comma followed by one always
// separates arguments, whichever the decimal separator is.
TEST(Formula, ABlankEndsANumber) {
    struct Case {
        const char* text;
        std::optional<double> value;  // the same with either separator
    };
    const Case cases[] = {
        {"IF(1>0, 1, 2)", 1},       {"IF(1>0,\r\n1, 2)", 1}, {"ROUND(1234, 100)", 1200},
        {"TRUNC(17, 5)", 15},       {"POWER(2, 3)", 8},      {"LOG(8 ,2)", 3},
        {"IF(2 >1 , 10 , 20)", 10}, {"1 000", {}},           {"12 + 3", 15},
    };
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        for (const Case& c : cases) {
            QString error;
            const std::optional<double> v = Eval(QString::fromUtf8(c.text), separator, &error);
            EXPECT_EQ(v, c.value) << c.text << " with " << char(separator.unicode());
            if (!c.value) {
                EXPECT_EQ(error, kBad) << c.text;
            }
        }
    }
    // Without a blank the comma still belongs to the number: 0,5 is a half.
    EXPECT_EQ(Eval("IF(1>0,5, 2)", u',').value_or(-1), 2);  // IF(1>0.5, 2)
    EXPECT_EQ(Eval("0,5*2", u',').value_or(-1), 1);
    EXPECT_FALSE(Eval("2, +1", u',').has_value());  // the comma is no part of the 2
}

// The same with the separator of the machine's locale, as the cube window
// parses its formulas (also run under de_DE and ru_RU, whose separator is a
// comma).
TEST(Formula, ArgumentsAfterACommaAndABlankUnderTheMachinesLocale) {
    const auto eval = [](const QString& text) {
        TFormulaParser parser(text, nullptr, nullptr);
        double v = 0;
        return parser.Evaluate({}, v) ? v : std::nan("");
    };
    EXPECT_EQ(eval("IF(1>0, 1, 2)"), 1);
    EXPECT_EQ(eval("ROUND(1234, 100)"), 1200);
    EXPECT_EQ(eval("TRUNC(17, 5)"), 15);
}

TEST(Formula, FactOperandsOverAPivotView) {
    Shop shop;
    TGridInfo view;
    view.SetCube(&shop.cube);
    TSummarySettings& facts = view.SummarySettings();
    TSummaryInfo* v = facts.FindByFieldName("V");
    const std::vector<int> total(view.ActiveDimensions().size(), -1);
    const auto eval = [&](const QString& text, TSummaryInfo* own = nullptr) {
        TFormulaParser parser(text, own, &view, u'.');
        double x = 0;
        return parser.Evaluate(total, x) ? x : std::nan("");
    };
    EXPECT_EQ(eval("\"V\" + \"Q\".\"Макс\""), 280 + 7);
    EXPECT_EQ(eval("\"v\".\"колич\" * 2"), 14);  // names found whatever the case
    EXPECT_EQ(eval("\"V\".\"Среднеквадратичное отклонение\" > 0"), 1);
    // The cell of А and red: V 30, Q 3.
    const std::vector<int> cell{Shop::A, Shop::red};
    TFormulaParser parser("\"V\" / \"Q\"", nullptr, &view, u'.');
    double x = 0;
    ASSERT_TRUE(parser.Evaluate(cell, x));
    EXPECT_EQ(x, 10);
    // An operand without a value (А-1 has no green row): no value.
    EXPECT_FALSE(parser.Evaluate({Shop::A1, Shop::green}, x));

    const auto errorOf = [&](const QString& text, TSummaryInfo* own = nullptr) {
        try {
            TFormulaParser p(text, own, &view, u'.');
        } catch (const EParseError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(errorOf("\"V\"", v), QStringLiteral("Неизвестный факт: V"));  // its own fact
    EXPECT_EQ(errorOf("\"V\".x"), QStringLiteral("Не корректная функция: \"\""));
    EXPECT_EQ(errorOf("\"V\".\"Итог\""), QStringLiteral("Не корректная функция: Итог"));
    EXPECT_EQ(errorOf("\"V\".\"Сум"), QStringLiteral("Не корректная функция: Сум"));
    // A fact whose name holds a double quotation mark cannot be named.
    facts.FindByFieldName("Q")->SetDisplayName("Q\"x");
    EXPECT_EQ(errorOf("\"Q\"x\""), QStringLiteral("Неизвестный факт: Q"));
}
