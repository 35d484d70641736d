/*
 * Holds the two alphabets of the CONVERT unit in a single process-wide struct. It provides a
 * loader and translation in both directions through ChrTran. The dispatcher picks the operation by
 * the called name and passes it the string arguments. Until a load has run, both alphabets are
 * empty.
 */
#include "script/host/lib_convert.h"

#include "data/localsettings.h"
#include "data/strutils.h"
#include "platform/ini/inifile.h"

namespace tamsel::host {

namespace {

struct TAlphabets {
    QString first;
    QString second;
};

TAlphabets& Alphabets() {
    // Both alphabets start empty, so translating before any load uses empty alphabets.
    static TAlphabets alphabets;
    return alphabets;
}

constexpr const char* kConvertDeclarations[] = {
    "function ConvertLoadTable(Table1:string;Table2:string):boolean",
    "function Convert1to2(Text:string):string",
    "function Convert2to1(Text:string):string",
};

} // namespace

bool ConvertLoadTable(const QString& table1, const QString& table2) {
    const ini::IniFile file(data::LocalSettings().ConvertFile);
    TAlphabets& a = Alphabets();
    a.first = file.readString(QStringLiteral("CONVERT"), table1);
    a.second = file.readString(QStringLiteral("CONVERT"), table2);
    // Both alphabets are overwritten even when the result is false, so a failed load discards the
    // pair loaded before.
    return !a.first.isEmpty() && !a.second.isEmpty();
}

QString Convert1to2(const QString& text) { return data::ChrTran(text, Alphabets().first, Alphabets().second); }

// The same pair with the roles swapped; the direction comes only from the order of the arguments.
QString Convert2to1(const QString& text) { return data::ChrTran(text, Alphabets().second, Alphabets().first); }

void RegisterConvertUnit(TScriptEngine* engine) {
    // Registered with no unit name, unlike the CUBE procedures.
    for (const char* d : kConvertDeclarations)
        engine->RegisterNativeFunction(DispatchConvert, NativeDeclaration(d), nullptr);
}

quint16 DispatchConvert(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        // The name is matched in upper case. A name that matches none of the three leaves the
        // result untouched and still returns 0.
        if (n == QLatin1String("CONVERTLOADTABLE"))
            SetResultBool(result, ConvertLoadTable(ArgStr(params, 0), ArgStr(params, 1)));
        else if (n == QLatin1String("CONVERT1TO2"))
            SetResultStr(result, Convert1to2(ArgStr(params, 0)));
        else if (n == QLatin1String("CONVERT2TO1"))
            SetResultStr(result, Convert2to1(ArgStr(params, 0)));
        return 0;
    });
}

} // namespace tamsel::host
