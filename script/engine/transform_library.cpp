// The arguments have been converted to the declared parameter types by the
// call, so an integer argument already holds its type's bits: reading it
// back with GetVarInteger and narrowing gives exactly those bits.
#include "script/engine/transform_library.h"

#include "script/engine/dispatch_helpers.h"
#include "script/engine/rtl_transform.h"

namespace tamsel::engine {

namespace {

// Each id is stored as the user data of its declaration and switched on by TransformDispatcher. An
// id outside this list reaches the default case and answers erUnknownIdentifier.
enum TransformRoutine {
    trExtendedToString = 1, trDoubleToString, trSingleToString, trIntegerToString, trSmallIntToString,
    trByteToString, trShortIntToString, trWordToString, trToExtended, trToDouble, trToSingle, trToInteger,
    trToSmallInt, trToByte, trToShortInt, trToWord
};

// A failed parse answers the outcome's error code and leaves result untouched. Floating types are
// stored as reals; integral types are stored as a LONGINT through qint32.
template <typename T> quint16 storeNumber(TScriptEngine* engine, TScriptVariant* result, const rtl::Outcome<T>& o) {
    if (!o.ok()) return OutcomeCode(engine, o);
    if constexpr (std::is_floating_point_v<T>) SetVarReal(result, o.value);
    else SetVarInteger(result, qint32(o.value));
    return 0;
}

} // namespace

void RegisterTransformLibrary(TScriptEngine* engine) {
    // Pairs each declaration text with its routine id. The id travels as the procedure's user
    // pointer through an intptr_t cast.
    static const struct { const char* decl; int id; } decls[] = {
        {"function TransformExtendedToString(E: Extended): string;", trExtendedToString},
        {"function TransformDoubleToString(E: Double): string;", trDoubleToString},
        {"function TransformSingleToString(E: Single): string;", trSingleToString},
        {"function TransformIntegertoString(E: Longint): string;", trIntegerToString},
        {"function TransformSmallInttoString(E: SmallInt): string;", trSmallIntToString},
        {"function TransformBytetoString(E: Byte): string;", trByteToString},
        {"function TransformShortIntToString(E: ShortInt): string;", trShortIntToString},
        {"function TransformWordtoString(E: Word): string;", trWordToString},
        {"function TransformStringToExtended(E: String): Extended;", trToExtended},
        {"function TransformStringToDouble(E: String): Double;", trToDouble},
        {"function TransformStringToSingle(E: String): Single;", trToSingle},
        {"function TransformStringToInteger(E: String): Longint;", trToInteger},
        {"function TransformStringToSmallInt(E: String): SmallInt;", trToSmallInt},
        {"function TransformStringToByte(E: String): Byte;", trToByte},
        {"function TransformStringToShortInt(E: String): ShortInt;", trToShortInt},
        {"function TransformStringToWord(E: String): word;", trToWord},
    };
    for (const auto& d : decls)
        engine->RegisterNativeFunction(TransformDispatcher, QLatin1String(d.decl), reinterpret_cast<void*>(intptr_t(d.id)));
}

quint16 TransformDispatcher(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    // The argument is read both as an integer and as a text before the switch. Each case then uses
    // the form it needs.
    TScriptVariant* a = ArgValue(params, 0);
    const qint32 i = GetVarInteger(a);
    const QString text = GetVarString(a);
    switch (intptr_t(proc->user)) {
    case trExtendedToString: SetVarString(result, rtl::transformExtendedToString(double(GetVarReal(a)))); return 0;
    case trDoubleToString: SetVarString(result, rtl::transformDoubleToString(double(GetVarReal(a)))); return 0;
    // Narrowing to float makes the text carry the Single's bytes rather than a wider form.
    case trSingleToString: SetVarString(result, rtl::transformSingleToString(float(GetVarReal(a)))); return 0;
    case trIntegerToString: SetVarString(result, rtl::transformIntegerToString(i)); return 0;
    // The narrowing keeps the low bits the call already gave the argument. For example, SmallInt
    // -1 is held as qint32 -1 and becomes qint16 -1 (bits 0xFFFF); Byte 200 stays 200.
    case trSmallIntToString: SetVarString(result, rtl::transformSmallIntToString(qint16(i))); return 0;
    case trByteToString: SetVarString(result, rtl::transformByteToString(quint8(i))); return 0;
    case trShortIntToString: SetVarString(result, rtl::transformShortIntToString(qint8(i))); return 0;
    case trWordToString: SetVarString(result, rtl::transformWordToString(quint16(i))); return 0;
    // Each text-to-number routine answers an outcome, and storeNumber turns a failure into the
    // call's error code.
    case trToExtended: return storeNumber(engine, result, rtl::transformStringToExtended(text));
    case trToDouble: return storeNumber(engine, result, rtl::transformStringToDouble(text));
    case trToSingle: return storeNumber(engine, result, rtl::transformStringToSingle(text));
    case trToInteger: return storeNumber(engine, result, rtl::transformStringToInteger(text));
    case trToSmallInt: return storeNumber(engine, result, rtl::transformStringToSmallInt(text));
    case trToByte: return storeNumber(engine, result, rtl::transformStringToByte(text));
    case trToShortInt: return storeNumber(engine, result, rtl::transformStringToShortInt(text));
    case trToWord: return storeNumber(engine, result, rtl::transformStringToWord(text));
    default: return erUnknownIdentifier;
    }
}

} // namespace tamsel::engine
