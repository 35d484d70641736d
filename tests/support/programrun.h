// Running one of the built programs (the workbench, the script runner, the
// tools) as a user would from a shell, for the tests that look at how it
// ends.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::test {

struct ProgramRun {
    bool finished = false; // false: still running after two minutes, and killed
    bool killed = false;   // by a signal: its number in exitCode
    int exitCode = -1;
    QString out, errors; // what it wrote to the channels left to the test
};

// Runs the program on the offscreen platform, without TAMSEL_PASSWORD, with
// `input` as its standard input. `prepare` may send its channels elsewhere
// or limit it before it starts.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                      const std::function<void(QProcess&)>& prepare = {});

} // namespace tamsel::test
