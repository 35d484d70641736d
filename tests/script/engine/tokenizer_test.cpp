#include "script/engine/parser.h"
#include "script/engine/script_utils.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;

namespace {

struct Tok { quint8 kind; qint32 pos; QString text; };

QVector<Tok> tokensOf(const QString& text, TScriptParser::Failure* failure = nullptr) {
    TScriptParser p;
    QVector<Tok> out;
    if (!p.SetText(text, failure)) return out;
    for (qint32 i = 0; i < p.Count(); ++i) out.append({p.Token(i).kind, p.Token(i).pos, p.TextOf(i)});
    return out;
}

TEST(EngineTokenizer, KindsPositionsAndTexts) {
    auto t = tokensOf(QStringLiteral("x:=1.5e3;"));
    ASSERT_EQ(t.size(), 5);
    EXPECT_EQ(t[0].kind, tkIdent);
    EXPECT_EQ(t[0].text, QStringLiteral("X"));
    EXPECT_EQ(t[1].kind, tkAssign);
    EXPECT_EQ(t[2].kind, tkReal);
    EXPECT_EQ(t[2].text, QStringLiteral("1.5e3"));
    EXPECT_EQ(t[3].kind, tkSemicolon);
    EXPECT_EQ(t[4].kind, tkEnd);
    EXPECT_EQ(t[4].pos, 9);

    struct Case { const char* text; std::vector<quint8> kinds; };
    const Case cases[] = {
        {"", {tkEnd}},
        {"Begin BEGIN begin Beginx", {kwBegin, kwBegin, kwBegin, tkIdent, tkEnd}},
        {"1..5", {tkReal, tkPeriod, tkInteger, tkEnd}},
        {"1e-5 2E+3 7", {tkReal, tkReal, tkInteger, tkEnd}},
        {"#13#10", {tkChar, tkChar, tkEnd}},
        {"#$41 $FF $", {tkChar, tkHex, tkHex, tkEnd}},
        {"<> <= >= < > = := : @ ^ [ ] ( ) , . ; + - * /",
         {tkNotEqual, tkLessEqual, tkGreaterEqual, tkLess, tkGreater, tkEqual, tkAssign, tkColon, tkAt, tkCaret,
          tkOpenBlock, tkCloseBlock, tkOpenRound, tkCloseRound, tkComma, tkPeriod, tkSemicolon, tkPlus, tkMinus,
          tkStar, tkSlash, tkEnd}},
        {"{c} (* c *) (*) a // note", {tkIdent, tkEnd}},
        {"a // note\n", {tkIdent, tkEnd}},
        {"'it''s'", {tkString, tkString, tkEnd}},
        {"record repeat xor forward", {kwRecord, kwRepeat, kwXor, kwForward, tkEnd}},
    };
    for (const Case& c : cases) {
        auto toks = tokensOf(QString::fromUtf8(c.text));
        std::vector<quint8> kinds;
        for (const Tok& k : toks) kinds.push_back(k.kind);
        EXPECT_EQ(kinds, c.kinds) << c.text;
    }
}

TEST(EngineTokenizer, PositionsCountCharactersAfterCyrillicText) {
    const QString text = QStringLiteral("s := 'Привет'; { комментарий } x");
    auto t = tokensOf(text);
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[2].text, QStringLiteral("'Привет'"));
    EXPECT_EQ(t[4].kind, tkIdent);
    EXPECT_EQ(t[4].pos, text.indexOf(QLatin1Char('x')));
}

TEST(EngineTokenizer, Failures) {
    struct Case { const char* text; quint8 code; qint32 pos; };
    const Case cases[] = {
        {"a := 'abc", sfString, 5},
        {"x { note", sfComment, 2},
        {"x (* note", sfComment, 2},
        {"#65x", sfChar, 0},
        {"a ! b", sfCharacter, 2},
        {"a := \"b\"", sfCharacter, 5},
        {"ab П", sfCharacter, 3},
        {"'a\nb'", sfString, 0},
    };
    for (const Case& c : cases) {
        TScriptParser p;
        TScriptParser::Failure f;
        EXPECT_FALSE(p.SetText(QString::fromUtf8(c.text), &f)) << c.text;
        EXPECT_EQ(f.code, c.code) << c.text;
        EXPECT_EQ(f.pos, c.pos) << c.text;
        EXPECT_EQ(p.Count(), 0);
    }
}

TEST(EngineTokenizer, NavigationAndPositions) {
    TScriptParser p;
    ASSERT_TRUE(p.SetText(QStringLiteral("a  b")));
    EXPECT_EQ(p.CurrentKind(), tkIdent);
    p.SetCurrentPos(2); // between A and B: the earlier token
    EXPECT_EQ(p.CurrentText(), QStringLiteral("A"));
    p.Next();
    p.Next();
    EXPECT_EQ(p.CurrentKind(), tkEnd);
    p.Next();
    EXPECT_EQ(p.Index(), -1);
    EXPECT_EQ(p.CurrentKind(), tkEnd);
    EXPECT_EQ(p.CurrentPos(), 4);
}

TEST(EngineUtils, HashAndTexts) {
    EXPECT_EQ(MakeHash(QString()), 0u);
    EXPECT_EQ(MakeHash(QStringLiteral("ABC")), 1073475u);
    EXPECT_EQ(FloatToText(1.5L), QStringLiteral("1.500000000000"));
    EXPECT_EQ(FloatToText(-2.0L), QStringLiteral("-2.000000000000"));
    EXPECT_EQ(PadL(QStringLiteral("7"), 3), QStringLiteral("  7"));
    EXPECT_EQ(PadZ(QStringLiteral("7"), 3), QStringLiteral("007"));
    EXPECT_EQ(PadR(QStringLiteral("abcd"), 3), QStringLiteral("abcd"));
    EXPECT_EQ(StrToIntOrMinus1(QStringLiteral("$1F")), 31);
    EXPECT_EQ(StrToIntOrMinus1(QStringLiteral("12x")), -1);
    EXPECT_EQ(StrToIntOrMinus1(QStringLiteral("2147483648")), -1);
    EXPECT_EQ(StrToIntOrDefault(QStringLiteral("-2147483648"), 0), -2147483647 - 1);
    EXPECT_EQ(FastUpperCase(QStringLiteral("abПр")), QStringLiteral("ABПр"));
    EXPECT_EQ(FirstWord(QStringLiteral("a b c")), QStringLiteral("a"));
    EXPECT_EQ(DropFirstWord(QStringLiteral("a   b c")), QStringLiteral("b c"));
    EXPECT_EQ(DropFirstWord(QStringLiteral("abc")), QString());
    EXPECT_EQ(FindReservedWord(QStringLiteral("UNTIL")), kwUntil);
    EXPECT_EQ(FindReservedWord(QStringLiteral("UNTILX")), tkIdent);
}

TEST(EngineUtils, ScriptListRefits) {
    TScriptList l;
    EXPECT_EQ(l.Capacity(), 16);
    int x = 0;
    for (int i = 0; i < 129; ++i) l.Add(&x);
    EXPECT_EQ(l.Capacity(), 160);
    EXPECT_EQ(l.GetItem(129), nullptr);
    l.Clear();
    EXPECT_EQ(l.Capacity(), 64);
    EXPECT_EQ(l.Count(), 0u);
    TScriptStringList s;
    s.Add(QStringLiteral("a"));
    s.SetItem(5, QStringLiteral("z"));
    EXPECT_EQ(s.GetItem(5), QString());
    s.Delete(0);
    EXPECT_EQ(s.Count(), 0);
}

} // namespace
