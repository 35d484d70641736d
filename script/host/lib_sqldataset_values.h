// What the SQLCONNECTION, STREAMWORK and SQLDATASET dispatchers share: the
// function tables they dispatch through, the exception guard that turns any
// failure into the script's run-time error, argument readers and the
// conversions between script values and Variants.
#pragma once

#include "script/engine/values.h"

#include <QHash>
#include <QStringList>
#include <QString>
#include <QVariant>

namespace tamsel::engine {
class TScriptEngine;
}

namespace tamsel::host::sqllib {

// One call of a library function: the arguments in declaration order and
// the result value created from the declared result type (nil for
// procedures).
class TCall {
public:
    TCall(engine::TScriptEngine* engine, engine::TVarList* params, engine::TScriptVariant* result)
        : engine_(engine), params_(params), result_(result) {}

    engine::TScriptEngine* engine() const { return engine_; }
    qint32 Int(int index) const;
    QString Str(int index) const;
    bool Bool(int index) const;
    // A Variant argument; raises when the value has no Variant form.
    QVariant Var(int index) const;
    // The raw argument (references followed).
    engine::TScriptVariant* Arg(int index) const;

    void ReturnInt(qint32 value) const;
    void ReturnBool(bool value) const;
    void ReturnStr(const QString& value) const;
    void ReturnReal(double value) const;
    // Raises when the Variant cannot be carried by a script value.
    void ReturnVar(const QVariant& value) const;

private:
    engine::TScriptEngine* engine_;
    engine::TVarList* params_;
    engine::TScriptVariant* result_;
};

using THandler = void (*)(const TCall& call);
// Upper-case function name -> what the function does.
using TFunctionTable = QHash<QString, THandler>;

// Runs the function the procedure record names (a name not in the table
// does nothing) inside the host libraries' exception guard: an exception
// sets the script's error 32777 with its message, keeps the message as
// LastErrorText and answers 32777; otherwise 0.
quint16 Dispatch(const TFunctionTable& table, engine::TScriptEngine* engine, engine::TProcedure* proc,
                 engine::TVarList* params, engine::TScriptVariant* result);

// Declares each text of declarations into the engine, bound to dispatcher.
void DeclareFunctions(engine::TScriptEngine* engine, engine::NativeDispatcher dispatcher,
                      const QStringList& declarations);

// Script value -> Variant: integers, reals, texts, Booleans, Null (nil or an
// empty VARIANT box), the content of a VARIANT box, and one-dimensional
// arrays of those as Variant lists. False for values a Variant cannot carry,
// among them arrays nested more than 256 deep through VARIANT boxes.
bool ScriptValueToVariant(engine::TScriptVariant* value, QVariant& out);
// Variant -> script value. A VARIANT box receives a fresh value of the
// Variant's type (nothing for Null); a value of a fixed type receives the
// Variant converted to that type. False when the Variant has no script form.
bool VariantToScriptValue(engine::TScriptEngine* engine, const QVariant& value, engine::TScriptVariant* target);

} // namespace tamsel::host::sqllib
