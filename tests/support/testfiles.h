// Small helpers shared by the tests.
#pragma once

#include <QString>

namespace tamsel::test {

// The source tree's root (from TAMSEL_SOURCE_DIR, set by CTest), for fixtures.
QString sourceDir();

// Writes a UTF-8 text file, creating its folder; returns false on failure.
bool writeTextFile(const QString& path, const QString& text);

} // namespace tamsel::test
