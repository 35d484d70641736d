/*
 * Holds the list of live filters and runs one export: RepExport opens the output through
 * base::TFileOutput, walks the prepared pages feeding each visible object to the filter, and then
 * either commits the file or drops it. On every exit Stream ends up cleared, and once BeginExport
 * has been reached, ExportFinished is called.
 */
#include "platform/report/repexport.h"

#include "base/fileoutput.h"
#include "base/memoryreserve.h"
#include "platform/report/repcommon.h"

namespace tamsel::report {

namespace {
// A function-local static, so the list exists before any filter created during static
// initialisation registers itself.
QList<TRepExportFilter*>& registered() {
    static QList<TRepExportFilter*> list;
    return list;
}
} // namespace

TRepExportFilter::TRepExportFilter(const QString& description, const QString& extension)
    : Description(description), Extension(extension) {
    registered().append(this);
}

TRepExportFilter::~TRepExportFilter() { registered().removeAll(this); }

void TRepExportFilter::BeginPage(int index, const TRepPreparedPage& page) {
    pageIndex_ = index;
    page_ = &page;
}

// Returns a copy of the list, so a caller iterating it is unaffected by filters created or
// destroyed meanwhile.
QList<TRepExportFilter*> RepExportFilters() { return registered(); }

// An export grows with the report: each page is a safe point of the memory
// reserve (base/memoryreserve.h).
bool RepExport(const TRepPreparedReport& report, TRepExportFilter& filter, const QString& fileName) {
    base::TMemoryReserveScope reserve;
    filter.FileName = fileName;
    filter.Report = &report;
    bool cancel = false;
    if (filter.OnBeforeExport)
        filter.OnBeforeExport(fileName, cancel);
    if (cancel || filter.ShowOptions() != 1)
        return false;
    base::TFileOutput out(fileName);
    if (!out.open())
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, out.errorString()));
    filter.Stream = &out.device();
    // Clears Stream on every exit from here on, including exceptions, because the device comes
    // from out, which is destroyed on leaving.
    struct Reset {
        TRepExportFilter& f;
        ~Reset() { f.Stream = nullptr; }
    } reset{filter};
    try {
        filter.BeginExport();
        for (int i = 0; i < report.PageCount(); ++i) {
            if (filter.Cancel)
                throw TRepExportAbort();
            base::CheckMemoryReserve();
            const TRepPreparedPage& page = *report.Pages[size_t(i)];
            filter.BeginPage(i, page);
            // Views with Visible false are skipped; each visible one is passed at its own Left and
            // Top.
            for (const auto& v : page.Objects)
                if (v->Visible)
                    filter.AddObject(v->Left, v->Top, *v);
            filter.EndPage();
        }
        filter.EndExport();
    } catch (const TRepExportAbort&) {
        out.cancel();
        filter.ExportFinished(false);
        return false;
    } catch (...) {
        out.cancel();
        filter.ExportFinished(false);
        throw;
    }
    // A failed commit still reports ExportFinished(false) before the error, because by now the
    // filter has finished writing.
    if (!out.commit()) {
        filter.ExportFinished(false);
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, out.errorString()));
    }
    filter.Stream = nullptr;
    filter.ExportFinished(true);
    if (filter.OnAfterExport)
        filter.OnAfterExport(fileName);
    return true;
}

} // namespace tamsel::report
