// Conversions between script values and Variants, for hosts.
//
// A Variant array becomes a script array whose element type is the type the
// value had before (so a VARIANT target gives an array of VARIANT; an array
// target keeps its own array type), each element a fresh untyped slot
// retyped to its own Variant's type. The other
// way, a script array becomes a Variant array with bounds 0 and count - 1;
// arrays of arrays and of untyped elements have no Variant form.
//
// CARDINAL becomes an unsigned 32-bit Variant, so values from 2^31 on stay
// positive; the unsigned and 64-bit integer Variants come back as CARDINAL,
// WORD, SHORTINT and COMP, so every integer a script hands out returns as
// the same number.
#include "script/engine/engine.h"
#include "script/engine/variant.h"

namespace tamsel::engine {

bool TScriptEngine::VariantToScriptValue(const TVariant& variant, TScriptVariant* value) {
    TScriptVariant* v = FollowVarRef(value);
    if (!v || !varRefType_) return false; // no base types before the first compile
    auto retype = [&](quint16 kind) { ChangeVariantType(v, baseTypes_[kind]); };
    switch (variant.type()) {
    case TVariant::Empty:
    case TVariant::Null: retype(btNil); return true;
    case TVariant::ShortInt: retype(btShortInt); break;
    case TVariant::Byte: retype(btByte); break;
    case TVariant::SmallInt: retype(btSmallInt); break;
    case TVariant::Word: retype(btWord); break;
    case TVariant::Integer: retype(btLongInt); break;
    case TVariant::LongWord: retype(btCardinal); break;
    case TVariant::Int64:
        retype(btComp);
        v->c = variant.toInt64();
        return true;
    case TVariant::Single:
        retype(btSingle);
        v->f = float(variant.toDouble());
        return true;
    case TVariant::Double:
    case TVariant::Date:
        retype(btDouble);
        v->d = variant.toDouble();
        return true;
    case TVariant::String:
        retype(btString);
        v->str = variant.toString();
        AccountText(v);
        return true;
    case TVariant::Boolean:
        retype(btBoolean);
        v->b = variant.toBool();
        return true;
    case TVariant::Array: {
        TTypeRec* arrayType = v->kind() == btArray ? v->type : AddType(QString(), btArray, v->type);
        if (!arrayType) return false;
        ChangeVariantType(v, arrayType);
        v->list->reserve(qsizetype(variant.elements().size()));
        for (const TVariant& e : variant.elements()) {
            TScriptVariant* slot = CreateVariant(varRefType_);
            v->list->append(slot);
            if (!VariantToScriptValue(e, slot)) return false;
        }
        return true;
    }
    case TVariant::Currency:
    case TVariant::Unknown: return false;
    }
    StoreInteger(v, quint32(variant.toInt64()));
    return true;
}

bool TScriptEngine::ScriptValueToVariant(TScriptVariant* value, TVariant& variant) {
    variant = TVariant();
    TScriptVariant* v = FollowVarRef(value);
    if (v && v->kind() == btVariant) v = FollowVarRef(v->ref);
    if (!v || v->kind() == btNil) {
        variant = TVariant::null();
        return true;
    }
    switch (v->kind()) {
    case btByte: variant = TVariant::ofInteger(TVariant::Byte, GetVarInteger(v)); return true;
    case btShortInt: variant = TVariant::ofInteger(TVariant::ShortInt, GetVarInteger(v)); return true;
    case btWord: variant = TVariant::ofInteger(TVariant::Word, GetVarInteger(v)); return true;
    case btSmallInt: variant = TVariant::ofInteger(TVariant::SmallInt, GetVarInteger(v)); return true;
    case btCardinal: variant = TVariant::ofInteger(TVariant::LongWord, v->u); return true;
    case btLongInt: variant = TVariant::ofInt(GetVarInteger(v)); return true;
    case btChar:
    case btString: variant = TVariant(GetVarString(v)); return true;
    case btReal:
    case btSingle:
    case btDouble:
    case btExtended:
    case btComp: variant = TVariant::ofReal(TVariant::Double, double(GetVarReal(v))); return true;
    case btBoolean: variant = TVariant(v->b); return true;
    case btArray: {
        TTypeRec* element = ResolveAlias(v->type->ext);
        if (!element || element->kind == btArray || element->kind == btVarRef) return false;
        // Variants in the array may hold arrays again, as deep as a script nested them.
        if (StackExhausted()) return false;
        std::vector<TVariant> elements(size_t(v->list->size()));
        for (qsizetype i = 0; i < v->list->size(); ++i)
            if (!ScriptValueToVariant(v->list->at(i), elements[size_t(i)])) {
                variant = TVariant::null();
                return false;
            }
        variant = TVariant::ofArray(std::move(elements));
        return true;
    }
    default: return false;
    }
}

} // namespace tamsel::engine
