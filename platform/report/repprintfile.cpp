/*
 * Writes the chosen pages of a prepared report into a PDF file through base::TFileOutput, which is
 * opened before painting and committed only after it. Either failure throws ERepError with the
 * file's name and the system's reason.
 */
#include "platform/report/repprintfile.h"

#include "base/fileoutput.h"
#include "platform/report/repcommon.h"
#include "platform/report/reprender.h"

#include <QPdfWriter>

namespace tamsel::report {

void RepPrintPagesToPdfFile(const QString& fileName, const QString& title, int resolution,
                            const TRepPreparedReport& report, int copies, bool collate,
                            const QList<int>& pages) {
    base::TFileOutput out(fileName);
    if (!out.open())
        throw ERepError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, out.errorString()));
    {
        // The block ends the writer's life before commit, so nothing writes to the device after
        // it.
        QPdfWriter writer(&out.device());
        writer.setCreator(QStringLiteral("Tamsel"));
        writer.setTitle(title);
        writer.setResolution(resolution);
        // The document is finished when the printing's painter ends.
        RepPrintPages(writer, report, copies, collate, pages);
    }
    if (!out.commit())
        throw ERepError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, out.errorString()));
}

} // namespace tamsel::report
