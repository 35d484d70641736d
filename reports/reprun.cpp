// Running a template: previews in numbered windows, printing without a
// dialog, and freeing the previews at logout.
#include "reports/repdatamd.h"

#include "data/messageboxui.h"
#include "data/windowlist.h"
#include "platform/report/repcommon.h"
#include "platform/report/reprender.h"
#include "reports/printerselect.h"
#include "reports/repdrilldown.h"
#include "reports/reppreviewfm.h"

#include <QApplication>
#include <QPrinter>

namespace tamsel::reports {

namespace {

TReportPrintTarget& printTarget() {
    // A function-local static that starts empty, and while it is empty PrintReport prints on the
    // program printer.
    static TReportPrintTarget target;
    return target;
}

// Uses the program printer when one is named, otherwise the system default. It throws ERepError
// when the printer is not valid, e.g. when no printer is installed.
void printOnProgramPrinter(const report::TRepPreparedReport& pages, int copies, bool collate) {
    QPrinter printer(QPrinter::HighResolution);
    if (!ProgramPrinterName().isEmpty())
        printer.setPrinterName(ProgramPrinterName());
    if (!printer.isValid())
        throw report::ERepError(QStringLiteral("Нет принтера для печати"));
    printer.setDocName(pages.Title);
    report::RepPrintPages(printer, pages, copies, collate);
}

// The run report is cleared at the end of every preview and printout.
struct ClearRunReport {
    report::TRepReport& report;
    // Runs at scope exit, so the run report is cleared on a normal return and also when loading or
    // Prepare throws.
    ~ClearRunReport() { report.Clear(); }
};

} // namespace

// Returns the previous target so the caller can put it back.
TReportPrintTarget SetReportPrintTarget(TReportPrintTarget target) {
    TReportPrintTarget previous = printTarget();
    printTarget() = std::move(target);
    return previous;
}

void TRepDataMd::PreviewReport(bool Modal) {
    // Declared first so that every path out of this method clears frReport1, the unattended one
    // and exceptions included.
    ClearRunReport clear{frReport1};
    LoadReport(false);
    if (Unattended) {
        // Prepared as for a window, so that a template that fails fails
        // here too; then the caption is all there is to show.
        ++PreviewCounter;
        CurrentPreview = nullptr;
        const QString name = QStringLiteral("FrPreviewFm") + QString::number(PreviewCounter);
        // The window name is passed in single quotes, e.g. 'FrPreviewFm4', so the report receives
        // it as a string literal.
        SetVar(QStringLiteral("PreviewWindowName"), QLatin1Char('\'') + name + QLatin1Char('\''));
        CopyVarsToReport(false);
        frReport1.Prepare();
        data::PrintUnattendedLine(frReport1.Title + QStringLiteral(" - просмотр") + QLatin1Char(' ') +
                                  QString::number(PreviewCounter) + kNotShownUnattended);
        return;
    }
    auto* fm = new TRepPreviewFm();
    // The guarded pointer becomes null once the window is deleted, so a later drill-down click
    // does not reach a freed window.
    const QPointer<TRepPreviewFm> window(fm);
    CurrentPreview = fm;
    ++PreviewCounter;
    const QString name = QStringLiteral("FrPreviewFm") + QString::number(PreviewCounter);
    fm->setObjectName(name);
    SetVar(QStringLiteral("PreviewWindowName"), QLatin1Char('\'') + name + QLatin1Char('\''));
    CopyVarsToReport(false);
    fm->setWindowTitle(frReport1.Title + QStringLiteral(" - просмотр") + QLatin1Char(' ') +
                       QString::number(PreviewCounter));
    fm->WindowNumber = PreviewCounter;
    frReport1.OnObjectClick = [window](report::TRepPreparedReport& pages, int, report::TRepView& view) {
        ReportObjectClick(window, pages, view);
    };
    frReport1.OnMouseOverObject = [](report::TRepPreparedReport&, int, report::TRepView& view,
                                     Qt::CursorShape& cursor) { ReportMouseOverObject(view, cursor); };
    std::shared_ptr<report::TRepPreparedReport> pages;
    try {
        pages = frReport1.Prepare();
    } catch (...) {
        // A preparation failure frees the new window before the exception goes on, so no empty
        // preview stays open.
        data::FreeWindow(fm);
        throw;
    }
    fm->frPreview1->SetReport(pages);
    // exec blocks until the window closes; show returns at once, and the prepared pages stay alive
    // through the shared pointer the preview holds.
    if (Modal)
        fm->exec();
    else
        fm->show();
}

void TRepDataMd::PrintReport() {
    ClearRunReport clear{frReport1};
    LoadReport(false);
    CopyVarsToReport(false);
    const std::unique_ptr<report::TRepPreparedReport> pages = frReport1.Prepare();
    // A target installed through SetReportPrintTarget receives the pages in place of the printer.
    // Both paths use the prepared copy count and collate.
    if (printTarget())
        printTarget()(*pages, pages->Copies, true);
    else
        printOnProgramPrinter(*pages, pages->Copies, true);
}

void TRepDataMd::FreeAllPreviews() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fm = qobject_cast<TRepPreviewFm*>(w)) {
            // Cleared first so that listed previews are freed too, since being listed is what
            // otherwise keeps a preview alive.
            fm->isInWindowList = false;
            data::FreeWindow(fm);
        }
}

} // namespace tamsel::reports
