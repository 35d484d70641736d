/*
 * Registers the script engine's date and time routines and runs them all through one native
 * dispatcher. Registration declares TDateTime as an alias of Double, then registers each
 * declaration with DateTimeDispatcher, passing the routine's id as the user pointer. The
 * dispatcher reads that id back from proc->user and switches on it. Routines whose rtl call
 * returns an Outcome go through storeReal or storeText, while the Def variants fall back to their
 * second argument instead of failing.
 */
#include "script/engine/datetime_library.h"

#include "script/engine/dispatch_helpers.h"
#include "script/engine/rtl_datetime.h"

namespace tamsel::engine {

namespace {

// Ids start at 1; any id outside this list reaches the dispatcher's default case and returns
// erUnknownIdentifier.
enum DateRoutine {
    drEncodeDate = 1, drEncodeTime, drDecodeDate, drDecodeTime, drDate, drTime, drNow, drDateToStr, drTimeToStr,
    drDateTimeToStr, drStrToDate, drStrToDateDef, drStrToTime, drStrToTimeDef, drStrToDateTime, drStrToDateTimeDef
};

// On failure the result variant is left unset and the OutcomeCode value is returned; on success
// the value is stored and 0 is returned.
quint16 storeReal(TScriptEngine* engine, TScriptVariant* result, const rtl::Outcome<double>& o) {
    if (!o.ok()) return OutcomeCode(engine, o);
    SetVarReal(result, o.value);
    return 0;
}

quint16 storeText(TScriptEngine* engine, TScriptVariant* result, const rtl::Outcome<QString>& o) {
    if (!o.ok()) return OutcomeCode(engine, o);
    SetVarString(result, o.value);
    return 0;
}

} // namespace

void RegisterDateTimeLibrary(TScriptEngine* engine) {
    engine->DeclareType(QStringLiteral("TDateTime"), QStringLiteral("Double"));
    static const struct { const char* decl; int id; } decls[] = {
        {"function EncodeDate(Year, Month, Day: Word): TDateTime;", drEncodeDate},
        {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", drEncodeTime},
        {"procedure DecodeDate(DateTime: TDateTime; var Year, Month, Day: Word);", drDecodeDate},
        {"procedure DecodeTime(DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", drDecodeTime},
        {"function Date: TDateTime;", drDate},
        {"function Time: TDateTime;", drTime},
        {"function Now: TDateTime;", drNow},
        {"function DateToStr(DateTime: TDateTime): string;", drDateToStr},
        {"function TimeToStr(DateTime: TDateTime): string;", drTimeToStr},
        {"function DateTimeToStr(DateTime: TDateTime): string;", drDateTimeToStr},
        {"function StrToDate(S: string): TDateTime;", drStrToDate},
        {"function StrToDateDef(S: string; Default: TDateTime): TDateTime;", drStrToDateDef},
        {"function StrToTime(S: string): TDateTime;", drStrToTime},
        {"function StrToTimeDef(S: string; Default: TDateTime): TDateTime;", drStrToTimeDef},
        {"function StrToDateTime(S: string): TDateTime;", drStrToDateTime},
        {"function StrToDateTimeDef(S: string; Default: TDateTime): TDateTime;", drStrToDateTimeDef},
    };
    // Each id travels through the void* user pointer by way of intptr_t, and the dispatcher casts
    // proc->user back the same way.
    for (const auto& d : decls)
        engine->RegisterNativeFunction(DateTimeDispatcher, QLatin1String(d.decl), reinterpret_cast<void*>(intptr_t(d.id)));
}

quint16 DateTimeDispatcher(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    // n, x and s read argument i as an integer, a real or a string.
    auto n = [&](int i) { return GetVarInteger(ArgValue(params, i)); };
    auto x = [&](int i) { return double(GetVarReal(ArgValue(params, i))); };
    auto s = [&](int i) { return GetVarString(ArgValue(params, i)); };
    // Var parameters arrive as references: SetVarInteger stores through them.
    auto out = [&](int i, int value) { SetVarInteger(GetVarListValue(params, i), value); };
    switch (intptr_t(proc->user)) {
    case drEncodeDate: return storeReal(engine, result, rtl::encodeDate(n(0), n(1), n(2)));
    case drEncodeTime: return storeReal(engine, result, rtl::encodeTime(n(0), n(1), n(2), n(3)));
    case drDecodeDate: {
        const rtl::DateParts d = rtl::decodeDate(x(0));
        out(1, d.year);
        out(2, d.month);
        out(3, d.day);
        return 0;
    }
    case drDecodeTime: {
        const rtl::TimeParts t = rtl::decodeTime(x(0));
        out(1, t.hour);
        out(2, t.minute);
        out(3, t.second);
        out(4, t.msec);
        return 0;
    }
    // These rtl calls return a plain double rather than an Outcome, so the value is stored
    // directly with status 0.
    case drDate: SetVarReal(result, rtl::currentDate()); return 0;
    case drTime: SetVarReal(result, rtl::currentTime()); return 0;
    case drNow: SetVarReal(result, rtl::currentDateTime()); return 0;
    case drDateToStr: return storeText(engine, result, rtl::dateToStr(x(0)));
    case drTimeToStr: return storeText(engine, result, rtl::timeToStr(x(0)));
    case drDateTimeToStr: return storeText(engine, result, rtl::dateTimeToStr(x(0)));
    case drStrToDate: return storeReal(engine, result, rtl::strToDate(s(0)));
    case drStrToTime: return storeReal(engine, result, rtl::strToTime(s(0)));
    case drStrToDateTime: return storeReal(engine, result, rtl::strToDateTime(s(0)));
    // A failed parse gives the Default argument instead of an error, for example StrToDateDef('x',
    // 0) stores 0 and returns 0.
    case drStrToDateDef: SetVarReal(result, rtl::strToDate(s(0)).valueOr(x(1))); return 0;
    case drStrToTimeDef: SetVarReal(result, rtl::strToTime(s(0)).valueOr(x(1))); return 0;
    case drStrToDateTimeDef: SetVarReal(result, rtl::strToDateTime(s(0)).valueOr(x(1))); return 0;
    default: return erUnknownIdentifier;
    }
}

} // namespace tamsel::engine
