/*
 * Keeps the string lists that scripts create in the data module's StringLists registry, each
 * reached by an integer handle and an optional name, and serves them as the SList script
 * functions. DispatchStringList handles the create, free and lookup functions by name first. For
 * every other function it turns the handle in parameter 0 into a list through SListOf, which
 * raises on a dead handle, then calls the matching StringListCore operation. Failed outcomes
 * become EDataError through Checked. Lists created with isDelOnEndRun are freed by
 * FreeStringListsMarkedForEndOfRun.
 */
#include "script/host/lib_stringlist.h"

#include "data/datamd.h"

namespace tamsel::host {

using engine::rtl::StringListCore;

namespace {

// The registry object plus the flag that FreeStringListsMarkedForEndOfRun checks.
struct TScriptStringList : data::TScriptObject {
    StringListCore list;
    bool deleteOnEndRun = false;
};

// Returns null for a handle that is not live or that holds an object of another type.
TScriptStringList* ObjectAt(int handle) {
    data::TDataMd& md = data::DataMd();
    if (!md.StringLists.isLive(handle))
        return nullptr;
    return dynamic_cast<TScriptStringList*>(md.StringLists[handle].Object.get());
}

// The answer of a list operation that can fail: its error becomes an exception.
template <class T> T Checked(const engine::rtl::Outcome<T>& r) {
    // Falls back to a fixed out-of-bounds text when the failed outcome carries none.
    if (!r.ok())
        throw data::EDataError(r.errorText.isEmpty() ? QStringLiteral("List index out of bounds") : r.errorText);
    return r.value;
}

// A null character reads back as an empty string, not as a one-character one.
QString FirstCharText(QChar c) { return c.isNull() ? QString() : QString(c); }

} // namespace

int SListFindByName(const QString& name) { return data::DataMd().StringLists.find(name); }

// A name is unique exactly when no list is found for it, that is when the lookup gives -1.
bool SListIsNameUnique(const QString& name) { return SListFindByName(name) == -1; }

int SListCreate(const QString& name, bool deleteOnEndRun) {
    // The factory passes the end-of-run flag to the new list.
    return CreateNamedObject(data::DataMd().StringLists, data::rkStringLists, name, [deleteOnEndRun] {
        auto list = std::make_unique<TScriptStringList>();
        list->deleteOnEndRun = deleteOnEndRun;
        return list;
    });
}

// Returns false for a dead handle. Otherwise it clears the name and destroys the list, while the
// registry slot itself stays.
bool SListFree(int handle) {
    data::TDataMd& md = data::DataMd();
    if (!md.StringLists.isLive(handle))
        return false;
    data::TObjectEntry& e = md.StringLists[handle];
    e.Name.clear();
    e.Object.reset();
    return true;
}

StringListCore& SListOf(int handle) {
    TScriptStringList* o = ObjectAt(handle);
    if (!o)
        data::RaiseInvalidHandle(handle);
    return o->list;
}

// Does nothing without a data module; otherwise it tests every handle from 0 to RegistrySize - 1
// and frees only the flagged lists.
void FreeStringListsMarkedForEndOfRun() {
    data::TDataMd* md = data::TDataMd::Instance();
    if (!md)
        return;
    for (int h = 0; h < data::RegistrySize; ++h)
        if (TScriptStringList* o = ObjectAt(h); o && o->deleteOnEndRun)
            SListFree(h);
}

void RegisterStringListUnit(TScriptEngine* engine) {
    // Each declaration here needs a matching branch in DispatchStringList.
    RegisterDeclarations(
        engine, DispatchStringList,
        {"function SListFindByName(Name:string):integer",
         "function SListCreate(Name:string;isDelOnEndRun:boolean):integer", "function SListFree(Index:integer):boolean",
         "function SListIsNameUnique(Name:string):boolean", "function SListGetCount(Index:integer):integer",
         "function SListGetCommaText(Index:integer):string", "procedure SListSetCommaText(Index:integer;Value:string)",
         "function SListGetDelimitedText(Index:integer):string",
         "procedure SListSetDelimitedText(Index:integer;Value:string)", "function SListGetText(Index:integer):string",
         "procedure SListSetText(Index:integer;Value:string)", "function SListGetSorted(Index:integer):boolean",
         "procedure SListSetSorted(Index:integer;Value:boolean)",
         "function SListGetCaseSensitive(Index:integer):boolean",
         "procedure SListSetCaseSensitive(Index:integer;Value:boolean)",
         "function SListGetDelimiter(Index:integer):string", "procedure SListSetDelimiter(Index:integer;Value:string)",
         "function SListGetQuoteChar(Index:integer):string", "procedure SListSetQuoteChar(Index:integer;Value:string)",
         "function SListGetString(Index:integer;StrIndex:integer):string",
         "procedure SListSetString(Index:integer;StrIndex:integer;Value:string)",
         "function SListGetName(Index:integer;StrIndex:integer):string",
         "function SListGetValue(Index:integer;Name:string):string",
         "procedure SListSetValue(Index:integer;Name:string;Value:string)", "procedure SListSort(Index:integer)",
         "procedure SListAdd(Index:integer;Value:string)",
         "procedure SListInsert(Index:integer;Position:integer;Value:string)",
         "procedure SListDelete(Index:integer;StrIndex:integer)", "procedure SListClear(Index:integer)",
         "procedure SListExchange(index,StrIndex1, StrIndex2: Integer)",
         "function SListFind(Index:integer;S: string):integer", "function SListIndexOf(Index:integer;S: string):integer",
         "function SListIndexOfName(Index:integer;const Name: string): integer"});
}

quint16 DispatchStringList(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        if (n == QLatin1String("SLISTFINDBYNAME")) {
            SetResultInt(result, SListFindByName(ArgStr(params, 0)));
            return 0;
        }
        if (n == QLatin1String("SLISTCREATE")) {
            SetResultInt(result, SListCreate(ArgStr(params, 0), ArgBool(params, 1)));
            return 0;
        }
        if (n == QLatin1String("SLISTFREE")) {
            SetResultBool(result, SListFree(ArgInt(params, 0)));
            return 0;
        }
        if (n == QLatin1String("SLISTISNAMEUNIQUE")) {
            SetResultBool(result, SListIsNameUnique(ArgStr(params, 0)));
            return 0;
        }
        // Every remaining function takes the list handle as parameter 0, so a bad handle raises
        // before any argument is read.
        StringListCore& l = SListOf(ArgInt(params, 0));
        auto s = [&](int i) { return ArgStr(params, i); };
        // List positions become qsizetype; a position outside the list makes the Checked calls
        // below raise.
        auto i = [&](int k) { return qsizetype(ArgInt(params, k)); };
        // Getters set the result; setters and procedures leave it untouched.
        if (n == QLatin1String("SLISTGETCOUNT")) SetResultInt(result, qint32(l.count()));
        else if (n == QLatin1String("SLISTGETCOMMATEXT")) SetResultStr(result, l.commaText());
        else if (n == QLatin1String("SLISTSETCOMMATEXT")) l.setCommaText(s(1));
        else if (n == QLatin1String("SLISTGETDELIMITEDTEXT")) SetResultStr(result, l.delimitedText());
        else if (n == QLatin1String("SLISTSETDELIMITEDTEXT")) l.setDelimitedText(s(1));
        else if (n == QLatin1String("SLISTGETTEXT")) SetResultStr(result, l.text());
        else if (n == QLatin1String("SLISTSETTEXT")) l.setText(s(1));
        else if (n == QLatin1String("SLISTGETSORTED")) SetResultBool(result, l.sorted());
        else if (n == QLatin1String("SLISTSETSORTED")) l.setSorted(ArgBool(params, 1));
        else if (n == QLatin1String("SLISTGETCASESENSITIVE")) SetResultBool(result, l.caseSensitive());
        else if (n == QLatin1String("SLISTSETCASESENSITIVE")) l.setCaseSensitive(ArgBool(params, 1));
        else if (n == QLatin1String("SLISTGETDELIMITER")) SetResultStr(result, FirstCharText(l.delimiter()));
        else if (n == QLatin1String("SLISTSETDELIMITER")) Checked(l.setDelimiter(s(1)));
        else if (n == QLatin1String("SLISTGETQUOTECHAR")) SetResultStr(result, FirstCharText(l.quoteChar()));
        else if (n == QLatin1String("SLISTSETQUOTECHAR")) Checked(l.setQuoteChar(s(1)));
        else if (n == QLatin1String("SLISTGETSTRING")) SetResultStr(result, Checked(l.get(i(1))));
        else if (n == QLatin1String("SLISTSETSTRING")) Checked(l.set(i(1), s(2)));
        else if (n == QLatin1String("SLISTGETNAME")) SetResultStr(result, Checked(l.name(i(1))));
        else if (n == QLatin1String("SLISTGETVALUE")) SetResultStr(result, l.value(s(1)));
        else if (n == QLatin1String("SLISTSETVALUE")) l.setValue(s(1), s(2));
        else if (n == QLatin1String("SLISTSORT")) l.sort();
        else if (n == QLatin1String("SLISTADD")) l.add(s(1));
        else if (n == QLatin1String("SLISTINSERT")) Checked(l.insert(i(1), s(2)));
        else if (n == QLatin1String("SLISTDELETE")) Checked(l.remove(i(1)));
        else if (n == QLatin1String("SLISTCLEAR")) l.clear();
        else if (n == QLatin1String("SLISTEXCHANGE")) Checked(l.exchange(i(1), i(2)));
        else if (n == QLatin1String("SLISTFIND")) SetResultInt(result, qint32(l.find(s(1))));
        else if (n == QLatin1String("SLISTINDEXOF")) SetResultInt(result, qint32(l.indexOf(s(1))));
        else if (n == QLatin1String("SLISTINDEXOFNAME")) SetResultInt(result, qint32(l.indexOfName(s(1))));
        return 0;
    });
}

} // namespace tamsel::host
