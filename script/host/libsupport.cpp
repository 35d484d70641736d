/*
 * Implements the shared helpers of the host library dispatchers: turning an exception into a
 * message and a run-time error on the engine, noticing a database statement the user stopped,
 * registering declarations, constants and integer alias types, and placing a newly made script
 * object in a free registry slot. GuardedCall in the header routes what a dispatcher body throws
 * through ExceptionMessage, StopRunAtStoppedStatement and RecordRunError, or through
 * RecordOutOfMemory for a failed allocation. EndedByStoppedStatement later reads the error those
 * calls left on the engine.
 */
#include "script/host/libsupport.h"

#include "data/datamd.h"
#include "data/registry.h"
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/statementwait.h"
#include "script/host/hoststate.h"
#include "script/host/lib_sqldataset_values.h"

#include <QRegularExpression>
#include <new>

namespace tamsel::host {

using namespace tamsel::engine;

// Host data errors and SQL errors give their own message(); any other exception falls back to
// what() read as UTF-8.
QString ExceptionMessage(const std::exception& e) {
    if (auto* d = dynamic_cast<const data::EDataError*>(&e))
        return d->message();
    if (auto* s = dynamic_cast<const sqldb::SqlError*>(&e))
        return s->message();
    // What the library calls its failed allocation means nothing to a user.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return ErrorCodeToText(erOutOfMemory, QString());
    return QString::fromUtf8(e.what());
}

void StopRunAtStoppedStatement(const std::exception& e) {
    auto* s = dynamic_cast<const sqldb::SqlError*>(&e);
    // Acts only on a SqlError marked stopped, and only once: when ScriptRunState is already 0, no
    // second log line is written.
    if (!s || !s->stopped() || ScriptRunState == 0)
        return;
    ScriptRunState = 0;
    WriteLog(QStringLiteral("Выполнение скрипта прервано пользователем"));
}

bool EndedByStoppedStatement(const TScriptEngine& engine) {
    // True only when the last error is 0x8009 and its parameter equals the stopped-statement
    // message exactly; any other 0x8009 error, or that text under another code, gives false.
    return engine.LastErrorCode() == kRunErrorCode && engine.LastErrorParam() == sqldb::StatementStoppedMessage();
}

void RecordRunError(TScriptEngine* engine, const QString& message, bool storeLastError) {
    if (storeLastError)
        LastErrorText = message;
    // With a null engine, only LastErrorText (when asked) receives the message.
    if (engine)
        engine->SetRunErrorText(engine, kRunErrorCode, message);
}

quint16 RecordOutOfMemory(TScriptEngine* engine, bool storeLastError) {
    // Recording allocates nothing: the message is a literal, the module a shared text.
    if (storeLastError) {
        // Building the text can itself throw when memory is gone; LastErrorText is then left empty
        // so that no second bad_alloc escapes.
        try {
            LastErrorText = ErrorCodeToText(erOutOfMemory, QString());
        } catch (...) {
            LastErrorText.clear();
        }
    }
    if (engine)
        engine->SetRunError(engine, erOutOfMemory);
    // Answering the code lets GuardedCall return it directly as the dispatcher's result.
    return erOutOfMemory;
}

QString NativeDeclaration(const char* declaration) {
    // A CONST parameter of a native routine is read like a value parameter;
    // the mark is dropped because calls to routines declared with it fail.
    static const QRegularExpression constMark(QStringLiteral("(?<=[(;,])\\s*const\\s+"),
                                              QRegularExpression::CaseInsensitiveOption);
    return QString::fromUtf8(declaration).replace(constMark, QString());
}

bool RegisterDeclarations(TScriptEngine* engine, NativeDispatcher dispatcher,
                          std::initializer_list<const char*> declarations) {
    bool all = true;
    // A refused declaration does not stop the loop: the remaining ones are still registered, and
    // only the result reports the refusal.
    for (const char* d : declarations)
        if (!engine->RegisterNativeFunction(dispatcher, NativeDeclaration(d), nullptr))
            all = false;
    return all;
}

void DeclareIntConstants(TScriptEngine* engine, std::initializer_list<TIntConstant> constants) {
    for (const TIntConstant& c : constants)
        if (TScriptVariant* v = engine->DeclareVariable(QString::fromLatin1(c.name), QStringLiteral("integer"), true))
            SetVarInteger(v, c.value);
}

void DeclareIntegerTypes(TScriptEngine* engine, std::initializer_list<const char*> names) {
    for (const char* n : names)
        engine->DeclareType(QString::fromLatin1(n), QStringLiteral("integer"));
}

QVariant ScriptValueAsVariant(TScriptVariant* v) {
    QVariant out;
    // A failed conversion gives a null QVariant rather than whatever was partly written to out.
    if (!sqllib::ScriptValueToVariant(v, out))
        return QVariant();
    return out;
}

int CreateNamedObject(data::TRegistry<data::TObjectEntry>& registry, int kind, const QString& name,
                      const std::function<std::unique_ptr<data::TScriptObject>()>& make) {
    QString n = data::RegistryName(name);
    // The free slot is found before the name is checked, so a full registry answers -1 even for a
    // good name, and an empty name can be built from the slot.
    const int slot = data::FindFreeSlot(kind);
    if (slot < 0)
        return -1;
    // For example, an empty name with slot 3 becomes AutoObjectName(3); a given name starting with
    // '_' is refused, so it cannot take the form of a generated name.
    if (n.isEmpty())
        n = data::AutoObjectName(slot);
    else if (n.startsWith(QLatin1Char('_')))
        return -1;
    // A name already in the registry is refused, not replaced.
    if (registry.find(n) >= 0)
        return -1;
    data::TObjectEntry& e = registry[slot];
    try {
        // Name is set only after make succeeds. On any failure the slot is emptied so that no
        // half-made entry stays; bad_alloc is rethrown so the caller can answer out of memory, and
        // any other exception gives -1.
        e.Object = make();
        e.Name = n;
    } catch (const std::bad_alloc&) {
        e.Name.clear();
        e.Object.reset();
        throw;
    } catch (...) {
        e.Name.clear();
        e.Object.reset();
        return -1;
    }
    return slot;
}

} // namespace tamsel::host
