// SQLDATASET: fields and parameters of SQL objects.
#include "script/host/lib_sqldataset.h"

#include "data/registry.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "script/host/lib_sqldataset_values.h"

#include <limits>

namespace tamsel::host {

using namespace tamsel::engine;
using sqllib::TCall;

namespace {

// The fields-and-parameters table. The plain getters and setters are the *As forms with the
// selector fixed to vAsVariant, vAsInteger or vAsBCD, while the *As entries take the selector from
// the script's AsType argument. Parameter setters pass the value through ScriptParamValue first,
// whereas field setters pass the script value as it is. The local using-directive lets data::
// names and selectors be written bare.
const sqllib::TFunctionTable& fieldFunctions() {
    using namespace tamsel::data;
    // Built once, on the first call. NULL takes no argument and returns NullVariant().
    // SETPARAMASINT and SETPARAMASBCD both wrap their integer argument in a QVariant and differ
    // only in the selector they pass.
    static const sqllib::TFunctionTable table{
        {QStringLiteral("NULL"), [](const TCall& c) { c.ReturnVar(NullVariant()); }},
        {QStringLiteral("PARISNULL"), [](const TCall& c) { c.ReturnBool(ParIsNull(c.Int(0), c.Str(1))); }},
        {QStringLiteral("FIELDISNULL"), [](const TCall& c) { c.ReturnBool(FieldIsNull(c.Int(0), c.Str(1))); }},
        {QStringLiteral("SETFIELDTONULL"), [](const TCall& c) { SetFieldToNull(c.Int(0), c.Str(1)); }},
        {QStringLiteral("SETPARAMTONULL"), [](const TCall& c) { SetParamToNull(c.Int(0), c.Str(1)); }},
        {QStringLiteral("GETPARAM"), [](const TCall& c) { c.ReturnVar(GetParamAs(c.Int(0), c.Str(1), vAsVariant)); }},
        {QStringLiteral("SETPARAM"),
         [](const TCall& c) { SetParamAs(c.Int(0), c.Str(1), ScriptParamValue(c.Var(2)), vAsVariant); }},
        {QStringLiteral("SETPARAMASINT"),
         [](const TCall& c) { SetParamAs(c.Int(0), c.Str(1), QVariant(c.Int(2)), vAsInteger); }},
        {QStringLiteral("SETPARAMASBCD"), [](const TCall& c) { SetParamAs(c.Int(0), c.Str(1), QVariant(c.Int(2)), vAsBCD); }},
        {QStringLiteral("GETPARAMBYNUMBER"),
         [](const TCall& c) { c.ReturnVar(GetParamByNumberAs(c.Int(0), c.Int(1), vAsVariant)); }},
        {QStringLiteral("SETPARAMBYNUMBER"),
         [](const TCall& c) { SetParamByNumberAs(c.Int(0), c.Int(1), ScriptParamValue(c.Var(2)), vAsVariant); }},
        {QStringLiteral("PARAMSCOUNT"), [](const TCall& c) { c.ReturnInt(SQLParamsCount(c.Int(0))); }},
        {QStringLiteral("GETFIELD"), [](const TCall& c) { c.ReturnVar(GetFieldAs(c.Int(0), c.Str(1), vAsVariant)); }},
        {QStringLiteral("GETFIELDASSTRING"),
         [](const TCall& c) { c.ReturnStr(VToStr(GetFieldAs(c.Int(0), c.Str(1), vAsString))); }},
        {QStringLiteral("GETFIELDASINT"),
         [](const TCall& c) {
             // Reads the field with the integer selector as a 64-bit value, then checks it against
             // the qint32 range that ReturnInt receives.
             const qlonglong n = GetFieldAs(c.Int(0), c.Str(1), vAsInteger).toLongLong();
             // For example, 3000000000 exceeds 2147483647 and raises EDataError, whose message
             // names the field and the value and points the script to GetField or
             // GetFieldAsString. A value of -2147483648 still passes.
             if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                 throw EDataError(QStringLiteral("Значение поля \"%1\" (%2) не помещается в целое число "
                                                 "(Integer); его точное значение даёт GetField или GetFieldAsString.")
                                      .arg(c.Str(1))
                                      .arg(n));
             // This narrowing keeps the exact value, because the range was checked above.
             c.ReturnInt(qint32(n));
         }},
        {QStringLiteral("GETFIELDASFLOAT"),
         [](const TCall& c) { c.ReturnReal(GetFieldAs(c.Int(0), c.Str(1), vAsFloat).toDouble()); }},
        {QStringLiteral("GETFIELDASCURRENCY"),
         [](const TCall& c) { c.ReturnReal(GetFieldAs(c.Int(0), c.Str(1), vAsCurrency).toDouble()); }},
        {QStringLiteral("SETFIELD"), [](const TCall& c) { SetFieldAs(c.Int(0), c.Str(1), c.Var(2), vAsVariant); }},
        {QStringLiteral("GETFIELDBYNUMBER"),
         [](const TCall& c) { c.ReturnVar(GetFieldByNumberAs(c.Int(0), c.Int(1), vAsVariant)); }},
        {QStringLiteral("SETFIELDBYNUMBER"),
         [](const TCall& c) { SetFieldByNumberAs(c.Int(0), c.Int(1), c.Var(2), vAsVariant); }},
        {QStringLiteral("FIELDCOUNT"), [](const TCall& c) { c.ReturnInt(SQLFieldCount(c.Int(0))); }},
        {QStringLiteral("FINDFIELD"), [](const TCall& c) { c.ReturnBool(SQLFindField(c.Int(0), c.Str(1))); }},
        {QStringLiteral("ADDFIELD"), [](const TCall& c) { AddField(c.Int(0), c.Str(1), c.Int(2), c.Int(3)); }},
        {QStringLiteral("ADDCALCFIELD"), [](const TCall& c) { AddCalcField(c.Int(0), c.Str(1), c.Int(2), c.Int(3)); }},
        {QStringLiteral("SQLSETONCALCFIELDS"), [](const TCall& c) { SQLSetOnCalcFields(c.Int(0), c.Str(1)); }},
        {QStringLiteral("GETFIELDTYPE"), [](const TCall& c) { c.ReturnInt(GetFieldType(c.Int(0), c.Str(1))); }},
        {QStringLiteral("SETFIELDTYPE"), [](const TCall& c) { SetFieldType(c.Int(0), c.Str(1), c.Int(2)); }},
        {QStringLiteral("CREATEFIELDS"), [](const TCall& c) { CreateFields(c.Int(0)); }},
        {QStringLiteral("SETFIELDAS"), [](const TCall& c) { SetFieldAs(c.Int(0), c.Str(1), c.Var(2), c.Int(3)); }},
        {QStringLiteral("SETPARAMAS"),
         [](const TCall& c) { SetParamAs(c.Int(0), c.Str(1), ScriptParamValue(c.Var(2)), c.Int(3)); }},
        {QStringLiteral("GETFIELDAS"), [](const TCall& c) { c.ReturnVar(GetFieldAs(c.Int(0), c.Str(1), c.Int(2))); }},
        {QStringLiteral("GETPARAMAS"), [](const TCall& c) { c.ReturnVar(GetParamAs(c.Int(0), c.Str(1), c.Int(2))); }},
        {QStringLiteral("GETPARAMBYNUMBERAS"),
         [](const TCall& c) { c.ReturnVar(GetParamByNumberAs(c.Int(0), c.Int(1), c.Int(2))); }},
        {QStringLiteral("SETPARAMBYNUMBERAS"),
         [](const TCall& c) { SetParamByNumberAs(c.Int(0), c.Int(1), ScriptParamValue(c.Var(2)), c.Int(3)); }},
        {QStringLiteral("GETFIELDBYNUMBERAS"),
         [](const TCall& c) { c.ReturnVar(GetFieldByNumberAs(c.Int(0), c.Int(1), c.Int(2))); }},
        {QStringLiteral("SETFIELDBYNUMBERAS"),
         [](const TCall& c) { SetFieldByNumberAs(c.Int(0), c.Int(1), c.Var(2), c.Int(3)); }},
    };
    // Keys are the declared names in upper case, and one entry exists for each declaration of the
    // fields group.
    return table;
}

} // namespace

// A single dispatcher serves the whole group. sqllib::Dispatch finds the lambda in the fields
// table and hands it the call's arguments and result slot.
quint16 DispatchSQLDataSetFields(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                                 TScriptVariant* result) {
    return sqllib::Dispatch(fieldFunctions(), engine, proc, params, result);
}

} // namespace tamsel::host
