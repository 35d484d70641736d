// Templates in MX_REP: loading into the run or design report, finding by
// name, the designer's saves to the table and to a file.
#include "reports/repdatamd.h"

#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/transaction.h"
#include "platform/reportdesign/repdesigner.h"
#include "reports/repdrilldown.h"
#include "reports/reptemplates.h"
#include "reports/templaterow.h"

#include "platform/widgets/dialogtexts.h"

#include <QFileDialog>

namespace tamsel::reports {

namespace {


TReportDesigner& designer() {
    // Starts empty, and while it is empty DesignReport opens the built-in report::RepDesign.
    static TReportDesigner d;
    return d;
}

TReportSaveDialog& saveDialog() {
    // Starts empty, and while it is empty SaveReportToFile uses SystemSaveDialog.
    static TReportSaveDialog d;
    return d;
}

// Caption and pattern pairs separated by '|'; only the captions reach the Qt dialog.
const QString kTemplateFilter = QStringLiteral("Форма отчета (*.frf)|*.frf|Все файлы (*.*)|*.*");

// Keeps the entries at even positions, so kTemplateFilter gives "Форма отчета (*.frf)" and "Все
// файлы (*.*)", and a trailing caption without a pattern is dropped. fileName is changed only when
// the user accepts; cancelling returns false.
bool SystemSaveDialog(QString& fileName, const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i);
    QFileDialog dialog(nullptr, QStringLiteral("Сохранить форму отчета"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // A name typed without an extension gets .frf.
    dialog.setDefaultSuffix(QStringLiteral("frf"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(fileName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    widgets::SetFileDialogTexts(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    return true;
}

} // namespace

// Returns the previous designer so the caller can put it back.
TReportDesigner SetReportDesigner(TReportDesigner d) {
    TReportDesigner previous = designer();
    designer() = std::move(d);
    return previous;
}

// Returns the previous dialog so the caller can put it back.
TReportSaveDialog SetReportSaveDialog(TReportSaveDialog d) {
    TReportSaveDialog previous = saveDialog();
    saveDialog() = std::move(d);
    return previous;
}

void LoadReportFromSQLField(int slot, const QString& fieldName, report::TRepReport& report, bool allowEmpty) {
    const QByteArray bytes = data::GetFieldAs(slot, fieldName, data::vAsBlob).toByteArray();
    // A blob holding only whitespace counts as empty.
    if (bytes.trimmed().isEmpty()) {
        if (!allowEmpty)
            throw report::ERepError(QStringLiteral("Шаблон отчета пуст"));
        report.Clear();
        return;
    }
    report.LoadFromXml(bytes);
}

void TRepDataMd::LoadReport(bool Design) {
    // Remembers which row is being designed, so a save writes back to it even if CurrentReportId
    // changes while the designer is open.
    if (Design)
        DesignReportId = CurrentReportId;
    report::TRepReport& target = Design ? frDesReport : frReport1;
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(), QStringLiteral(" select id,name,repdata from MX_REP where id=") +
                                       QString::number(CurrentReportId), true);
    data::SQLOpen(sql.Handle());
    // No row for the id is reported with the id, because no name is known yet.
    if (data::SQLEof(sql.Handle()))
        throw report::ERepError(QStringLiteral("Шаблон отчета %1 не найден").arg(CurrentReportId));
    const QString name = data::GetFieldAs(sql.Handle(), QStringLiteral("Name"), data::vAsString).toString();
    // Load errors are raised again with the template's name and id, e.g. "Шаблон отчета "X" (id
    // 12): Шаблон отчета пуст".
    try {
        LoadReportFromSQLField(sql.Handle(), QStringLiteral("REPDATA"), target, Design);
    } catch (const report::ERepError& e) {
        throw report::ERepError(QStringLiteral("Шаблон отчета \"%1\" (id %2): %3")
                                    .arg(name)
                                    .arg(CurrentReportId)
                                    .arg(e.message()));
    }
    // Reached only when loading succeeded, so a failed load keeps the previous last name.
    LastReportName() = name;
    target.Title = name;
    // FileName equal to the template name marks the design report as coming from MX_REP;
    // DesignerSaveReport treats any other FileName as a template loaded from a file.
    target.FileName = name;
    if (Design)
        CurrentReportName = name;
}

int TRepDataMd::FindReportByName(const QString& Name) {
    data::TScopedSQL sql;
    // The name is matched upper-cased against NAMEUP, so the lookup ignores case; folders are
    // excluded.
    data::SetSQLText(sql.Handle(), QStringLiteral(" select ID from MX_REP where NAMEUP=:NAMEUP and ISFOLDER<>1"), true);
    data::SetParamAs(sql.Handle(), QStringLiteral("NAMEUP"), Name.toUpper(), data::vAsString);
    data::SQLOpen(sql.Handle());
    // Returns -1 when the ID field reads as null; otherwise the ID of the current row.
    if (data::FieldIsNull(sql.Handle(), QStringLiteral("ID")))
        return -1;
    return data::GetFieldAs(sql.Handle(), QStringLiteral("ID"), data::vAsInteger).toInt();
}

// Errors are shown here and turned into false, so the designer only learns whether the save
// worked. On success Title and FileName go back to the table name, and the next save counts as a
// table save.
bool TRepDataMd::SaveReportToDatabase() {
    try {
        data::TScopedSQL sql(QStringLiteral("MX_SQL"));
        const QString id = QString::number(DesignReportId);
        data::SetSQLText(sql.Handle(), QStringLiteral(" UPDATE MX_REP SET REPDATA=:REPDATA where id=") + id, true);
        WriteTemplateData(sql.Handle(), QStringLiteral("MX_REP"), DesignReportId, frDesReport.SaveToXml(),
                          QStringLiteral("Шаблон отчета"));
        frDesReport.Title = CurrentReportName;
        frDesReport.FileName = CurrentReportName;
        return true;
    } catch (const std::exception& e) {
        data::ShowErrorWithException(QStringLiteral("Ошибка сохранения отчета в базе данных!"), report::ErrorText(e));
        return false;
    }
}

bool TRepDataMd::SaveReportToFile() {
    // The proposed file name is the template title plus .frf.
    QString fileName = frDesReport.Title + QStringLiteral(".frf");
    const bool chosen = saveDialog() ? saveDialog()(fileName, kTemplateFilter) : SystemSaveDialog(fileName, kTemplateFilter);
    if (!chosen)
        return false;
    try {
        frDesReport.SaveToFile(fileName);
    } catch (const std::exception& e) {
        data::ShowErrorWithException(QStringLiteral("Ошибка сохранения отчета в файл!"), report::ErrorText(e));
        return false;
    }
    // Saving a copy to a file does not change which table template the designer is editing.
    frDesReport.Title = CurrentReportName;
    frDesReport.FileName = CurrentReportName;
    return true;
}

void TRepDataMd::DesignerSaveReport(QString& ReportName, bool SaveAs, bool& Saved) {
    if (SaveAs) {
        SaveReportToFile();
        Saved = false; // a copy in a file does not save the template
        return;
    }
    // True when the designer holds a template opened from a file, whose FileName is then not the
    // table name; the question then names both the file and the table template.
    const bool fileVariant = frDesReport.FileName != CurrentReportName;
    const QString question =
        fileVariant ? QStringLiteral("Сохранить ") + QStringLiteral(" файл ") + QLatin1Char('"') + frDesReport.FileName +
                          QLatin1Char('"') + QStringLiteral(" как печатную форму ") + QLatin1Char('"') +
                          CurrentReportName + QLatin1Char('"') + QLatin1Char('?')
                    : QStringLiteral("Сохранить ") + QStringLiteral(" печатную форму ") + QLatin1Char('"') +
                          frDesReport.Title + QLatin1Char('"') + QLatin1Char('?');
    Saved = data::AskYesNo(question) == data::mrYes;
    if (!Saved)
        return;
    Saved = SaveReportToDatabase();
    // The designer is given the table name back only after a file-loaded template was written to
    // the table.
    if (Saved && fileVariant)
        ReportName = CurrentReportName;
}

void TRepDataMd::DesignReport() {
    if (data::AskYesNo(QStringLiteral("Загрузить ") + QStringLiteral(" печатную форму ") + CurrentReportName +
                       QStringLiteral(" в редактор?")) != data::mrYes)
        return;
    frDesReport.Clear();
    // Clears the design report and ends design mode on every exit: a refusal, a load error, the
    // unattended return or the designer closing.
    struct Clear {
        report::TRepReport& r;
        ~Clear() {
            r.Clear();
            r.Designing = false;
        }
    } clear{frDesReport};
    LoadReport(true);
    CopyVarsToReport(true);
    frDesReport.Designing = true;
    // Previews made from the designer drill down as previews do.
    frDesReport.OnObjectClick = [](report::TRepPreparedReport& pages, int, report::TRepView& view) {
        // A null window pointer, because no preview form owns the pages the designer makes.
        ReportObjectClick(QPointer<TRepPreviewFm>(), pages, view);
    };
    frDesReport.OnMouseOverObject = [](report::TRepPreparedReport&, int, report::TRepView& view,
                                       Qt::CursorShape& cursor) { ReportMouseOverObject(view, cursor); };
    const TReportDesignerSave onSave = [this](QString& name, bool saveAs, bool& saved) {
        DesignerSaveReport(name, saveAs, saved);
    };
    // The template is loaded first, so a broken template fails here in unattended runs too.
    if (Unattended) {
        // Nobody is there to design: the designer says so and is gone.
        data::PrintUnattendedLine(QStringLiteral("Дизайнер отчетов - ") + frDesReport.Title + kNotShownUnattended);
        return;
    }
    if (designer())
        designer()(frDesReport, onSave);
    else
        report::RepDesign(frDesReport, onSave);
}

} // namespace tamsel::reports
