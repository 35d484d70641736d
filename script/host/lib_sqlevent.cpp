/*
 * Registers the SQLEVENT script functions and keeps database event listeners in the main data
 * module's event-listener registry, where each is addressed by its slot handle and by a unique
 * name. SQLEventCreate builds a TMxEvent and files it under a free slot, SQLEventOf turns a handle
 * back into the listener for property and method calls, and SQLEventFree empties the slot. A
 * listener freed while one of its reactions runs is stopped and parked in a static list instead of
 * being destroyed. When its reactions have returned, ListenerIdle schedules
 * DestroyIdleFreedListeners on the event loop, which destroys every parked listener that is no
 * longer busy.
 */
#include "script/host/lib_sqlevent.h"

#include "data/datamd.h"
#include "script/engine/rtl_stringlist.h"
#include "script/host/scriptvariant.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

// Each text is bound to DispatchSqlEvent; a declaration without a matching branch there runs
// nothing and answers 0.
constexpr const char* kSqlEventDeclarations[] = {
    "function SQLEventCreate(Connection:integer;Name:string):integer",
    "procedure SQLEventFree(index:integer)",
    "function SQLEventFind(Name:string):integer",
    "procedure SQLEventSetProp(index:integer;PropName:string;PropValue:variant)",
    "function SQLEventGetProp(index:integer;PropName:string):variant",
    "procedure SQLEventDoMethod(index:integer;MethodName:string)",
    "function SQLEventGetInfo(index:integer):string",
    "function SQLEventGetLastEvent:string",
    "function SQLEventGetLastEventInfo:string",
};

// The same registry is emptied by the disconnect clean-up installed in RegisterSqlEventUnit, so
// both paths go through SQLEventFree.
data::TRegistry<data::TObjectEntry>& Listeners() { return data::DataMd().EventListeners; }

// Listeners freed while one of their reactions ran; each goes once idle.
std::vector<std::unique_ptr<data::TScriptObject>>& FreedListeners() {
    // Ownership moves here from the slot entry, so a listener outlives the reaction that freed it.
    static std::vector<std::unique_ptr<data::TScriptObject>> freed;
    return freed;
}

// Idle listeners are first moved out into a local list and destroyed only when it goes out of
// scope. A stop reaction that frees another listener therefore pushes into FreedListeners after
// the loop has finished, and never invalidates its iterator; such a newcomer waits for a later
// ListenerIdle.
void DestroyIdleFreedListeners() {
    // Destroying a listener may run its stop reaction, which may free others.
    std::vector<std::unique_ptr<data::TScriptObject>> idle;
    auto& freed = FreedListeners();
    for (auto it = freed.begin(); it != freed.end();) {
        // A null object or one that is not a TMxEvent counts as idle and is destroyed.
        const auto* l = dynamic_cast<const TMxEvent*>(it->get());
        if (l && l->Busy()) {
            ++it;
        } else {
            idle.push_back(std::move(*it));
            it = freed.erase(it);
        }
    }
}

} // namespace

// Without a data module no free routine is installed, but the declarations are still registered.
void RegisterSqlEventUnit(TScriptEngine* engine) {
    // The disconnect clean-up frees listeners the way SQLEventFree does.
    if (data::TDataMd* md = data::TDataMd::Instance())
        md->SetFreeRoutine(data::rkEventListeners, [](int handle) { SQLEventFree(handle); });
    for (const char* d : kSqlEventDeclarations)
        engine->RegisterNativeFunction(DispatchSqlEvent, NativeDeclaration(d), nullptr);
}

int SQLEventCreate(int connection, const QString& name) {
    // The connection is checked before anything is taken, so a refused
    // create leaves no name and no listener behind.
    auto listener = std::make_unique<TMxEvent>(-1);
    listener->SetPropValue(QStringLiteral("CONNECTIONID"), connection);
    // With no free slot the answer is -1, and the unique_ptr destroys the unused listener.
    const int slot = data::FindFreeSlot(data::rkEventListeners);
    if (slot < 0)
        return -1;
    // An empty normalized name falls back to the slot's automatic name. A duplicate raises before
    // the entry is touched, so the slot stays free and the listener is destroyed.
    QString n = data::RegistryName(name);
    if (n.isEmpty())
        n = data::AutoObjectName(slot);
    if (Listeners().find(n) >= 0)
        throw data::EDataError(QStringLiteral("Имя объекта не уникально (") + n + QLatin1Char(')'));
    listener->SetPropValue(QStringLiteral("KEEPCONNECTION"), false);
    listener->Tag = slot;
    // A non-empty Name marks the slot as live; SQLEventFind and SQLEventFree test exactly that.
    data::TObjectEntry& e = Listeners()[slot];
    e.Object = std::move(listener);
    e.Name = n;
    return slot;
}

void SQLEventFree(int handle) {
    // A bad handle, a missing data module or a slot with no name returns silently, so freeing the
    // same handle twice is harmless.
    if (!data::IsRegistryHandle(handle) || !data::TDataMd::Instance())
        return;
    data::TObjectEntry& e = Listeners()[handle];
    if (e.Name.isEmpty())
        return;
    // The slot is emptied before anything else runs, so it already reads as free while STOP runs.
    // A listener that is not busy is destroyed when object leaves scope, and its destructor stops
    // it.
    std::unique_ptr<data::TScriptObject> object = std::move(e.Object);
    e.Name.clear();
    auto* listener = dynamic_cast<TMxEvent*>(object.get());
    if (listener && listener->Busy()) {
        // Freed from inside one of its own reactions: it stops now and goes
        // when the reaction has returned.
        listener->DoMethod(QStringLiteral("STOP"));
        FreedListeners().push_back(std::move(object));
    }
}

// Only a parked listener schedules clean-up. The zero-delay single shot runs
// DestroyIdleFreedListeners from the event loop, after the reaction's call stack has unwound.
void ListenerIdle(TMxEvent* listener) {
    for (const auto& freed : FreedListeners())
        if (freed.get() == static_cast<data::TScriptObject*>(listener)) {
            QTimer::singleShot(0, QCoreApplication::instance(), DestroyIdleFreedListeners);
            return;
        }
}

int SQLEventFind(const QString& name) {
    const QString n = data::RegistryName(name);
    // Every slot is scanned and the first non-empty normalized name that matches wins; no match
    // gives -1.
    for (int i = 0; i < data::RegistrySize; ++i)
        if (!Listeners()[i].Name.isEmpty() && Listeners()[i].Name == n)
            return i;
    return -1;
}

TMxEvent& SQLEventOf(int handle) {
    data::TObjectEntry& e = Listeners().live(handle);
    auto* listener = dynamic_cast<TMxEvent*>(e.Object.get());
    // An entry holding some other kind of object is reported as an invalid handle.
    if (!listener)
        data::RaiseInvalidHandle(handle);
    return *listener;
}

QStringList SQLEventInfoLines() {
    return {
        QStringLiteral("ПРОСЛУШИВАТЕЛЬ СООБЩЕНИЙ ORACLE"),
        QStringLiteral("-------------------------------"),
        QStringLiteral("property ConnectionId:integer - Код соединения с базой данных"),
        QStringLiteral("property KEEPCONNECTION:boolean"),
        QStringLiteral("property OBJECTNAMES:string - перечень подписки на события, разделяются ;"),
        QStringLiteral("property OBJECTTYPE:string - тип событий \"PIPE\" или \"ALERT\" "),
        QStringLiteral("property SYNCHRONIZED:boolean"),
        QStringLiteral("property TIMEOUT:integer время ожидания события =0 всегда"),
        QStringLiteral("property SCRIPTNAME:string - имя PAS-скрипта процедур обработки событий"),
        QStringLiteral("property ONERRORPROC:string - имя процедуры из скрипта SCRIPTNAME на событие Ошибку"),
        QStringLiteral("property ONEVENTPROC:string - имя процедуры из скрипта SCRIPTNAME на событие ПРИЕМ СООБЩЕНИЯ"),
        QStringLiteral("property ONSTARTPROC:string - имя процедуры из скрипта SCRIPTNAME на событие Запуск "
                       "прослушивания событий"),
        QStringLiteral("property ONSTOPPROC:string - имя процедуры из скрипта SCRIPTNAME на событие Остановка "
                       "прослушивания сообщений"),
        QStringLiteral("property ONTIMEOUTPROC:string - имя процедуры из скрипта SCRIPTNAME на событие TimeOut"),
        QStringLiteral("property STARTED:boolean - (только для чтения) определяет запущено ли прослушивание"),
        QStringLiteral("property RunProgramm:boolean - запускать программу =True, то значения OnEventProc... "
                       "являются именями скрипта (SCRIPTNAME не используется), иначе процедурами скрипта SCRIPTNAME"),
        QStringLiteral("property RunErrorText:string - сообщение об ошибке при невозможности обработки сообщения"),
        QStringLiteral("property ErrorTalk:boolean - показывать ли сообщения об ошибке"),
        QStringLiteral("property LastEvent:string - прошлое полученное сообщение (только для чтения)"),
        QStringLiteral("property LastEventInfo:string - текст прошлого полученного сообщения (только для чтения)"),
        QStringLiteral("procedure Start - запускает прослушивание сообщений"),
        QStringLiteral("procedure Stop - останавливает прослушивание сообщений"),
    };
}

quint16 DispatchSqlEvent(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = CalledName(proc);
        auto s = [&](int i) { return ArgStr(params, i); };
        auto i = [&](int k) { return ArgInt(params, k); };
        if (n == QLatin1String("SQLEVENTCREATE")) {
            SetResultInt(result, SQLEventCreate(i(0), s(1)));
        } else if (n == QLatin1String("SQLEVENTFREE")) {
            SQLEventFree(i(0));
        } else if (n == QLatin1String("SQLEVENTFIND")) {
            SetResultInt(result, SQLEventFind(s(0)));
        } else if (n == QLatin1String("SQLEVENTSETPROP")) {
            // The value is converted from its script form to a Variant before the listener checks
            // the property name.
            SQLEventOf(i(0)).SetPropValue(s(1), ScriptValueAsVariant(engine, Arg(params, 2)));
        } else if (n == QLatin1String("SQLEVENTGETPROP")) {
            const QVariant value = SQLEventOf(i(0)).GetPropValue(s(1));
            // The conversion only runs when the call has a result value to receive it.
            if (result)
                VariantAsScriptValue(engine, value, FollowVarRef(result));
        } else if (n == QLatin1String("SQLEVENTDOMETHOD")) {
            SQLEventOf(i(0)).DoMethod(s(1));
        } else if (n == QLatin1String("SQLEVENTGETINFO")) {
            rtl::StringListCore list;
            for (const QString& line : SQLEventInfoLines())
                list.add(line);
            // The info lines are joined into a single text in the string list's comma form,
            // keeping their order.
            SetResultStr(result, list.commaText());
        } else if (n == QLatin1String("SQLEVENTGETLASTEVENT")) {
            // Both texts are shared by all listeners, so they reflect whichever listener received
            // an event last.
            SetResultStr(result, LastSqlEvent);
        } else if (n == QLatin1String("SQLEVENTGETLASTEVENTINFO")) {
            SetResultStr(result, LastSqlEventInfo);
        }
        return 0;
    });
}

} // namespace tamsel::host
