// Drill-down from a preview: a memo whose text has a tag line among its
// first three lines opens another report ("<NEWREPORT>") or runs a
// procedure of the script loaded last ("<NEWPROCEDURE>", "<NEWSCRIPT>");
// the lines after the tag are name=value pairs (REPORTNAME, REPORTID,
// PROCNAME, and report variables, which are stored as literal texts: a
// value is never evaluated as an expression). The text read is the memo's
// text on the prepared page.
//
// While the click is handled the clicked memo is remembered, with its
// window and the pages it lies on, so that the procedure can change it
// (RepClickMemoSetProp) and the window shows the change.
#pragma once

#include "platform/report/repprepared.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace tamsel::reports {

class TRepPreviewFm;

enum class TDrillDownMode { None, Report, Procedure };

// The mode of the first tag among the first three lines; tagLine receives
// its index.
TDrillDownMode DrillDownMode(const report::TRepView& view, int* tagLine = nullptr);

// The first line of a text that belongs to a drill-down (its tag line, with
// the name=value lines after it), -1 when the text has no tag: the lines
// a memo never prints nor exports (the engine's unprinted-lines rule).
int DrillDownFirstLine(const QString& text);

// The hand cursor over a drill-down memo.
void ReportMouseOverObject(report::TRepView& view, Qt::CursorShape& cursor);
// A click on an object of the pages that window shows.
void ReportObjectClick(const QPointer<TRepPreviewFm>& window, report::TRepPreparedReport& pages,
                       report::TRepView& view);

struct TClickedMemo {
    QPointer<TRepPreviewFm> Window;
    std::shared_ptr<report::TRepPreparedReport> Pages; // keeps the memo alive
    report::TRepView* View = nullptr;
};
// The memo being clicked; null outside a drill-down.
const TClickedMemo* ClickedMemo();

// FILLCOLOR, FRAMECOLOR, FRAMEWIDTH, TEXT or VISIBLE of the clicked memo,
// then the memo's window repaints; outside a drill-down nothing happens.
void ClickMemoSetProp(const QString& PropName, const QString& PropValue);

} // namespace tamsel::reports
