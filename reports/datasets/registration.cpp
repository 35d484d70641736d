/*
 * Builds the engine's class descriptions for the nine report dataset classes and adds them to or
 * removes them from the non-visual class registry, under a use count kept in users(). Each
 * description carries the class name, the base, bitmap and palette names, the hint and a factory.
 */
#include "reports/datasets/registration.h"

#include "platform/report/repnonvisual.h"
#include "reports/datasets/repdsclasses.h"

namespace tamsel::reports {

namespace {

// Hints are the engine's text numbers: "Вставить компонент 'Таблица'" and
// "Вставить компонент 'Запрос'".
const QString kTableHint = QStringLiteral("55471");
const QString kQueryHint = QStringLiteral("55472");

// Creates a throwaway instance only to read its class name; the factory makes a new
// default-constructed object on each call.
template <class T> report::TRepNonVisualClass entry(const char* base, const char* bitmap, const char* palette,
                                                    const QString& hint) {
    T probe;
    return report::TRepNonVisualClass{probe.ClassName(), QLatin1String(base), QLatin1String(bitmap),
                                      QLatin1String(palette), hint, [] { return std::make_unique<T>(); }};
}

QList<report::TRepNonVisualClass> classes() {
    return {
        entry<TfrMXDBXTable>("MxDBXTable", "MX_FR_DBXTABLE", "MX_FR_DBXTABLECONTROL", kTableHint),
        entry<TfrMXDBXQuery>("MxDBXQuery", "MX_FR_DBXQUERY", "MX_FR_DBXQUERYCONTROL", kQueryHint),
        entry<TfrMXBDETable>("MxBDETable", "MX_FR_BDETABLE", "MX_FR_BDETABLECONTROL", kTableHint),
        entry<TfrMXBDEQuery>("MxBDEQuery", "MX_FR_BDEQUERY", "MX_FR_BDEQUERYCONTROL", kQueryHint),
        entry<TfrMxDOAQuery>("MX_DOAQuery", "MX_DOAQUERY", "MX_DOAQUERY", kQueryHint),
        entry<TfrMXADSTable>("MX_ADSTable", "MX_ADSTABLE", "MX_ADSTABLECONTROL", kTableHint),
        entry<TfrMXADSQuery>("Mx_ADSQuery", "MX_ADSQUERY", "MX_ADSQUERYCONTROL", kQueryHint),
        entry<TMxfrADOTable>("MxADOTable", "MX_FR_ADOTABLE", "MX_FR_ADOTABLECONTROL", kTableHint),
        entry<TMxfrADOQuery>("MxADOQuery", "MX_FR_ADOQUERY", "MX_FR_ADOQUERYCONTROL", kQueryHint),
    };
}

int& users() {
    // A function-local static, so the count starts at zero on first use.
    static int count = 0;
    return count;
}

} // namespace

void RegisterReportDataSetClasses() {
    // Only the call that finds the count at zero registers the classes; later calls just count.
    if (users()++ > 0)
        return;
    for (const report::TRepNonVisualClass& c : classes())
        report::RegisterNonVisualClass(c);
}

void UnregisterReportDataSetClasses() {
    // A call with the count already at zero changes nothing; only the call that brings it back to
    // zero unregisters, by class name.
    if (users() == 0 || --users() > 0)
        return;
    for (const report::TRepNonVisualClass& c : classes())
        report::UnregisterNonVisualClass(c.ClassName);
}

} // namespace tamsel::reports
