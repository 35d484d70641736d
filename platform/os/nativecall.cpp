/*
 * Calls native functions through libffi with script values and keeps a registry of such routines.
 * callNative checks the routine and the argument count, then fills one ArgSlot per argument in the
 * layout of its kind: the declared kind, or the argument's own kind for a pseudo-type. It passes
 * the slot's value directly, or a pointer to it for a VAR parameter, and adds a hidden pointer
 * argument when the result is a STRING. After the call it copies the VAR slots back and converts
 * the return register into a NativeValue. NativeRoutines stores routines under their parsed names
 * and looks them up by the upper-cased name.
 */
#include "platform/os/nativecall.h"

#include <ffi.h>

#include <QByteArray>

#include <vector>

namespace tamsel::os {

namespace {

// One machine argument: its value in its real size, the pointer passed for a
// VAR parameter, and the UTF-8 copy behind a text.
struct ArgSlot {
    // The union keeps the value at exactly its kind's size, so the pointer handed to libffi covers
    // only the bytes the native side reads or writes.
    union {
        quint8 u8;
        qint8 s8;
        quint16 u16;
        qint16 s16;
        quint32 u32;
        qint32 s32;
        char *text;
        void *object;
    } value{};
    void *address = nullptr;  // &value, passed for VAR parameters
    // Owns the bytes that value.text points into, so it must live until the call returns.
    QByteArray utf8;
    NativeKind kind = NativeKind::None;
};

// The kind that decides the layout: the declared one, or the argument's own
// for a pseudo-type.
NativeKind layoutKind(const NativeParam &param, const NativeValue &arg)
{
    return isPseudoKind(param.kind) ? arg.kind : param.kind;
}

// Kinds without a case here give null. fill rejects exactly the same kinds, so a null never
// reaches the argument type list.
ffi_type *ffiTypeOf(NativeKind kind)
{
    switch (kind) {
    case NativeKind::Byte: return &ffi_type_uint8;
    case NativeKind::ShortInt: return &ffi_type_sint8;
    case NativeKind::Word: return &ffi_type_uint16;
    case NativeKind::SmallInt: return &ffi_type_sint16;
    case NativeKind::Cardinal: return &ffi_type_uint32;
    case NativeKind::LongInt: return &ffi_type_sint32;
    case NativeKind::Char: return &ffi_type_uint16;
    case NativeKind::Boolean: return &ffi_type_uint8;
    case NativeKind::String:
    case NativeKind::Object: return &ffi_type_pointer;
    default: return nullptr;
    }
}

// Puts the value into the slot in the kind's layout; false for a kind that
// cannot cross.
bool fill(ArgSlot &slot, NativeKind kind, const NativeValue &arg)
{
    slot.kind = kind;
    switch (kind) {
    case NativeKind::Byte: slot.value.u8 = quint8(arg.integer); break;
    case NativeKind::ShortInt: slot.value.s8 = qint8(arg.integer); break;
    case NativeKind::Word: slot.value.u16 = quint16(arg.integer); break;
    case NativeKind::SmallInt: slot.value.s16 = qint16(arg.integer); break;
    case NativeKind::Cardinal: slot.value.u32 = quint32(arg.integer); break;
    case NativeKind::LongInt: slot.value.s32 = qint32(arg.integer); break;
    case NativeKind::Char: slot.value.u16 = quint16(arg.integer); break;
    case NativeKind::Boolean: slot.value.u8 = arg.integer != 0 ? 1 : 0; break;
    case NativeKind::String:
        slot.utf8 = arg.text.toUtf8();
        // An empty text crosses as a null pointer rather than an empty string: "" gives nullptr,
        // while "ab" gives a pointer to 'a', 'b', 0 inside utf8.
        slot.value.text = arg.text.isEmpty() ? nullptr : slot.utf8.data();
        break;
    case NativeKind::Object: slot.value.object = arg.object; break;
    default: return false;
    }
    // Set for every accepted kind, so a VAR parameter can pass a pointer to this field, which in
    // turn points at the value.
    slot.address = &slot.value;
    return true;
}

// Copies a VAR slot back into the caller's value.
void copyBack(const ArgSlot &slot, NativeValue &arg)
{
    switch (slot.kind) {
    case NativeKind::Byte: arg.integer = slot.value.u8; break;
    case NativeKind::ShortInt: arg.integer = slot.value.s8; break;
    case NativeKind::Word:
    case NativeKind::Char: arg.integer = slot.value.u16; break;
    case NativeKind::SmallInt: arg.integer = slot.value.s16; break;
    case NativeKind::Cardinal: arg.integer = slot.value.u32; break;
    case NativeKind::LongInt: arg.integer = slot.value.s32; break;
    case NativeKind::Boolean: arg.integer = slot.value.u8 != 0 ? 1 : 0; break;
    // The text is read back from whatever pointer the callee left in the slot, so it may no longer
    // point into utf8.
    case NativeKind::String: arg.text = slot.value.text ? QString::fromUtf8(slot.value.text) : QString(); break;
    case NativeKind::Object: arg.object = slot.value.object; break;
    default: break;
    }
}

// The returned register value, at least an ffi_arg wide as libffi requires.
union ReturnSlot {
    // Narrow results are taken from this full register width and then cast down. For example, a
    // SmallInt of -1 read through signedWord and cast to qint16 stays -1.
    ffi_arg word;
    ffi_sarg signedWord;
    void *pointer;
};

ffi_type *returnTypeOf(NativeKind kind)
{
    switch (kind) {
    case NativeKind::None:
    case NativeKind::String: return &ffi_type_void;  // STRING: through the hidden argument
    case NativeKind::PChar: return &ffi_type_pointer;
    // LongBool and WordBool appear only as return kinds; ffiTypeOf has no case for them.
    case NativeKind::LongBool: return &ffi_type_sint32;
    case NativeKind::WordBool: return &ffi_type_sint16;
    default: return ffiTypeOf(kind);
    }
}

void storeResult(NativeKind kind, const ReturnSlot &ret, char *hiddenText, NativeValue &result)
{
    // Reset first, so that every field the chosen kind does not set is left empty.
    result = NativeValue{};
    switch (kind) {
    case NativeKind::Byte: result.integer = quint8(ret.word); break;
    case NativeKind::ShortInt: result.integer = qint8(ret.signedWord); break;
    case NativeKind::Word:
    case NativeKind::Char: result.integer = quint16(ret.word); break;
    case NativeKind::SmallInt: result.integer = qint16(ret.signedWord); break;
    case NativeKind::Cardinal: result.integer = quint32(ret.word); break;
    case NativeKind::LongInt: result.integer = qint32(ret.signedWord); break;
    case NativeKind::Boolean: result.integer = quint8(ret.word) != 0 ? 1 : 0; break;
    case NativeKind::LongBool: result.integer = qint32(ret.signedWord) != 0 ? 1 : 0; break;
    case NativeKind::WordBool: result.integer = qint16(ret.signedWord) != 0 ? 1 : 0; break;
    case NativeKind::PChar:
        result.text = ret.pointer ? QString::fromUtf8(static_cast<const char *>(ret.pointer)) : QString();
        break;
    case NativeKind::String: result.text = hiddenText ? QString::fromUtf8(hiddenText) : QString(); break;
    default: break;
    }
    const bool boolean = kind == NativeKind::Boolean || kind == NativeKind::LongBool || kind == NativeKind::WordBool;
    // All three boolean widths come back as Boolean, and PChar comes back as String. For example,
    // a WordBool return of 0x0100 gives qint16 256, which is nonzero, so integer 1 with kind
    // Boolean.
    result.kind = boolean ? NativeKind::Boolean : kind == NativeKind::PChar ? NativeKind::String : kind;
}

}  // namespace

bool callNative(const NativeRoutine &routine, const QVector<NativeValue *> &args, NativeValue *result)
{
    const NativeSignature &sig = routine.signature;
    // A missing function pointer or a count that differs from the declaration is refused before
    // anything is filled.
    if (!routine.function || args.size() != sig.params.size())
        return false;
    const NativeKind resultKind = sig.isFunction ? sig.resultKind : NativeKind::None;
    if (resultKind == NativeKind::Object || (sig.isFunction && !result))
        return false;  // no script class mirrors a host class

    const qsizetype count = args.size();
    const bool hidden = resultKind == NativeKind::String;
    std::vector<ArgSlot> argSlots(count);  // never resized: the addresses stay valid
    std::vector<ffi_type *> types;
    std::vector<void *> values;
    for (qsizetype i = 0; i < count; ++i) {
        const NativeParam &param = sig.params.at(i);
        if (!args.at(i) || !fill(argSlots[i], layoutKind(param, *args.at(i)), *args.at(i)))
            return false;
        if (param.byRef) {
            types.push_back(&ffi_type_pointer);
            // libffi expects the address of each argument's storage, so a VAR argument passes
            // &address, and the callee receives address, which points at value.
            values.push_back(&argSlots[i].address);
        } else {
            types.push_back(ffiTypeOf(argSlots[i].kind));
            values.push_back(&argSlots[i].value);
        }
    }
    char *hiddenText = nullptr;
    // With a STRING result the callee gets a char** pointing at hiddenText and stores the result
    // text there. values holds &hiddenSlot because libffi again wants the argument's address.
    char **hiddenSlot = &hiddenText;
    if (hidden) {
        types.push_back(&ffi_type_pointer);
        values.push_back(&hiddenSlot);
    }

    ffi_cif cif;
    // The type count includes the hidden argument when there is one.
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(types.size()), returnTypeOf(resultKind), types.data()) != FFI_OK)
        return false;
    ReturnSlot ret{};
    ffi_call(&cif, routine.function, &ret, values.data());

    // Copying back happens only after the call, once the callee has written to the VAR slots.
    for (qsizetype i = 0; i < count; ++i)
        if (sig.params.at(i).byRef)
            copyBack(argSlots[i], *args.at(i));
    if (sig.isFunction)
        storeResult(resultKind, ret, hiddenText, *result);
    return true;
}

bool NativeRoutines::registerRoutine(const QString &declaration, NativeFunction function)
{
    if (!function)
        return false;
    // Declarations are parsed with the Register convention, and a name that is already registered
    // is refused rather than replaced.
    auto sig = parseNativeDeclaration(declaration, CallConvention::Register, resolver_);
    if (!sig || routines_.contains(sig->name))
        return false;
    const QString name = sig->name;
    routines_.insert(name, NativeRoutine{std::move(*sig), function});
    return true;
}

const NativeRoutine *NativeRoutines::find(const QString &name) const
{
    // The registry stores sig->name as parsed, and the lookup compares that key with the
    // upper-cased query.
    const auto it = routines_.constFind(name.toUpper());
    return it == routines_.constEnd() ? nullptr : &*it;
}

}  // namespace tamsel::os
