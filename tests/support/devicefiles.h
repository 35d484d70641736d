// Files that cannot take what is written to them, for the tests of writers.
#pragma once

#include <QString>

namespace tamsel::test {

// A device that answers every write "no space left on device": a node of its
// own, made in the folder like /dev/full, when the test may make device
// nodes (as root), else /dev/full itself. A writer that wrongly replaced its
// target by a file would so replace the test's node, never the system's.
QString fullDevice(const QString& folder);

// What the name stands for now (links followed).
bool isCharDevice(const QString& path);
bool isFifo(const QString& path);

} // namespace tamsel::test
