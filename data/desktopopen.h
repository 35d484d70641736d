// Files the program hands to the desktop's opener for the user: an exported
// file to look at, a help file (platform/os/process.h starts the opener).
//
// The opener runs on its own, and the program goes on at once. When it
// cannot open the file (xdg-open's "no method available": no program for
// such files on this machine, or no opener at all), the error box says so
// with the reason, once the opener has ended; an exported file's box says
// first that the file was written. Scripts' RunShell answers with its own
// codes instead (script/host/lib_runexternal.h).
#pragma once

#include "platform/os/process.h"

#include <QString>

namespace tamsel::data {

// The reason in words, the opener's status after it ("нет программы,
// открывающей файлы такого типа (xdg-open: 3)").
QString OpenFailureReason(const os::TOpenFailure& failure);

// Opens path; when the opener cannot, the box says failureText, ": " and
// the reason.
void OpenForUser(const QString& path, const QString& failureText);

// Opens a file an export has just written; when the opener cannot, the box
// says "Файл записан: PATH" and, on the next line, "Открыть его не
// удалось: REASON".
void OpenWrittenFile(const QString& path);

} // namespace tamsel::data
