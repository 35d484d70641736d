/*
 * Serves each routine of the REPORTS script unit by its called name, forwarding it to the single
 * report data module or to the drill-down helpers, inside the script host's guarded call. Routines
 * that show, print or design a report first put the id on the module and into LastReportId, which
 * the report's SYSREPID function reads back. Report variables go in and out through
 * QuotedVariableText and VariableText, so a text stored by REPSETVARSTR comes back unchanged from
 * REPGETVARSTR. No routine is served before the data module exists; the call then fails with an
 * error naming the routine.
 */
#include "reports/repdispatch.h"

#include "platform/report/repformat.h"
#include "reports/repdatamd.h"
#include "reports/repdrilldown.h"
#include "reports/reppreviewfm.h"
#include "script/host/scriptvariant.h"

#include <QApplication>

namespace tamsel::reports {

// Wraps the text in single quotes and doubles each inner quote, so it's becomes 'it''s';
// VariableText turns that back into it's.
QString QuotedVariableText(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// A null value gives an empty text; any other value is first turned into text the way the report
// engine shows it.
QString VariableText(const QVariant& value) {
    QString t = value.isNull() ? QString() : report::RepValueToText(value);
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        // A quoted text: the quotes go, doubled inner quotes become single.
        t = t.mid(1, t.size() - 2);
        return t.replace(QLatin1String("''"), QLatin1String("'"));
    }
    // An unmatched quote at either end is dropped on its own, so 'abc gives abc; a lone ' is too
    // short for the branch above and ends up as an empty text.
    if (t.startsWith(QLatin1Char('\'')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char('\'')))
        t.chop(1);
    return t;
}

namespace {

// Shared by both close routines, always with a preview window that is still alive.
void closePreview(TRepPreviewFm* fm) {
    fm->hide();
    fm->close();
}

} // namespace

quint16 DispatchReports(host::TScriptEngine* engine, void*, host::TProcedure* proc, host::TVarList* params,
                        host::TScriptVariant* result) {
    // Every routine answers 0 here; errors leave as exceptions and are left to GuardedCall.
    return host::GuardedCall(engine, false, [&]() -> quint16 {
        TRepDataMd* md = TRepDataMd::Instance();
        const QString n = host::CalledName(proc);
        // Reached when a script calls the unit before the data module has been created.
        if (!md)
            throw data::EDataError(QStringLiteral("REPORTS.%1 is not available yet").arg(n));
        if (n == QLatin1String("REPPREVIEW")) {
            // PreviewReport takes no id, so the id is put on the module before it is called; the
            // second argument is passed through as PreviewReport's flag.
            md->CurrentReportId = host::ArgInt(params, 0);
            LastReportId() = md->CurrentReportId;
            md->PreviewReport(host::ArgBool(params, 1));
        } else if (n == QLatin1String("REPPRINT")) {
            md->CurrentReportId = host::ArgInt(params, 0);
            LastReportId() = md->CurrentReportId;
            md->PrintReport();
        } else if (n == QLatin1String("REPDESIGN")) {
            // Unlike preview and print, design also clears the current report name, so only the id
            // is set on the module for it.
            md->CurrentReportId = host::ArgInt(params, 0);
            md->CurrentReportName.clear();
            LastReportId() = md->CurrentReportId;
            md->DesignReport();
        } else if (n == QLatin1String("REPFINDBYNAME")) {
            host::SetResultInt(result, md->FindReportByName(host::ArgStr(params, 0)));
        } else if (n == QLatin1String("REPSETVAR")) {
            // The script value is stored as it converts to a variant, unlike REPSETVARSTR, which
            // stores a quoted text.
            md->SetVar(host::ArgStr(params, 0), host::ScriptValueAsVariant(engine, host::Arg(params, 1)));
        } else if (n == QLatin1String("REPSETVARSTR")) {
            md->SetVar(host::ArgStr(params, 0), QuotedVariableText(host::ArgStr(params, 1)));
        } else if (n == QLatin1String("REPGETVARSTR")) {
            host::SetResultStr(result, VariableText(md->GetVar(host::ArgStr(params, 0))));
        } else if (n == QLatin1String("REPGETVAR")) {
            // Without a result slot the variable is not read at all; with one, the value is
            // written through whatever variable reference the slot holds.
            if (result)
                host::VariantAsScriptValue(engine, md->GetVar(host::ArgStr(params, 0)), engine::FollowVarRef(result));
        } else if (n == QLatin1String("REPDELVAR")) {
            md->DelVar(host::ArgStr(params, 0));
        } else if (n == QLatin1String("REPCLEARVARS")) {
            md->ClearVars();
        } else if (n == QLatin1String("REPIMPORTSQL")) {
            md->ImportSQL(host::ArgInt(params, 0));
        } else if (n == QLatin1String("REPCLICKMEMOSETPROP")) {
            // Has an effect only while a drill-down click is being handled.
            ClickMemoSetProp(host::ArgStr(params, 0), host::ArgStr(params, 1));
        } else if (n == QLatin1String("REPCLOSEPREVIEW")) {
            // The window may have been closed and freed by the user already.
            if (TRepPreviewFm* fm = md->CurrentPreview.data())
                closePreview(fm);
        } else if (n == QLatin1String("REPCLOSEPREVIEWNAME")) {
            // The first top-level window whose object name matches, ignoring case, ends the
            // search, even when it is not a preview and so stays open.
            const QString name = host::ArgStr(params, 0);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                    if (auto* fm = qobject_cast<TRepPreviewFm*>(w))
                        closePreview(fm);
                    break;
                }
        }
        // Unknown routine names fall through to here and do nothing.
        return 0;
    });
}

} // namespace tamsel::reports
