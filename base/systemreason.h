// The system's reason for a failed file operation, in the user's language.
//
// The program speaks Russian; the system and Qt word their reasons in
// English ("No such file or directory"). The common reasons a user meets
// with files (no such file or folder, no permission, a read-only file
// system, a full disk, a file larger than the system allows, a folder where
// a file was meant, too many open files, an input/output error) are given in
// Russian here, the one place that knows them; any other reason keeps the
// system's own words.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QString>

namespace tamsel::base {

// The reason for the error number (errno).
QString SystemReason(int errorNumber);

// A reason as Qt words it (QFileDevice::errorString() and the like, made of
// the error number's text): in Russian when it is one of the common ones,
// otherwise unchanged.
QString SystemReason(const QString& qtReason);

} // namespace tamsel::base
