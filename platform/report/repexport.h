// Export filters and the export run that feeds them.
//
// A filter is told about the prepared report as a sequence of
// notifications, in this order (the protocol a new filter implements):
//
//   1. the run sets FileName and Report, asks OnBeforeExport (which may
//      cancel), then ShowOptions(); only the answer 1 (OK) goes on;
//   2. the run creates the output file (written through base::TFileOutput,
//      so a cancelled or failed export leaves no file) and hands it to the
//      filter as Stream;
//   3. BeginExport() - the filter clears Cancel here and starts its work;
//   4. for every page in order: BeginPage(index, page); AddObject(x, y,
//      object) for each visible object of the page in drawing order, with
//      the object's left and top on the page (units of 1/96 inch); then
//      EndPage();
//   5. EndExport();
//   6. the run commits the file, clears Stream, calls ExportFinished(true)
//      and then OnAfterExport with the file name.
//
// ExportFinished(false) ends every run that reached BeginExport but wrote
// no file (cancelled or failed), so a filter always gets the chance to drop
// its working state; it must not throw.
//
// Cancel is the run's cancel flag: whoever wants the export to stop sets
// it; the run checks it before each page, and a filter may check it too
// and throw TRepExportAbort, which ends the export silently: the file is
// dropped and OnAfterExport is not called. Any other exception ends the
// export the same way and reaches the caller.
//
// Creating a filter registers it (its Description, such as
// "Файл PDF (*.pdf)", and its Extension, such as "*.pdf") so that save
// dialogs can offer every filter; destroying it removes it.
#pragma once

#include "platform/report/repprepared.h"

#include <QList>
#include <QString>
#include <functional>

class QIODevice;

namespace tamsel::report {

// Thrown by a filter to abandon the export without a message.
struct TRepExportAbort {};

class TRepExportFilter {
public:
    TRepExportFilter(const QString& description, const QString& extension);
    virtual ~TRepExportFilter();
    TRepExportFilter(const TRepExportFilter&) = delete;
    TRepExportFilter& operator=(const TRepExportFilter&) = delete;

    QString Description;
    QString Extension;
    bool ShowDialog = true;

    // Set by the run.
    QString FileName;
    const TRepPreparedReport* Report = nullptr;
    QIODevice* Stream = nullptr;
    bool Cancel = false;

    std::function<void(const QString& fileName, bool& cancel)> OnBeforeExport;
    std::function<void(const QString& fileName)> OnAfterExport;

    // 1 = go on; anything else ends the run before the file is created.
    virtual int ShowOptions() { return 1; }
    virtual void BeginExport() { Cancel = false; }
    virtual void BeginPage(int index, const TRepPreparedPage& page);
    virtual void AddObject(double x, double y, const TRepView& view) = 0;
    virtual void EndPage() {}
    virtual void EndExport() {}
    virtual void ExportFinished(bool /*written*/) noexcept {}

protected:
    int PageIndex() const { return pageIndex_; }
    const TRepPreparedPage* Page() const { return page_; }

private:
    int pageIndex_ = -1;
    const TRepPreparedPage* page_ = nullptr;
};

// Runs the export; true when the file was written, false when the export
// was cancelled (before it started or by TRepExportAbort). Throws ERepError
// when the file cannot be written; a filter's own errors pass through.
bool RepExport(const TRepPreparedReport& report, TRepExportFilter& filter, const QString& fileName);

// The registered filters, in the order they were created.
QList<TRepExportFilter*> RepExportFilters();

} // namespace tamsel::report
