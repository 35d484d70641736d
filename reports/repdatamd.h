// The report data module: created at start-up after the parameter dialog
// and destroyed in reverse order at exit.
//
// It turns a template stored in MX_REP into a preview, a printout or a run
// of the designer: it holds the run report (loaded for a preview or a
// printout and cleared afterwards) and the design report, the export
// filters the preview's save offers, the report variables that scripts set
// (copied into a report's dictionary before each run), the report datasets
// of the scripts' SQL objects, the numbering of the preview windows and the
// number speller. It serves the REPORTS script unit (repdispatch.h) and
// the drill-down of the preview windows (repdrilldown.h).
//
// Each preview window owns the pages it shows, so a drill-down that loads
// the run report again (a second preview from inside a modal one) never
// touches what an open window shows.
#pragma once

#include "data/messageboxui.h"
#include "platform/report/reptemplate.h"
#include "reports/speller.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::report {
class TRepExportFilter;
}

namespace tamsel::reports {

class TRepPreviewFm;

// What an unattended run prints after the caption of a window it does not show.
inline const QString& kNotShownUnattended = data::kNotShownUnattended;

// The category line the scripts' variables are listed under.
inline const QString kExternalVariables = QStringLiteral(" ВНЕШНИЕ ПЕРЕМЕННЫЕ");

class TRepDataMd {
public:
    TRepDataMd();
    ~TRepDataMd();
    TRepDataMd(const TRepDataMd&) = delete;
    TRepDataMd& operator=(const TRepDataMd&) = delete;

    // The module created at start-up; null before and after.
    static TRepDataMd* Instance();

    report::TRepReport frReport1;   // the run report
    report::TRepReport frDesReport; // the design report

    report::TRepVariables ReportVariables;
    int CurrentReportId = -1;
    QString CurrentReportName;
    int DesignReportId = 0;
    // The preview opened last; null once that window is gone.
    QPointer<TRepPreviewFm> CurrentPreview;
    // The number of the preview opened last.
    int PreviewCounter = 0;
    // An unattended run (a command-line run that closes when done, the
    // script runner): previews and the designer show no window, so that
    // nothing waits for a user. A preview prepares the report and prints its
    // caption to standard error, the designer its caption; the script goes on.
    bool Unattended = false;

    // Loads template CurrentReportId into the design or the run report; the
    // template's NAME becomes LastReportName and the report's title. Throws
    // when there is no such template, and, for a run, when the template is
    // still empty (a design load starts an empty report then).
    void LoadReport(bool Design);
    // ID of the template (not a folder) whose NAMEUP is the upper-cased
    // name; -1 when none. The name is bound as a parameter.
    int FindReportByName(const QString& Name);
    // Loads, prepares and shows the current template in a new numbered
    // preview window; modal: returns when the window closes.
    void PreviewReport(bool Modal);
    // Loads, prepares and prints the current template on the program
    // printer without a dialog: all pages, the template's copies, collated.
    void PrintReport();
    // Asks, then opens the current template in the designer.
    void DesignReport();
    // Writes the design report into MX_REP.REPDATA of DesignReportId;
    // false (after the error box) when that fails or no such row exists.
    bool SaveReportToDatabase();
    // The save dialog, then the design report to that file; false when cancelled.
    bool SaveReportToFile();
    // The designer's save event.
    void DesignerSaveReport(QString& ReportName, bool SaveAs, bool& Saved);

    // Sets a variable (after the category line); a text value is an expression.
    void SetVar(const QString& Name, const QVariant& Value);
    // Sets a variable to a text that stands for itself (drill-down values).
    void SetVarLiteral(const QString& Name, const QString& Value);
    QVariant GetVar(const QString& Name) const;
    void DelVar(const QString& Name);
    void ClearVars() { ReportVariables.Clear(); }
    void CopyVarsToReport(bool Design);

    // Gives SQL object Index (0..500) its report dataset, named after the
    // object + "_SCRIPT" on the IMPORT form; a negative index, a free slot
    // or a second call does nothing; an index above 500 raises.
    void ImportSQL(int Index);

    // Runs the printer set-up dialog (see PrinterSetupDialog). A dialog that
    // fails (no printer to set up) shows the error box about the missing
    // default printer. With Store and the dialog confirmed, the chosen
    // printer becomes the program printer: ProgramPrinterIndex := its index,
    // then SelectProgramPrinter(true).
    void PrinterSetup(bool Store);

    // Frees and re-creates the speller, then loads its money scales from
    // "select * from MX_STR where isint=0" (SQL object "MX_SQLMoney") and its
    // integer scales from "... where isint=1" ("MX_SQLInt") on connection 0.
    // Both SQL objects are freed whatever happens; an exception (a missing
    // table, say) goes on to the caller and leaves the built-in scales.
    void LoadSpellerScales();

    // The speller reports use; never null while the module lives.
    TFormatSpeller* Speller() const { return speller_.get(); }

    // Frees every open preview window (the logout, before the counter
    // returns to 0).
    void FreeAllPreviews();

    // The export filters the preview's save offers.
    const std::vector<std::unique_ptr<report::TRepExportFilter>>& ExportFilters() const { return filters_; }

private:
    std::unique_ptr<TFormatSpeller> speller_;
    std::vector<std::unique_ptr<report::TRepExportFilter>> filters_;
    TRepDataMd* previous_ = nullptr;
};

// The id and name of the report or print form opened last (SYSREPID,
// SYSREPNAME).
int& LastReportId();
QString& LastReportName();

// The printer set-up dialog over the installed printers: the chosen
// printer's index in that list, or -1 when the user cancelled; throws when
// the dialog cannot run. A seam, so tests answer it themselves.
using TPrinterSetupDialog = std::function<int(const QStringList& printers)>;
// Installs dialog and returns the previous one; an empty function restores
// the system's print dialog.
TPrinterSetupDialog SetPrinterSetupDialog(TPrinterSetupDialog dialog);

// Where a printout without a dialog goes: the program printer, unless a
// test installs its own target.
using TReportPrintTarget = std::function<void(const report::TRepPreparedReport& report, int copies, bool collate)>;
TReportPrintTarget SetReportPrintTarget(TReportPrintTarget target);

// The designer: runs modally over the design report and calls onSave when
// the user saves. The program's designer (platform/reportdesign) runs
// unless another one is installed here (tests install their own).
using TReportDesignerSave = std::function<void(QString& reportName, bool saveAs, bool& saved)>;
using TReportDesigner = std::function<void(report::TRepReport& report, const TReportDesignerSave& onSave)>;
TReportDesigner SetReportDesigner(TReportDesigner designer);

// The file dialog of SaveReportToFile: a file name (starting with the
// proposed one) or false when cancelled. A seam for tests.
using TReportSaveDialog = std::function<bool(QString& fileName, const QString& filter)>;
TReportSaveDialog SetReportSaveDialog(TReportSaveDialog dialog);

} // namespace tamsel::reports
