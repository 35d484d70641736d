// The order-table walk-through script and the lines it must write, kept once
// in tests/hostscripts/acc/ (where CTest also runs it through the script
// runner) and shared by the library and host tests.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::test {

// The script text with the connection section, user and password it uses
// (SQLITE_ACC, acc, x as stored) replaced by the given ones.
QString OrderScript(const QString& section = QStringLiteral("SQLITE_ACC"), const QString& user = QStringLiteral("acc"),
                    const QString& password = QStringLiteral("x"));
// The lines the script writes between the host's start and end lines.
QStringList OrderScriptLines();

} // namespace tamsel::test
