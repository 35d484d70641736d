/*
 * Tests that Pascal-style routine declarations are parsed into native signatures and that
 * callNative passes values to host C functions and back with the right sizes. Each host function
 * records what it received in a global (lastBox, sizedSeen), so a test can compare it with the
 * values it sent. routineOf pairs a parsed signature with a function pointer, and callNative takes
 * one NativeValue pointer per parameter, in declaration order. The NativeRoutines tests register
 * routines under a type resolver and look them up by name, ignoring case.
 */
#include "platform/os/nativecall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace tamsel::os;

namespace {

// What the host's message-box routine received on its last call.
struct MessageBoxCall {
    std::string text;
    // Tells a null text pointer apart from an empty string, since text alone is "" in both cases.
    bool textWasNull = false;
    int32_t style = 0, defaultButton = 0, escape = 0, button1 = 0, button2 = 0, button3 = 0;
    // Counts the calls made since the last reset, so a test can see that callNative called the
    // routine exactly once.
    int calls = 0;
};
// Shared by every call to testMessageBox; a test sets it to {} before calling, so fields and count
// reflect only its own calls.
MessageBoxCall lastBox;

int32_t testMessageBox(const char *text, int32_t style, int32_t defaultButton, int32_t escape, int32_t button1,
                       int32_t button2, int32_t button3)
{
    lastBox.textWasNull = text == nullptr;
    lastBox.text = text ? text : "";
    lastBox.style = style;
    lastBox.defaultButton = defaultButton;
    lastBox.escape = escape;
    lastBox.button1 = button1;
    lastBox.button2 = button2;
    lastBox.button3 = button3;
    ++lastBox.calls;
    // The result depends on the arguments so the test can check the return path: button1 of 6
    // gives 6, and any other value (0 in the second call) gives 7.
    return button1 == 6 ? 6 : 7;
}

// The spaces before each ';' are part of the text the parser must accept; the TMessage* types
// resolve only through dialogsTypes.
const QString kMessageBoxDeclaration = QStringLiteral(
    "function MessageBox(Text:string;Style:TMessageStyle;Default:TMessageButton ;Escape:TMessageButton "
    ";Button1:TMessageButton ;Button2:TMessageButton ;Button3:TMessageButton ):TModalResult;");

// The DIALOGS unit declares its three message types as integer types.
std::optional<int> dialogsTypes(const QString &name)
{
    // Names arrive upper-cased (resultTypeName reads "TMODALRESULT"), and this value comes back
    // from the parser as NativeKind::LongInt, as ReadsTheMessageBoxDeclaration checks.
    if (name == u"TMESSAGESTYLE" || name == u"TMESSAGEBUTTON" || name == u"TMODALRESULT")
        return 6;
    // Every other name falls back to the built-in types, so Integer, string and the rest still
    // resolve.
    return builtinTypeKind(name);
}

// Parses under the Register default; a failed parse is recorded as a test failure but still yields
// a routine with an empty signature, so the calling test goes on.
NativeRoutine routineOf(const QString &declaration, NativeFunction function,
                        const TypeResolver &resolver = builtinTypeKind)
{
    auto sig = parseNativeDeclaration(declaration, CallConvention::Register, resolver);
    EXPECT_TRUE(sig.has_value()) << declaration.toStdString();
    return NativeRoutine{sig.value_or(NativeSignature{}), function};
}

TEST(NativeDeclaration, ConventionsAsDeclared)
{
    struct Case { const char16_t *suffix; CallConvention defaultConvention; CallConvention expected; };
    // A declaration with no directive gives Register whatever the default is, SAFECALL keeps the
    // default, and " STDCALL" without a ';' is not taken as a directive, yet the text still
    // parses.
    const Case cases[] = {
        {u";STDCALL", CallConvention::Register, CallConvention::Stdcall},
        {u"; stdcall;", CallConvention::Register, CallConvention::Stdcall},
        {u";CDECL", CallConvention::Register, CallConvention::Cdecl},
        {u";PASCAL", CallConvention::Register, CallConvention::Pascal},
        {u";REGISTER", CallConvention::Cdecl, CallConvention::Register},
        {u";SAFECALL", CallConvention::Register, CallConvention::Register},
        {u";SAFECALL", CallConvention::Cdecl, CallConvention::Cdecl},
        {u"", CallConvention::Cdecl, CallConvention::Register},
        {u";", CallConvention::Cdecl, CallConvention::Register},
        {u" STDCALL", CallConvention::Cdecl, CallConvention::Register},
    };
    for (const Case &c : cases) {
        const QString text = u"function F(A: Integer): Integer"_qs + QString::fromUtf16(c.suffix);
        const auto sig = parseNativeDeclaration(text, c.defaultConvention);
        ASSERT_TRUE(sig) << text.toStdString();
        EXPECT_EQ(sig->convention, c.expected) << text.toStdString();
    }
}

TEST(NativeDeclaration, ReadsTheMessageBoxDeclaration)
{
    // Without dialogsTypes the three TMessage* names are unknown and parsing fails, as the last
    // check shows.
    const auto sig = parseNativeDeclaration(kMessageBoxDeclaration, CallConvention::Register, dialogsTypes);
    ASSERT_TRUE(sig);
    // Routine and parameter names come back upper-cased whatever case the declaration used.
    EXPECT_EQ(sig->name, u"MESSAGEBOX"_qs);
    EXPECT_TRUE(sig->isFunction);
    EXPECT_EQ(sig->resultKind, NativeKind::LongInt);
    EXPECT_EQ(sig->resultTypeName, u"TMODALRESULT"_qs);
    EXPECT_EQ(sig->convention, CallConvention::Register);
    ASSERT_EQ(sig->params.size(), 7);
    EXPECT_EQ(sig->params[0].name, u"TEXT"_qs);
    EXPECT_EQ(sig->params[0].kind, NativeKind::String);
    EXPECT_EQ(sig->params[6].name, u"BUTTON3"_qs);
    EXPECT_EQ(sig->params[6].typeName, u"TMESSAGEBUTTON"_qs);
    // Parameters 1 to 6 all use the dialogs types, so each reads as LongInt.
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(sig->params[i].kind, NativeKind::LongInt);

    // Without the DIALOGS types the declaration names unknown types.
    EXPECT_FALSE(parseNativeDeclaration(kMessageBoxDeclaration, CallConvention::Register));
}

TEST(NativeDeclaration, GroupsModesAndPseudoTypes)
{
    // "a, b: Byte" declares two parameters of one type, and "var" marks only its own group as
    // byRef, so p stays by value.
    const auto sig = parseNativeDeclaration(
        u"procedure P(a, b: Byte; var s: String; p: PChar; var l: LongBool; w: WordBool; o: TObject)"_qs,
        CallConvention::Register);
    ASSERT_TRUE(sig);
    EXPECT_FALSE(sig->isFunction);
    EXPECT_EQ(sig->resultKind, NativeKind::None);
    ASSERT_EQ(sig->params.size(), 7);
    EXPECT_EQ(sig->params[1].name, u"B"_qs);
    EXPECT_EQ(sig->params[1].kind, NativeKind::Byte);
    EXPECT_TRUE(sig->params[2].byRef);
    EXPECT_FALSE(sig->params[3].byRef);
    EXPECT_EQ(sig->params[3].kind, NativeKind::PChar);
    EXPECT_EQ(sig->params[4].kind, NativeKind::LongBool);
    EXPECT_TRUE(sig->params[4].byRef);
    EXPECT_EQ(sig->params[5].kind, NativeKind::WordBool);
    EXPECT_EQ(sig->params[6].kind, NativeKind::Object);

    // A procedure with no parentheses has no parameters, and a function with empty parentheses is
    // accepted too.
    const auto bare = parseNativeDeclaration(u"procedure Beep"_qs, CallConvention::Register);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->params.isEmpty());
    EXPECT_TRUE(parseNativeDeclaration(u"function F(): PChar;"_qs, CallConvention::Register));
}

TEST(NativeDeclaration, RefusesWhatCannotCross)
{
    // These are refused because of floating types, a const mode, an unknown or literal type,
    // broken parentheses or names, or a function with no result type.
    const char16_t *refused[] = {
        u"",
        u"function F(X: Double): Integer",
        u"function F(X: Integer): Extended",
        u"function F(const X: Integer): Integer",
        u"procedure P(X: Unknown)",
        u"procedure P(X: Integer",
        u"procedure P(X: Integer;",
        u"procedure P(X Y: Integer)",
        u"procedure P(1: Integer)",
        u"procedure P(X: 'a')",
        u"function F(X: Integer)",
        u"function F: ;",
        u"procedure (X: Integer)",
    };
    for (const char16_t *text : refused)
        EXPECT_FALSE(parseNativeDeclaration(QString::fromUtf16(text), CallConvention::Register))
            << QString::fromUtf16(text).toStdString();
}

TEST(NativeCall, MessageBoxReceivesATextAndSixIntegers)
{
    const NativeRoutine box = routineOf(kMessageBoxDeclaration, reinterpret_cast<NativeFunction>(&testMessageBox),
                                        dialogsTypes);
    // The text reaches the host as a char pointer whose bytes decode back through fromStdString,
    // so non-ASCII text must arrive as UTF-8.
    NativeValue text = NativeValue::ofText(u"Удалить запись?"_qs);
    NativeValue ints[6] = {NativeValue::ofInteger(NativeKind::LongInt, 3), NativeValue::ofInteger(NativeKind::LongInt, 1),
                           NativeValue::ofInteger(NativeKind::LongInt, 2), NativeValue::ofInteger(NativeKind::LongInt, 6),
                           NativeValue::ofInteger(NativeKind::LongInt, 7), NativeValue::ofInteger(NativeKind::LongInt, -1)};
    NativeValue result;
    lastBox = {};
    ASSERT_TRUE(callNative(box, {&text, &ints[0], &ints[1], &ints[2], &ints[3], &ints[4], &ints[5]}, &result));
    EXPECT_EQ(lastBox.calls, 1);
    EXPECT_EQ(QString::fromStdString(lastBox.text), u"Удалить запись?"_qs);
    EXPECT_EQ(lastBox.style, 3);
    EXPECT_EQ(lastBox.defaultButton, 1);
    EXPECT_EQ(lastBox.escape, 2);
    EXPECT_EQ(lastBox.button1, 6);
    EXPECT_EQ(lastBox.button2, 7);
    EXPECT_EQ(lastBox.button3, -1);
    EXPECT_EQ(result.kind, NativeKind::LongInt);
    EXPECT_EQ(result.integer, 6);

    // An empty text arrives as a null pointer.
    text.text.clear();
    // ints[3] is button1; setting it to 0 makes testMessageBox return 7 instead of 6.
    ints[3].integer = 0;
    ASSERT_TRUE(callNative(box, {&text, &ints[0], &ints[1], &ints[2], &ints[3], &ints[4], &ints[5]}, &result));
    EXPECT_TRUE(lastBox.textWasNull);
    EXPECT_EQ(result.integer, 7);
}

// Echoes every sized argument into one text so a test can see exactly what arrived.
std::string sizedSeen;
// Each parameter has the C type of its declared kind, so a wrongly sized argument shows up as a
// wrong printed value: Char arrives as char16_t and Boolean as one byte.
uint8_t sizedArguments(uint8_t b, int8_t s, uint16_t w, int16_t si, uint32_t c, char16_t ch, uint8_t flag)
{
    sizedSeen = std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(w) + " " + std::to_string(si) +
                " " + std::to_string(c) + " " + std::to_string(int(ch)) + " " + std::to_string(flag);
    return uint8_t(b + 1);
}

TEST(NativeCall, ArgumentsAndResultsHaveTheirRealSizes)
{
    const NativeRoutine routine = routineOf(
        u"function Sized(B: Byte; S: ShortInt; W: Word; SI: SmallInt; C: Cardinal; Ch: Char; F: Boolean): Byte;"_qs,
        reinterpret_cast<NativeFunction>(&sizedArguments));
    // The high bits above a byte are dropped: 300 - 256 = 44, which is the first value in
    // sizedSeen.
    NativeValue values[7] = {NativeValue::ofInteger(NativeKind::Byte, 300),       // keeps its low byte: 44
                             NativeValue::ofInteger(NativeKind::ShortInt, -5),
                             NativeValue::ofInteger(NativeKind::Word, 65535),
                             NativeValue::ofInteger(NativeKind::SmallInt, -32768),
                             NativeValue::ofInteger(NativeKind::Cardinal, 4000000000LL),
                             NativeValue::ofInteger(NativeKind::Char, 0x042F),
                             NativeValue::ofInteger(NativeKind::Boolean, 1)};
    NativeValue result;
    ASSERT_TRUE(callNative(routine, {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[6]},
                           &result));
    EXPECT_EQ(sizedSeen, "44 -5 65535 -32768 4000000000 1071 1");
    EXPECT_EQ(result.kind, NativeKind::Byte);
    // 44 + 1 = 45 returns through a Byte result.
    EXPECT_EQ(result.integer, 45);
}

// Each var parameter arrives as a pointer to the caller's value; writing through it must change
// the NativeValue once callNative returns.
void replaceText(char **text, int32_t *counter, uint8_t *flag)
{
    // Static, so the pointer stored in *text stays valid after return while callNative copies it
    // back into the string value.
    static const char replacement[] = "заменено";
    *counter += std::strlen(*text);
    *text = const_cast<char *>(replacement);
    *flag = 1;
}

TEST(NativeCall, VarArgumentsReachTheCallersValues)
{
    const NativeRoutine routine = routineOf(u"procedure Replace(var S: string; var N: Longint; var F: Boolean)"_qs,
                                            reinterpret_cast<NativeFunction>(&replaceText));
    NativeValue text = NativeValue::ofText(u"abcd"_qs);
    NativeValue counter = NativeValue::ofInteger(NativeKind::LongInt, 10);
    NativeValue flag = NativeValue::ofInteger(NativeKind::Boolean, 0);
    ASSERT_TRUE(callNative(routine, {&text, &counter, &flag}, nullptr));
    EXPECT_EQ(text.text, u"заменено"_qs);
    // 10 + strlen("abcd") = 14.
    EXPECT_EQ(counter.integer, 14);
    EXPECT_EQ(flag.integer, 1);
}

void greetInto(const char *name, char **result)
{
    // Static so that *result still points at live characters when callNative reads the string
    // result after the call.
    static std::string buffer;
    buffer = std::string("Hello, ") + (name ? name : "nobody");
    *result = buffer.data();
}

const char *constantText(int32_t which)
{
    // Which 0 returns a null pointer, which callNative turns into an empty text.
    return which == 0 ? nullptr : "константа";
}

// Returns its argument unchanged, so the result shows the pointer-sized value the PChar parameter
// received.
intptr_t pcharArgument(intptr_t value)
{
    return value;
}

TEST(NativeCall, TextResultsAndPCharArguments)
{
    const NativeRoutine greet = routineOf(u"function Greet(Name: string): string;"_qs,
                                          reinterpret_cast<NativeFunction>(&greetInto));
    NativeValue name = NativeValue::ofText(u"Мир"_qs);
    NativeValue result;
    ASSERT_TRUE(callNative(greet, {&name}, &result));
    EXPECT_EQ(result.kind, NativeKind::String);
    EXPECT_EQ(result.text, u"Hello, Мир"_qs);

    const NativeRoutine constant = routineOf(u"function Constant(Which: Longint): PChar;"_qs,
                                             reinterpret_cast<NativeFunction>(&constantText));
    NativeValue which = NativeValue::ofInteger(NativeKind::LongInt, 1);
    ASSERT_TRUE(callNative(constant, {&which}, &result));
    EXPECT_EQ(result.kind, NativeKind::String);
    EXPECT_EQ(result.text, u"константа"_qs);
    which.integer = 0;
    ASSERT_TRUE(callNative(constant, {&which}, &result));
    EXPECT_TRUE(result.text.isEmpty());

    // A PCHAR parameter takes the argument's own kind: an integer passes its
    // value, a text the address of its characters.
    const NativeRoutine echo = routineOf(u"function Echo(P: PChar): Longint;"_qs,
                                         reinterpret_cast<NativeFunction>(&pcharArgument));
    NativeValue number = NativeValue::ofInteger(NativeKind::LongInt, 1234);
    ASSERT_TRUE(callNative(echo, {&number}, &result));
    EXPECT_EQ(result.integer, 1234);
    NativeValue empty = NativeValue::ofText({});
    ASSERT_TRUE(callNative(echo, {&empty}, &result));
    EXPECT_EQ(result.integer, 0);  // an empty text is a null pointer
}

// Used where callNative has to refuse before calling, so reaching it fails the test.
int32_t notCalled(int32_t)
{
    ADD_FAILURE() << "the routine must not be called";
    return 0;
}

TEST(NativeCall, CallsThatCannotBeLaidOutFailBeforeCalling)
{
    const NativeRoutine echo = routineOf(u"function Echo(P: PChar): Longint;"_qs,
                                         reinterpret_cast<NativeFunction>(&notCalled));
    // A PChar parameter accepts an integer or a text, but not this kind, so the call is refused.
    NativeValue real{NativeKind(11), 0, {}, nullptr};  // a DOUBLE value
    NativeValue result;
    EXPECT_FALSE(callNative(echo, {&real}, &result));
    // A missing argument and a null argument pointer are refused as well.
    EXPECT_FALSE(callNative(echo, {}, &result));
    EXPECT_FALSE(callNative(echo, {nullptr}, &result));

    const NativeRoutine object = routineOf(u"function Obj(X: Longint): TObject;"_qs,
                                           reinterpret_cast<NativeFunction>(&notCalled));
    NativeValue x = NativeValue::ofInteger(NativeKind::LongInt, 1);
    // A TObject result cannot come back, so the call fails even though the argument is fine.
    EXPECT_FALSE(callNative(object, {&x}, &result));

    // The signature parses, but a null function pointer makes callNative refuse.
    const NativeRoutine missing{routineOf(u"function F(X: Longint): Longint;"_qs, nullptr)};
    EXPECT_FALSE(callNative(missing, {&x}, &result));
}

TEST(NativeRoutinesTable, OnlyRegisteredRoutinesByName)
{
    // The table resolves types through dialogsTypes, so the MessageBox declaration can be
    // registered.
    NativeRoutines table(dialogsTypes);
    EXPECT_TRUE(table.registerRoutine(kMessageBoxDeclaration, reinterpret_cast<NativeFunction>(&testMessageBox)));
    // A second routine with the same name is refused even though its signature differs, and the
    // first entry stays, as the lookup below shows.
    EXPECT_FALSE(table.registerRoutine(u"function MessageBox(X: Longint): Longint;"_qs,
                                       reinterpret_cast<NativeFunction>(&notCalled)));
    EXPECT_FALSE(table.registerRoutine(u"function Bad(X: Double): Longint;"_qs,
                                       reinterpret_cast<NativeFunction>(&notCalled)));
    // Both failed registrations leave no entry, so BAD and NULL are not found later.
    EXPECT_FALSE(table.registerRoutine(u"function Null(X: Longint): Longint;"_qs, nullptr));

    // Lookup ignores case: "messagebox" finds the entry registered as MessageBox.
    const NativeRoutine *found = table.find(u"messagebox"_qs);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->function, reinterpret_cast<NativeFunction>(&testMessageBox));
    EXPECT_EQ(found->signature.params.size(), 7);
    EXPECT_EQ(table.find(u"BAD"_qs), nullptr);
    EXPECT_EQ(table.find(u"NULL"_qs), nullptr);
}

}  // namespace
