#include "script/host/lib_sqldataset_values.h"

#include "data/registry.h"
#include "platform/dataset/datetimevalues.h"
#include "script/engine/engine.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/libsupport.h"

#include <cmath>
#include <limits>

namespace tamsel::host::sqllib {

using namespace tamsel::engine;

namespace {

// The script value a Variant becomes, created fresh; nullptr for Null;
// sets ok false when the Variant has no script form.
TScriptVariant* valueOf(TScriptEngine* engine, const QVariant& v, bool& ok) {
    ok = true;
    if (!v.isValid() || v.isNull())
        return nullptr;
    auto make = [engine](quint16 kind) { return CreateVariant(engine->BaseType(kind)); };
    TScriptVariant* r = nullptr;
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Int:
        r = make(btLongInt);
        SetVarInteger(r, v.toInt());
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Databases hand integers over as 64-bit numbers: those that fit stay
        // integers, the others keep every digit as a 64-bit COMP.
        const qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
            r = make(btLongInt);
            SetVarInteger(r, qint32(n));
        } else {
            r = make(btComp);
            r->c = n;
        }
        break;
    }
    case QMetaType::Float:
        r = make(btSingle);
        r->f = v.toFloat();
        break;
    case QMetaType::Double:
        r = make(btDouble);
        r->d = v.toDouble();
        break;
    case QMetaType::QDate:
        r = make(btDouble);
        r->d = rtl::toDateTime(v.toDate());
        break;
    case QMetaType::QTime:
        r = make(btDouble);
        r->d = rtl::toDateTime(QDate(1899, 12, 30), v.toTime());
        break;
    case QMetaType::QDateTime:
        // The clock's reading (a QDateTime in UTC is one as it is), marked
        // when it is the earlier of two instants of that reading.
        r = make(btDouble);
        r->d = dataset::ScriptDays(v.toDateTime());
        break;
    case QMetaType::QString:
        r = make(btString);
        r->str = v.toString();
        break;
    case QMetaType::QChar:
        r = make(btString);
        r->str = QString(v.toChar());
        break;
    case QMetaType::QByteArray:
        // Binary data: byte b is character b.
        r = make(btString);
        r->str = QString::fromLatin1(v.toByteArray());
        break;
    case QMetaType::Bool:
        r = make(btBoolean);
        r->b = v.toBool();
        break;
    default:
        ok = false;
        break;
    }
    return r;
}

} // namespace

quint16 Dispatch(const TFunctionTable& table, TScriptEngine* engine, TProcedure* proc, TVarList* params,
                 TScriptVariant* result) {
    if (!proc)
        return 0;
    const auto it = table.constFind(proc->name);
    if (it == table.constEnd())
        return 0;
    const THandler handler = it.value();
    return GuardedCall(engine, true, [&] {
        handler(TCall(engine, params, result));
        return quint16(0);
    });
}

void DeclareFunctions(TScriptEngine* engine, NativeDispatcher dispatcher, const QStringList& declarations) {
    for (const QString& d : declarations)
        engine->RegisterNativeFunction(dispatcher, d, nullptr);
}

namespace {

// Arrays of Variants holding arrays nest as deep as a script made them; a
// value nested deeper than any database or host value can be has no Variant
// form (and converting it would only use up the stack).
constexpr int kMaxVariantNesting = 256;

bool ScriptValueToVariantAt(TScriptVariant* value, QVariant& out, int depth) {
    TScriptVariant* v = FollowVarRef(value);
    out = QVariant();
    if (!v || !v->type)
        return true;
    const quint16 k = v->kind();
    if (k == btVariant)
        return v->ref ? ScriptValueToVariantAt(v->ref, out, depth) : true;
    if (k == btCardinal) {
        out = QVariant(qint32(v->u)); // the bits as a signed 32-bit integer
        return true;
    }
    if (IsIntegerKind(k)) {
        out = QVariant(GetVarInteger(v));
        return true;
    }
    if (k == btComp) {
        out = QVariant(qlonglong(v->c)); // every digit of a 64-bit integer
        return true;
    }
    if (k == btExtended) {
        // A whole number a double would round (a COMP's sum, say) goes as
        // the 64-bit integer it is.
        const long double r = GetVarReal(v);
        if (r == std::trunc(r) && std::fabs(r) < 9223372036854775808.0L && (long double)(double(r)) != r) {
            out = QVariant(qlonglong(r));
            return true;
        }
    }
    if (IsRealKind(k)) {
        out = QVariant(double(GetVarReal(v)));
        return true;
    }
    switch (k) {
    case btChar:
    case btString:
        out = QVariant(GetVarString(v));
        return true;
    case btBoolean:
        out = QVariant(v->b);
        return true;
    case btNil:
        return true;
    case btArray: {
        TTypeRec* elem = ResolveAlias(v->type->ext);
        if ((elem && elem->kind == btArray) || depth >= kMaxVariantNesting)
            return false;
        QVariantList list;
        if (v->list)
            for (TScriptVariant* e : *v->list) {
                QVariant item;
                if (!ScriptValueToVariantAt(e, item, depth + 1))
                    return false;
                list.append(item);
            }
        out = QVariant(list);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool ScriptValueToVariant(TScriptVariant* value, QVariant& out) { return ScriptValueToVariantAt(value, out, 0); }

bool VariantToScriptValue(TScriptEngine* engine, const QVariant& value, TScriptVariant* target) {
    target = FollowVarRef(target);
    if (!engine || !target)
        return false;
    bool ok = true;
    TScriptVariant* fresh = valueOf(engine, value, ok);
    if (!ok)
        return false;
    if (target->kind() == btVariant) {
        DestroyVariant(target->ref);
        target->ref = fresh;
        return true;
    }
    // A value of a fixed type takes the Variant's type and content.
    const quint8 flags = target->flags;
    if (!fresh) {
        ChangeVariantType(target, engine->BaseType(btNil));
    } else {
        ChangeVariantType(target, fresh->type);
        switch (fresh->kind()) {
        case btLongInt: StoreInteger(target, fresh->u); break;
        case btComp: target->c = fresh->c; break;
        case btSingle: target->f = fresh->f; break;
        case btDouble: target->d = fresh->d; break;
        case btBoolean: target->b = fresh->b; break;
        default: target->str = fresh->str; break;
        }
        DestroyVariant(fresh);
    }
    target->flags = flags;
    return true;
}

// ---- TCall

TScriptVariant* TCall::Arg(int index) const { return FollowVarRef(GetVarListValue(params_, index)); }
qint32 TCall::Int(int index) const { return GetVarInteger(Arg(index)); }
QString TCall::Str(int index) const { return GetVarString(Arg(index)); }
bool TCall::Bool(int index) const { return GetVarBoolean(Arg(index)); }

QVariant TCall::Var(int index) const {
    QVariant v;
    if (!ScriptValueToVariant(Arg(index), v))
        throw data::EDataError(QStringLiteral("Argument %1 cannot be passed as a Variant").arg(index + 1));
    return v;
}

void TCall::ReturnInt(qint32 value) const { SetVarInteger(result_, value); }
void TCall::ReturnBool(bool value) const { SetVarBoolean(result_, value); }
void TCall::ReturnStr(const QString& value) const { SetVarString(result_, value); }
void TCall::ReturnReal(double value) const { SetVarReal(result_, value); }

void TCall::ReturnVar(const QVariant& value) const {
    if (result_ && !VariantToScriptValue(engine_, value, result_))
        throw data::EDataError(QStringLiteral("A value of type %1 cannot be returned to a script")
                                   .arg(QString::fromLatin1(value.typeName())));
}

} // namespace tamsel::host::sqllib
