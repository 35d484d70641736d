/*
 * Registers the native script class TScriptStringList and runs its methods. The dispatcher first
 * finds the instance's private DATA resource field. !CREATE puts a new list into slot 0 of that
 * field and registers it as a clean-up resource of the engine. Every other method goes ahead only
 * when the pointer in slot 0 is still registered. !DESTROY removes the registration before it
 * deletes the list.
 */
#include "script/engine/stringlist_class.h"

#include "script/engine/dispatch_helpers.h"

namespace tamsel::engine {

namespace {

// Clean-up callback the engine calls with a list as its resource. The first argument is ignored.
void freeList(void*, void* resource) { delete static_cast<TScriptStringList*>(resource); }

} // namespace

TTypeRec* RegisterStringListClass(TScriptEngine* engine) {
    return engine->RegisterNativeClass(
        QStringLiteral("TScriptStringList"),
        QStringLiteral("class(TObject) private data: ResourcePointer;public constructor Create; destructor Destroy; "
                       "override; procedure Clear;function GetItem(I: Integer): string;procedure SetItem(I: Integer; "
                       "S: string);function Count: Integer; function Add(s: string): Integer;procedure Delete(I: "
                       "Integer);end;"),
        StringListClassDispatcher);
}

quint16 StringListClassDispatcher(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                                  TScriptVariant* result) {
    TScriptVariant* self = ArgValue(params, 0);
    TInstance* inst = self && self->kind() == btClass ? self->inst : nullptr;
    // Built once and shared by every call. FindInstanceField matches the hash first and then the
    // name.
    static const QString dataName = QStringLiteral("DATA");
    static const quint32 dataHash = MakeHash(dataName);
    TScriptVariant* data = nullptr;
    // inside is true, so the private field is found. When self is not a class instance, inst is
    // null, the lookup fails, and the call answers erNotSupported.
    if (!engine->FindInstanceField(inst, proc->classType, dataName, dataHash, true, data) || !data ||
        data->kind() != btResource)
        return erNotSupported;
    const QString& name = proc->name;
    if (name == QLatin1String("!CREATE")) {
        auto* list = new TScriptStringList();
        // Slot 0 of the resource value carries the list pointer; the methods below read it back
        // from there.
        data->rp[0] = list;
        engine->RegisterCleanup(freeList, list);
        return 0;
    }
    auto* list = static_cast<TScriptStringList*>(data->rp[0]);
    // The registration, not the pointer alone, decides whether the list is live. A pointer whose
    // registration is gone is refused with erClassNotCreated.
    if (!list || !engine->IsCleanupRegistered(freeList, list)) return erClassNotCreated;
    if (name == QLatin1String("!DESTROY")) {
        // The registration is removed first so that the engine's clean-up cannot delete the list a
        // second time. Slot 0 is then cleared, so a later call finds no list.
        engine->UnregisterCleanup(list);
        delete list;
        data->rp[0] = nullptr;
    } else if (name == QLatin1String("!CLEAR")) {
        list->Clear();
    } else if (name == QLatin1String("!GETITEM")) {
        SetVarString(result, list->GetItem(GetVarInteger(ArgValue(params, 1))));
    } else if (name == QLatin1String("!SETITEM")) {
        list->SetItem(GetVarInteger(ArgValue(params, 1)), GetVarString(ArgValue(params, 2)));
    } else if (name == QLatin1String("!COUNT")) {
        SetVarInteger(result, list->Count());
    } else if (name == QLatin1String("!ADD")) {
        // The result is the index of the new item, read before it is added. For example, a list of
        // 3 items answers 3 and then holds 4.
        SetVarInteger(result, list->Count());
        list->Add(GetVarString(ArgValue(params, 1)));
    } else if (name == QLatin1String("!DELETE")) {
        list->Delete(GetVarInteger(ArgValue(params, 1)));
    } else {
        return erUnknownIdentifier;
    }
    return 0;
}

} // namespace tamsel::engine
