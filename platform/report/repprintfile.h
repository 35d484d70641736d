// Printing into a file: what a print dialog set to print into a file (a PDF
// document) asks for, written whole.
//
// A printer writes its file itself as it goes and says nothing of a write the
// system refused: a disk that fills up, or a file-size limit, would leave a
// cut document in place of the old file and a printout that seems done. The
// pages are printed here onto a PDF writer over base::TFileOutput instead, so
// the file becomes the whole printout or stays as it was.
#pragma once

#include "platform/report/repprepared.h"

#include <QList>
#include <QString>

namespace tamsel::report {

// Prints as RepPrintPages does, at the given resolution (dots per inch), into
// the PDF file; ERepError with the file's name and the system's reason when
// the file cannot be written.
void RepPrintPagesToPdfFile(const QString& fileName, const QString& title, int resolution,
                            const TRepPreparedReport& report, int copies, bool collate,
                            const QList<int>& pages = {});

} // namespace tamsel::report
