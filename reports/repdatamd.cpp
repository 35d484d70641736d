/*
 * Implements the report data module. Construction registers the report functions and the dataset
 * and object classes and builds the export filters; only the outermost instance installs the
 * program's formatting, editors, preview, XLS and designer hooks, and its destruction removes
 * them. Instances form a stack through current() and previous_, so Instance() returns the newest.
 * The file also holds the printer set-up flow, the loading of the speller's scales from MX_STR,
 * the script variables copied into a report before a run, and the report datasets attached to the
 * scripts' SQL objects.
 */
#include "reports/repdatamd.h"

#include "data/localsettings.h"
#include "data/messagebox.h"
#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectnav.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/repformat.h"
#include "platform/report/reprender.h"
#include "platform/reportdesign/repdesignerui.h"
#include "platform/reportdesign/repobjecteditors.h"
#include "platform/widgets/reppreview.h"
#include "reports/datasets/registration.h"
#include "reports/printerselect.h"
#include "reports/repdesignerui.h"
#include "reports/repdispatch.h"
#include "reports/repdrilldown.h"
#include "reports/reportfunctions.h"
#include "reports/repobjectclasses.h"
#include "reports/repsqldataset.h"
#include "reports/xls/xlsexport.h"
#include "reports/xlsexportfm.h"
#include "script/host/lib_reports.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QVariantMap>
#include <stdexcept>

namespace tamsel::reports {

namespace {

// Holds the newest live module; each constructor pushes itself here and keeps the old value in
// previous_.
TRepDataMd*& current() {
    static TRepDataMd* module = nullptr;
    return module;
}


// Every row of a query on connection 0, each as column name -> value.
QList<TSpellerScaleRow> ReadScaleRows(const QString& objectName, const QString& sql) {
    // The guard frees the named SQL object when the function leaves, including when SQLOpen or a
    // read throws.
    data::TScopedSQL guard(objectName);
    data::SetSQLText(guard.Handle(), sql, true);
    data::SQLOpen(guard.Handle());
    const dataset::TDataSet& ds = data::SQLObjectOf(guard.Handle()).DataSet;
    QList<TSpellerScaleRow> rows;
    while (!data::SQLEof(guard.Handle())) {
        QVariantMap columns;
        // Every field of the current record goes into the map under its field name before
        // ScaleRowFromRecord turns it into a row.
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const dataset::TField& f = ds.field(i);
            columns.insert(f.fieldName(), f.value());
        }
        rows << ScaleRowFromRecord(columns);
        data::SQLNext(guard.Handle());
    }
    return rows;
}

// The system's print dialog, starting at the printer selected last.
int SystemPrinterSetupDialog(const QStringList& printers) {
    // Thrown so that PrinterSetup shows its missing-default-printer box instead of an empty
    // dialog.
    if (printers.isEmpty())
        throw std::runtime_error("no printer installed");
    QPrinter printer;
    const QString current = ProgramPrinterName();
    if (!current.isEmpty())
        printer.setPrinterName(current);
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("Настройка принтера"));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // A printer the dialog offers that is not in the list yields -1, which PrinterSetup treats
    // like a cancel.
    return int(printers.indexOf(printer.printerName()));
}

// An empty function here means the system dialog runs; SetPrinterSetupDialog swaps in a test's
// dialog.
TPrinterSetupDialog& printerSetupDialog() {
    static TPrinterSetupDialog dialog;
    return dialog;
}

// The preview control's dialogs, with the program's message boxes.
class TProgramPreviewUi : public report::TRepQtPreviewUi {
public:
    void ShowError(QWidget*, const QString& text) override { data::ShowError(text); }
    void ShowInfo(QWidget*, const QString& text) override { data::ShowInfo(text); }
};

TProgramPreviewUi& programPreviewUi() {
    static TProgramPreviewUi ui;
    return ui;
}

report::TRepQtObjectEditors& designerEditors() {
    static report::TRepQtObjectEditors editors;
    return editors;
}

} // namespace

// Starts at 0, with an empty name, until a report or print form is opened.
int& LastReportId() {
    static int id = 0;
    return id;
}

QString& LastReportName() {
    static QString name;
    return name;
}

TPrinterSetupDialog SetPrinterSetupDialog(TPrinterSetupDialog dialog) {
    TPrinterSetupDialog previous = printerSetupDialog();
    printerSetupDialog() = std::move(dialog);
    return previous;
}

void TRepDataMd::PrinterSetup(bool Store) {
    const QStringList printers = CurrentPrinterList().printerNames();
    int chosen = -1;
    try {
        // Any std::exception from either dialog, not only the no-printer case, ends in the same
        // error box.
        chosen = printerSetupDialog() ? printerSetupDialog()(printers) : SystemPrinterSetupDialog(printers);
    } catch (const std::exception&) {
        data::ShowError(QStringLiteral("Не установлен принтер по умолчанию в системе.\rДля корректной работы "
                                       "программы необходимо его установить."));
        return;
    }
    // Nothing is stored without Store, on a cancel (-1), or for an index outside the list as it
    // was read before the dialog.
    if (!Store || chosen < 0 || chosen >= printers.size())
        return;
    data::LocalSettings().ProgramPrinterIndex = chosen;
    // Re-reads the list and sets ProgramPrinterName from the new index, showing a box if the
    // printer has vanished in the meantime.
    SelectProgramPrinter(true);
}

// previous_ is taken before current() is overwritten, so the destructor can restore it.
TRepDataMd::TRepDataMd() : speller_(std::make_unique<TFormatSpeller>()), previous_(current()) {
    current() = this;
    RegisterReportFunctionLibraries();
    RegisterReportDataSetClasses();
    RegisterReportObjectClasses();
    // Filters are pushed in the order ExportFilters() returns them; the three image filters differ
    // only in caption, mask and format.
    filters_.push_back(std::make_unique<report::TRepPdfExport>());
    filters_.push_back(std::make_unique<report::TRepCsvExport>());
    filters_.push_back(std::make_unique<report::TRepHtmlExport>());
    filters_.push_back(std::make_unique<report::TRepTextExport>());
    filters_.push_back(std::make_unique<report::TRepRtfExport>());
    filters_.push_back(std::make_unique<report::TRepImageExport>(QStringLiteral("Рисунок JPEG (*.jpg)"),
                                                                 QStringLiteral("*.jpg"), "JPG"));
    filters_.push_back(std::make_unique<report::TRepImageExport>(QStringLiteral("Рисунок PNG (*.png)"),
                                                                 QStringLiteral("*.png"), "PNG"));
    filters_.push_back(std::make_unique<report::TRepImageExport>(QStringLiteral("Рисунок BMP (*.bmp)"),
                                                                 QStringLiteral("*.bmp"), "BMP"));
    filters_.push_back(std::make_unique<xls::TfrXLSExport>());
    // Set by every instance but cleared only when the outermost one is destroyed.
    host::SetReportsDispatcher(&DispatchReports);
    if (!previous_) {
        // Reports write numbers and dates as the rest of the program does,
        // whatever the machine's locale: "1 945,00", "31.12.2024".
        report::RepFormatSettings() = report::TRepFormatSettings();
        // The designer's editors for every report object, the dataset
        // components' included: the one place property editors come from.
        report::SetRepObjectEditors(&designerEditors());
        // Drill-down lines are the program's: memos neither print nor export them.
        report::SetRepUnprintedLinesRule(&DrillDownFirstLine);
        // The preview, XLS-export and designer hooks set here are reset to null by the outermost
        // destructor; the number format is not.
        report::SetRepPreviewUi(&programPreviewUi());
        xls::SetXLSExportDialog(&RunXLSExportForm);
        report::SetRepDesignerUi(&ProgramDesignerUi());
    }
}

TRepDataMd::~TRepDataMd() {
    // Every instance frees its previews first, whether current or not, before its dataset classes
    // are unregistered.
    FreeAllPreviews();
    UnregisterReportDataSetClasses();
    // Only the newest module restores the previous one; the outermost also unregisters the object
    // classes and clears the hooks.
    if (current() == this) {
        current() = previous_;
        if (!previous_) {
            UnregisterReportObjectClasses();
            host::SetReportsDispatcher(nullptr);
            report::SetRepUnprintedLinesRule({});
            report::SetRepObjectEditors(nullptr);
            report::SetRepPreviewUi(nullptr);
            xls::SetXLSExportDialog(nullptr);
            report::SetRepDesignerUi(nullptr);
        }
    }
}

TRepDataMd* TRepDataMd::Instance() { return current(); }

void TRepDataMd::LoadSpellerScales() {
    // Re-created before reading, so if either query throws, the speller keeps only its built-in
    // scales.
    speller_ = std::make_unique<TFormatSpeller>();
    const QList<TSpellerScaleRow> money =
        ReadScaleRows(QStringLiteral("MX_SQLMoney"), QStringLiteral("select * from MX_STR where isint=0"));
    const QList<TSpellerScaleRow> integers =
        ReadScaleRows(QStringLiteral("MX_SQLInt"), QStringLiteral("select * from MX_STR where isint=1"));
    // Scales reach the speller only after both queries have succeeded.
    speller_->LoadScales(money, integers);
}

// ---------------------------------------------------------------------------
// Variables

void TRepDataMd::SetVar(const QString& Name, const QVariant& Value) {
    // The category entry is set on every call, so it exists again after ClearVars.
    ReportVariables.Set(kExternalVariables, QString());
    ReportVariables.Set(Name, Value);
}

void TRepDataMd::SetVarLiteral(const QString& Name, const QString& Value) {
    ReportVariables.Set(kExternalVariables, QString());
    ReportVariables.SetLiteral(Name, Value);
}

QVariant TRepDataMd::GetVar(const QString& Name) const { return ReportVariables.Value(Name); }

void TRepDataMd::DelVar(const QString& Name) { ReportVariables.Delete(Name); }

void TRepDataMd::CopyVarsToReport(bool Design) {
    report::TRepReport& r = Design ? frDesReport : frReport1;
    for (int i = 0; i < ReportVariables.Count(); ++i) {
        const report::TRepVariable& v = ReportVariables.At(i);
        // Each variable keeps its literal flag, so drill-down values stay plain text rather than
        // expressions.
        r.Variables.Put(v.Name, v.Value, v.Literal);
    }
}

// ---------------------------------------------------------------------------
// Report datasets of SQL objects

void TRepDataMd::ImportSQL(int Index) {
    // Scripts pass the -1 of a FindSQL that found nothing on purpose.
    if (Index < 0)
        return;
    if (!data::IsRegistryHandle(Index))
        throw data::EDataError(QStringLiteral("RepImportSQL: нет SQL-объекта %1 (номера от 0 до 500)")
                                   .arg(Index));
    // A free slot has no entry, so SQLEntryOf is called only when SQLObjectOrNull finds an object.
    data::TSQLObjectEntry* entry = data::SQLObjectOrNull(Index) ? &data::SQLEntryOf(Index) : nullptr;
    // For a free slot or an existing wrapper nothing is created, so a second call keeps the first
    // dataset.
    if (!entry || entry->ReportWrapper)
        return;
    entry->ReportWrapper = std::make_unique<TRepSQLDataSet>(Index, entry->Name + QStringLiteral("_SCRIPT"));
}

} // namespace tamsel::reports
