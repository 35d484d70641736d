/*
 * Routes the REPORTS unit's print-form calls to the bridge module. The called name picks the
 * engine kind and the routine: DESIGN and PREVIEW look up the form's name, record it as the last
 * report and hand it over; the VAR and PROP routines read or write engine properties; FINDBYNAME
 * returns a form id. Every routine needs TPRepDm::Instance() to exist and raises otherwise.
 */
#include "reports/prformdispatch.h"

#include "data/messagebox.h"
#include "reports/prepdm.h"
#include "reports/repdatamd.h"

namespace tamsel::reports {

namespace {

// RepPrDesign, RepPrTxDesign, RepPrPreview and RepPrTxPreview.
void openForm(TPRepDm& dm, int id, bool isText, bool design) {
    // Called first so that a missing engine raises, after GetEngine's box, before any table
    // lookup; its return value is not needed here.
    dm.RequireEngine(isText);
    const QString name = dm.GetPrintFormName(id, isText);
    if (name == kNoPrintForm) {
        data::ShowError((isText ? QStringLiteral("Печатная форма TesvikTx не найдена ID=")
                                : QStringLiteral("Печатная форма Tesvik не найдена ID=")) +
                        QString::number(id));
        return;
    }
    // The text designer leaves the last report as it was.
    if (!(design && isText)) {
        LastReportId() = id;
        LastReportName() = name;
    }
    if (design)
        dm.DesignPrintForm(name, id, isText);
    else
        dm.PreviewPrintForm(name, id, isText);
}

} // namespace

quint16 DispatchPrintForms(host::TScriptEngine* engine, void*, host::TProcedure* proc, host::TVarList* params,
                           host::TScriptVariant* result) {
    return host::GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = host::CalledName(proc);
        TPRepDm* dm = TPRepDm::Instance();
        if (!dm)
            throw data::EDataError(QStringLiteral("REPORTS.%1 is not available yet").arg(n));
        // Tx routines work on the text engine and MX_REPPT, the others on
        // the graphic engine and MX_REPP; each makes sure its own engine exists.
        const bool isText = n.startsWith(QLatin1String("REPPRTX"));
        // Strips the prefix: "REPPRTXDESIGN" gives "DESIGN" (7 characters cut), and "REPPRPREVIEW"
        // gives "PREVIEW" (5 cut). A routine that matches none of the branches below does nothing
        // and leaves the result untouched.
        const QString routine = n.mid(isText ? 7 : 5);
        if (routine == QLatin1String("DESIGN")) {
            openForm(*dm, host::ArgInt(params, 0), isText, true);
        } else if (routine == QLatin1String("PREVIEW")) {
            openForm(*dm, host::ArgInt(params, 0), isText, false);
        } else if (routine == QLatin1String("SETVAR")) {
            // Script variables travel as engine properties with a "VAR." prefix, so SETVAR("X", v)
            // sets the property VAR.X.
            dm->RequireEngine(isText).SetProp(QStringLiteral("VAR.") + host::ArgStr(params, 0), host::ArgStr(params, 1));
        } else if (routine == QLatin1String("GETVAR")) {
            host::SetResultStr(result, dm->RequireEngine(isText).GetProp(QStringLiteral("VAR.") + host::ArgStr(params, 0)));
        } else if (routine == QLatin1String("SETPROP")) {
            dm->RequireEngine(isText).SetProp(host::ArgStr(params, 0), host::ArgStr(params, 1));
        } else if (routine == QLatin1String("GETPROP")) {
            host::SetResultStr(result, dm->RequireEngine(isText).GetProp(host::ArgStr(params, 0)));
        } else if (routine == QLatin1String("FINDBYNAME")) {
            host::SetResultInt(result, dm->FindPrintForm(host::ArgStr(params, 0), isText));
        }
        return 0;
    });
}

} // namespace tamsel::reports
