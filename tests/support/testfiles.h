// Small helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>

namespace tamsel::test {

// The source tree's root (from TAMSEL_SOURCE_DIR, set by CTest), for fixtures.
QString sourceDir();

// Writes a UTF-8 text file, creating its folder; returns false on failure.
bool writeTextFile(const QString& path, const QString& text);
// Writes the bytes as the whole file (its folder must exist); false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
// The whole file, as bytes or as UTF-8 text; empty when it cannot be read.
QByteArray readFile(const QString& path);
QString readTextFile(const QString& path);

// The built demodb program (TAMSEL_DEMODB, else beside the test programs);
// "" when there is none.
QString demoBuilder();
// Builds the demo database with demoBuilder(): the database and ini files
// into outFolder, the local ini file beside programFile. Returns "" on
// success, else what failed.
QString buildDemoDatabase(const QString& outFolder, const QString& programFile);

} // namespace tamsel::test
