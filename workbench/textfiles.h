// Text files of the editors: UTF-8, written whole or not at all.
#pragma once

#include <QString>

namespace tamsel::workbench {

// Writes text as UTF-8 whole or not at all (base::TFileOutput); false with
// the reason, in the user's language, otherwise.
bool WriteUtf8TextFile(const QString& path, const QString& text, QString* error);
// Reads a UTF-8 file (a byte-order mark is skipped); a file that is not
// valid UTF-8 is refused, so no character is silently replaced.
bool ReadUtf8TextFile(const QString& path, QString& text, QString* error);

} // namespace tamsel::workbench
