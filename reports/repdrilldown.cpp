/*
 * Finds drill-down tags in memo text and acts on a click in a preview: the tag decides whether
 * another report opens or a script procedure runs, and the name=value lines under it pick the
 * target and set report variables. For the length of one click a file-level record holds the
 * clicked memo, its window and a shared hold on its pages, so ClickMemoSetProp can change that
 * memo and repaint its window. The record is emptied when the click handler returns or throws. The
 * hover cursor and the search for unprinted lines use the same tag search.
 */
#include "reports/repdrilldown.h"

#include "data/strutils.h"
#include "platform/report/reprender.h"
#include "reports/repdatamd.h"
#include "reports/reppreviewfm.h"
#include "script/host/scriptdm.h"

#include <optional>

namespace tamsel::reports {

using report::TRepMemoView;
using report::TRepView;

namespace {

// Empty outside ReportObjectClick, which alone sets and resets it.
std::optional<TClickedMemo>& clicked() {
    static std::optional<TClickedMemo> memo;
    return memo;
}

// Views other than memos give no lines, so they never carry a drill-down.
QStringList linesOf(const TRepView& view) {
    if (view.Kind() != report::TRepViewKind::Memo)
        return {};
    return report::RepTextLines(static_cast<const TRepMemoView&>(view).Text);
}

// Turns a colour name into the ARGB value that the view's colour fields store.
QRgb rgbOfName(const QString& name) { return data::ColorFromTColor(data::ColorByName(name)).rgba(); }

} // namespace

namespace {
TDrillDownMode tagOf(const QStringList& lines, int* tagLine) {
    for (int i = 0; i < std::min<int>(int(lines.size()), 3); ++i) {
        const QString tag = lines.at(i).trimmed().toUpper();
        TDrillDownMode mode = TDrillDownMode::None;
        if (tag == QLatin1String("<NEWREPORT>"))
            mode = TDrillDownMode::Report;
        else if (tag == QLatin1String("<NEWPROCEDURE>") || tag == QLatin1String("<NEWSCRIPT>"))
            mode = TDrillDownMode::Procedure;
        if (mode != TDrillDownMode::None) {
            if (tagLine)
                *tagLine = i;
            return mode;
        }
    }
    return TDrillDownMode::None;
}
} // namespace

TDrillDownMode DrillDownMode(const TRepView& view, int* tagLine) { return tagOf(linesOf(view), tagLine); }

// A text without any '<' cannot hold a tag and is answered without being split into lines.
int DrillDownFirstLine(const QString& text) {
    if (!text.contains(QLatin1Char('<')))
        return -1;
    int tagLine = -1;
    return tagOf(report::RepTextLines(text), &tagLine) == TDrillDownMode::None ? -1 : tagLine;
}

void ReportMouseOverObject(TRepView& view, Qt::CursorShape& cursor) {
    if (DrillDownMode(view) != TDrillDownMode::None)
        cursor = Qt::PointingHandCursor;
}

const TClickedMemo* ClickedMemo() { return clicked() ? &*clicked() : nullptr; }

void ReportObjectClick(const QPointer<TRepPreviewFm>& window, report::TRepPreparedReport& pages, TRepView& view) {
    int tagLine = -1;
    const TDrillDownMode mode = DrillDownMode(view, &tagLine);
    if (mode == TDrillDownMode::None)
        return;
    TRepDataMd* md = TRepDataMd::Instance();
    if (!md)
        return;
    // The pages stay alive through this click even if the procedure closes
    // their window.
    std::shared_ptr<report::TRepPreparedReport> keep;
    // The shared pointer is taken only when the window still exists and shows these very pages;
    // otherwise nothing holds the pages beyond the caller.
    if (window && window->frPreview1->Report().get() == &pages)
        keep = window->frPreview1->Report();
    clicked() = TClickedMemo{window, keep, &view};
    // Clears the record on every exit, including an exception from setting variables, the
    // procedure or the preview.
    struct Forget {
        ~Forget() { clicked().reset(); }
    } forget;

    QString target;
    int targetId = -1;
    const QStringList lines = linesOf(view);
    // Reading starts after the tag line; lines above it are not parsed.
    for (int i = tagLine + 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are trimmed and upper-cased while values are kept exactly, spaces included; a line
        // without '=' or with an empty key is skipped.
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1);
        if (key.isEmpty())
            continue;
        // A later line with the same key overrides an earlier one. Keys that do not belong to the
        // mode, such as PROCNAME under <NEWREPORT>, fall to the last branch and become variables.
        if (mode == TDrillDownMode::Procedure && key == QLatin1String("PROCNAME")) {
            target = value;
        } else if (mode == TDrillDownMode::Report && key == QLatin1String("REPORTNAME")) {
            target = value;
        } else if (mode == TDrillDownMode::Report && key == QLatin1String("REPORTID")) {
            bool ok = false;
            // A REPORTID that does not read as an integer resets the id to -1, so a REPORTNAME can
            // still be used.
            targetId = value.trimmed().toInt(&ok);
            if (!ok)
                targetId = -1;
        } else {
            md->SetVarLiteral(key, value);
        }
    }
    if (mode == TDrillDownMode::Procedure) {
        // Without a script host no procedure is called, but the variables set above stay set.
        if (host::TScriptDm* host = host::TScriptDm::Instance())
            host::CallProcedureByName(host->Engine(), target);
        return;
    }
    // An id given outright takes precedence over REPORTNAME; REPORTNAME=Sales alone asks
    // FindReportByName("Sales"), and a negative answer opens nothing.
    if (targetId < 0 && !target.isEmpty())
        targetId = md->FindReportByName(target);
    if (targetId >= 0) {
        // PreviewReport takes no id, so the found id is put on the module and into LastReportId
        // first.
        md->CurrentReportId = targetId;
        LastReportId() = targetId;
        md->PreviewReport(false);
    }
}

void ClickMemoSetProp(const QString& PropName, const QString& PropValue) {
    const TClickedMemo* memo = ClickedMemo();
    // Outside a click, or without a recorded view, nothing happens.
    if (!memo || !memo->View)
        return;
    TRepView& v = *memo->View;
    const QString name = PropName.trimmed().toUpper();
    // A width text that is not an integer gives 1, and a visibility text that does not read as a
    // boolean gives false.
    if (name == QLatin1String("FILLCOLOR"))
        v.FillColor = rgbOfName(PropValue);
    else if (name == QLatin1String("FRAMECOLOR"))
        v.Frame.Color = rgbOfName(PropValue);
    else if (name == QLatin1String("FRAMEWIDTH"))
        v.Frame.Width = double(data::TextToIntDef(PropValue, 1));
    else if (name == QLatin1String("TEXT")) {
        // TEXT changes only memos; for any other view nothing is set, yet the window still
        // repaints.
        if (v.Kind() == report::TRepViewKind::Memo)
            static_cast<TRepMemoView&>(v).Text = PropValue;
    } else if (name == QLatin1String("VISIBLE"))
        v.Visible = data::TextToBoolDef(PropValue, false);
    else
        return;
    // An unknown property name has returned before this, so only a recognised one repaints; a
    // window already closed is skipped.
    if (memo->Window)
        memo->Window->frPreview1->Repaint();
}

} // namespace tamsel::reports
