/*
 * Tests the script tokenizer and the small text, number and list helpers it shares with the
 * engine. SetText scans a whole text into a token list in one go. Each token has a kind, a
 * character position and, for identifiers and literals, a kept text, and navigation then walks
 * that list. A failing scan reports a code and a position through TScriptParser::Failure and keeps
 * no tokens.
 */
#include "script/engine/parser.h"
#include "script/engine/script_utils.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;

namespace {

// A copy of one token, so tokens can be compared after the parser is gone.
struct Tok { quint8 kind; qint32 pos; QString text; };

// Returns an empty vector when SetText fails; failure, when given, receives the code and position.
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
    // Identifiers are kept upper-cased.
    EXPECT_EQ(t[0].text, QStringLiteral("X"));
    EXPECT_EQ(t[1].kind, tkAssign);
    EXPECT_EQ(t[2].kind, tkReal);
    // Number texts are kept exactly as written.
    EXPECT_EQ(t[2].text, QStringLiteral("1.5e3"));
    EXPECT_EQ(t[3].kind, tkSemicolon);
    EXPECT_EQ(t[4].kind, tkEnd);
    // The final tkEnd sits at the text's length, 9 here.
    EXPECT_EQ(t[4].pos, 9);

    struct Case { const char* text; std::vector<quint8> kinds; };
    // "1..5" scans "1." as a real, so the dots split into tkReal then tkPeriod. "$" alone is still
    // tkHex. Two-character operators win over their first character. A doubled quote ends one
    // string and starts another instead of standing for a quote.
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

TEST(EngineTokenizer, ReservedWordsAndKeptTexts) {
    // Holds 56 word and code pairs, which gives 112 parts after splitting on spaces.
    const char* words =
        "AND 30 ARRAY 31 AS 77 BEGIN 32 BREAK 65 CASE 33 CLASS 66 CONST 34 CONSTRUCTOR 67 CONTINUE 80 "
        "DESTRUCTOR 68 DIV 35 DO 36 DOWNTO 37 ELSE 38 END 39 EXCEPT 82 EXIT 64 EXTERNAL 84 FINALLY 83 FOR 40 "
        "FORWARD 85 FUNCTION 41 IF 42 IN 43 INHERITED 69 IS 78 MOD 44 NOT 45 OF 46 OR 47 OVERRIDE 76 "
        "PRIVATE 70 PROCEDURE 48 PROGRAM 49 PROPERTY 74 PROTECTED 73 PUBLIC 71 PUBLISHED 72 RECORD 51 "
        "REPEAT 50 SET 52 SHL 53 SHR 54 THEN 55 TO 56 TRY 81 TYPE 57 UNIT 79 UNTIL 58 USES 59 VAR 60 "
        "VIRTUAL 75 WHILE 61 WITH 62 XOR 63";
    const QStringList w = QString::fromLatin1(words).split(QLatin1Char(' '));
    ASSERT_EQ(w.size(), 112);
    for (qsizetype i = 0; i < w.size(); i += 2) {
        const quint8 code = quint8(w[i + 1].toInt());
        EXPECT_EQ(FindReservedWord(w[i]), code) << w[i].toStdString();
        // Lower-case source gives the same kind, so keywords are case-insensitive, and a keyword
        // keeps no text.
        auto t = tokensOf(FastLowerCase(w[i]));
        ASSERT_EQ(t.size(), 2);
        EXPECT_EQ(t[0].kind, code) << w[i].toStdString();
        EXPECT_EQ(t[0].text, QString());
        // One letter more or one fewer turns the word into an identifier, so only whole words
        // match.
        EXPECT_EQ(FindReservedWord(w[i] + QLatin1Char('X')), tkIdent);
        EXPECT_EQ(FindReservedWord(w[i].left(w[i].size() - 1)), tkIdent) << w[i].toStdString();
    }
    EXPECT_EQ(FindReservedWord(QStringLiteral("READ")), tkIdent);
    EXPECT_EQ(FindReservedWord(QStringLiteral("OBJECT")), tkIdent);

    struct Case { const char* text; quint8 kind; const char* kept; };
    // "1." and "1e" are reals even with no digits after the dot or exponent. "#" alone is a char
    // token. Strings keep their quotes and non-Latin letters.
    const Case cases[] = {
        {"_a1", tkIdent, "_A1"},        {"a_B", tkIdent, "A_B"},     {"12", tkInteger, "12"},
        {"1.", tkReal, "1."},           {"1E3", tkReal, "1E3"},      {"1e", tkReal, "1e"},
        {"'it'", tkString, "'it'"},     {"''", tkString, "''"},      {"#65", tkChar, "#65"},
        {"#$41", tkChar, "#$41"},       {"#", tkChar, "#"},          {"$fF", tkHex, "$fF"},
        {"'Привет'", tkString, "'Привет'"},
    };
    for (const Case& c : cases) {
        TScriptParser p;
        p.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(p.CurrentKind(), c.kind) << c.text;
        EXPECT_EQ(p.CurrentText(), QString::fromUtf8(c.kept)) << c.text;
    }
}

TEST(EngineTokenizer, CommentsAndLineBreaks) {
    struct Case { const char* text; std::vector<qint32> positions; };
    // Positions count characters. In "a // x\r\nb" the comment runs to the line break, b is at 8
    // and the end at 9. A // comment at the end of the text runs to the text's end. Inside one
    // comment style, the other style's opener and a quote have no effect.
    const Case cases[] = {
        {"a // x\r\nb", {0, 8, 9}},
        {"a // x\n\nb", {0, 8, 9}},
        {"a // x", {0, 6}},
        {"a //", {0, 4}},
        {"a{}b", {0, 3, 4}},
        {"a(**)b", {0, 5, 6}},
        {"a(*)b*)c", {0, 4, 5, 6, 7, 8}}, // "(*)" is a whole comment
        {"a { Привет } b", {0, 13, 14}},
        {"a (* { *) b", {0, 10, 11}},
        {"a { (* } b", {0, 9, 10}},
        {"a{'}b", {0, 4, 5}},
        {"\t\r\n a", {4, 5}},
    };
    for (const Case& c : cases) {
        auto toks = tokensOf(QString::fromUtf8(c.text));
        std::vector<qint32> pos;
        for (const Tok& k : toks) pos.push_back(k.pos);
        EXPECT_EQ(pos, c.positions) << c.text;
    }
}

TEST(EngineTokenizer, PositionsCountCharactersAfterCyrillicText) {
    // The string and the comment hold 6 and 11 Cyrillic characters, and each counts as one
    // position.
    const QString text = QStringLiteral("s := 'Привет'; { комментарий } x");
    auto t = tokensOf(text);
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[2].text, QStringLiteral("'Привет'"));
    EXPECT_EQ(t[4].kind, tkIdent);
    EXPECT_EQ(t[4].pos, text.indexOf(QLatin1Char('x')));
}

TEST(EngineTokenizer, Failures) {
    struct Case { const char* text; quint8 code; qint32 pos; };
    // Unterminated strings and comments fail at their opening character. A char code followed by a
    // letter or underscore fails at its '#'. Foreign characters, double quotes, non-Latin letters
    // outside strings and comments, a stray '}' and control codes fail at their own position. A CR
    // or LF inside a string fails at its quote.
    const Case cases[] = {
        {"a := 'abc", sfString, 5},
        {"x { note", sfComment, 2},
        {"x (* note", sfComment, 2},
        {"#65x", sfChar, 0},
        {"a ! b", sfCharacter, 2},
        {"a := \"b\"", sfCharacter, 5},
        {"ab П", sfCharacter, 3},
        {"'a\nb'", sfString, 0},
        {"x := 'a\rb'", sfString, 5},
        {"'Привет' П", sfCharacter, 9},
        {"{ Привет } (* x", sfComment, 11},
        {"a }", sfCharacter, 2},
        {"a\x01", sfCharacter, 1},
        {"a % b", sfCharacter, 2},
        {"#1_", sfChar, 0},
        {"'ok' #9a", sfChar, 5},
    };
    for (const Case& c : cases) {
        TScriptParser p;
        TScriptParser::Failure f;
        EXPECT_FALSE(p.SetText(QString::fromUtf8(c.text), &f)) << c.text;
        EXPECT_EQ(f.code, c.code) << c.text;
        EXPECT_EQ(f.pos, c.pos) << c.text;
        // A failed scan leaves no tokens behind.
        EXPECT_EQ(p.Count(), 0);
    }
}

TEST(EngineTokenizer, NavigationAndPositions) {
    TScriptParser p;
    ASSERT_TRUE(p.SetText(QStringLiteral("a  b")));
    EXPECT_EQ(p.CurrentKind(), tkIdent);
    // A position between two tokens selects the earlier one.
    p.SetCurrentPos(2); // between A and B: the earlier token
    EXPECT_EQ(p.CurrentText(), QStringLiteral("A"));
    p.Next();
    p.Next();
    EXPECT_EQ(p.CurrentKind(), tkEnd);
    p.Next();
    // Stepping past tkEnd gives index -1, while the kind and position stay those of the end, 4
    // here.
    EXPECT_EQ(p.Index(), -1);
    EXPECT_EQ(p.CurrentKind(), tkEnd);
    EXPECT_EQ(p.CurrentPos(), 4);
}

TEST(EngineUtils, HashAndTexts) {
    // The empty text hashes to 0.
    EXPECT_EQ(MakeHash(QString()), 0u);
    EXPECT_EQ(MakeHash(QStringLiteral("ABC")), 1073475u);
    // FloatToText always writes 12 decimals.
    EXPECT_EQ(FloatToText(1.5L), QStringLiteral("1.500000000000"));
    EXPECT_EQ(FloatToText(-2.0L), QStringLiteral("-2.000000000000"));
    EXPECT_EQ(PadL(QStringLiteral("7"), 3), QStringLiteral("  7"));
    EXPECT_EQ(PadZ(QStringLiteral("7"), 3), QStringLiteral("007"));
    // PadR never cuts a longer text.
    EXPECT_EQ(PadR(QStringLiteral("abcd"), 3), QStringLiteral("abcd"));
    // A "$" prefix reads hex. Trailing characters and values past qint32 give -1.
    EXPECT_EQ(StrToIntOrMinus1(QStringLiteral("$1F")), 31);
    EXPECT_EQ(StrToIntOrMinus1(QStringLiteral("12x")), -1);
    EXPECT_EQ(StrToIntOrMinus1(QStringLiteral("2147483648")), -1);
    // The smallest qint32 is still accepted.
    EXPECT_EQ(StrToIntOrDefault(QStringLiteral("-2147483648"), 0), -2147483647 - 1);
    // Only ASCII letters change case.
    EXPECT_EQ(FastUpperCase(QStringLiteral("abПр")), QStringLiteral("ABПр"));
    EXPECT_EQ(FirstWord(QStringLiteral("a b c")), QStringLiteral("a"));
    // DropFirstWord skips every space after the first word; a single word leaves empty text.
    EXPECT_EQ(DropFirstWord(QStringLiteral("a   b c")), QStringLiteral("b c"));
    EXPECT_EQ(DropFirstWord(QStringLiteral("abc")), QString());
    EXPECT_EQ(FindReservedWord(QStringLiteral("UNTIL")), kwUntil);
    EXPECT_EQ(FindReservedWord(QStringLiteral("UNTILX")), tkIdent);
}

TEST(EngineUtils, NumberTexts) {
    EXPECT_EQ(IntToText(-5), QStringLiteral("-5"));
    EXPECT_EQ(IntToText(-2147483647 - 1), QStringLiteral("-2147483648"));
    EXPECT_EQ(FloatToText(0.0L), QStringLiteral("0.000000000000"));
    struct IntCase { const char* text; qint32 value; };
    const IntCase ints[] = {
        {"0", 0}, {"+7", 7}, {"-12", -12}, {"$ff", 255}, {"$FFFFFFFF", -1}, {"2147483647", 2147483647},
        {"", -1}, {"-", -1}, {"$", -1}, {" 1", -1}, {"1 ", -1}, {"1.0", -1}, {"$1G", -1}, {"$100000000", -1},
        {"-2147483649", -1}, {"١", -1},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(StrToIntOrMinus1(QString::fromUtf8(c.text)), c.value) << c.text;
        // With a default of -1, StrToIntOrDefault must agree with StrToIntOrMinus1 on every case.
        EXPECT_EQ(StrToIntOrDefault(QString::fromUtf8(c.text), -1), c.value) << c.text;
    }
    EXPECT_EQ(StrToIntOrDefault(QStringLiteral("x"), 9), 9);
    struct RealCase { const char* text; long double value; };
    const RealCase reals[] = {
        {"1.5", 1.5L}, {"-2", -2.0L}, {"1e3", 1000.0L}, {"", -1.0L}, {"x", -1.0L}, {"1.5x", -1.0L},
        {"inf", -1.0L}, {"nan", -1.0L}, {"0x10", -1.0L}, {" 1", -1.0L},
    };
    for (const RealCase& c : reals) EXPECT_EQ(StrToRealOrMinus1(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(FastLowerCase(QStringLiteral("AbПР")), QStringLiteral("abПР"));
    // Only leading spaces are removed.
    EXPECT_EQ(TrimLeadingSpaces(QStringLiteral("  a b ")), QStringLiteral("a b "));
    EXPECT_EQ(PadL(QStringLiteral("abc"), 2), QStringLiteral("abc"));
    EXPECT_EQ(PadR(QStringLiteral("a"), 3), QStringLiteral("a  "));
    EXPECT_EQ(FirstWord(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(EngineUtils, ScriptListEdits) {
    int a = 0, b = 0, c = 0;
    TScriptList l;
    void* block[20];
    for (void*& p : block) p = &a;
    // Adding 20 items to the initial 16 slots grows the capacity to 48.
    l.AddBlock(block, 20);
    EXPECT_EQ(l.Capacity(), 48);
    EXPECT_EQ(l.Count(), 20u);
    l.SetItem(1, &b);
    // Writes outside the list are ignored, and reads outside it give nullptr.
    l.SetItem(20, &c); // out of range: ignored
    EXPECT_EQ(l.GetItem(1), &b);
    EXPECT_EQ(l.GetItem(-1), nullptr);
    l.Delete(20);
    l.Delete(-1);
    EXPECT_EQ(l.Count(), 20u);
    // Remove deletes the first match and shifts later items down, so index 1 holds &a again.
    l.Remove(&b);
    EXPECT_EQ(l.Count(), 19u);
    EXPECT_EQ(l.GetItem(1), &a);
    // Removing an absent pointer changes nothing.
    l.Remove(&c);
    EXPECT_EQ(l.Count(), 19u);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 18u);
}

TEST(EngineUtils, ScriptListRefits) {
    TScriptList l;
    EXPECT_EQ(l.Capacity(), 16);
    int x = 0;
    for (int i = 0; i < 129; ++i) l.Add(&x);
    // 129 adds grow the capacity to 160; index 129 is one past the last item.
    EXPECT_EQ(l.Capacity(), 160);
    EXPECT_EQ(l.GetItem(129), nullptr);
    l.Clear();
    // Clear leaves a capacity of 64, not the initial 16.
    EXPECT_EQ(l.Capacity(), 64);
    EXPECT_EQ(l.Count(), 0u);
    TScriptStringList s;
    s.Add(QStringLiteral("a"));
    // SetItem past the end is ignored, and GetItem there gives an empty string.
    s.SetItem(5, QStringLiteral("z"));
    EXPECT_EQ(s.GetItem(5), QString());
    s.Delete(0);
    EXPECT_EQ(s.Count(), 0);
}

} // namespace
