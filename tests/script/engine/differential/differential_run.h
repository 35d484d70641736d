// Runs a script twice, with the engine's execution caches off and on, and
// tells what differs: the WriteLog output, the error state after the run
// (code, position, parameter, module) and the positions the line hook was
// called with. A line budget stops endless scripts the same way both times.
#pragma once

#include <QString>
#include <QVector>

namespace tamsel::engine::test {

struct TRunTrace {
    QString output;
    quint16 code = 0;
    qint32 position = -1;
    QString param;
    QString module;
    QVector<qint32> lines;
    bool compiled = false;
    quint64 decodedRuns = 0; // procedure bodies run decoded
    quint64 valuesMade = 0;  // value records the run made (ValuesMade)
};

struct TDifferentialOptions {
    int lineBudget = 3000;
    qint64 maxMemory = qint64(256) << 20;
    int maxNesting = 200;
    bool lineHook = true; // without it nothing stops an endless script
    // The hook called only while a flag is up (TScriptEngine::LineHookDue),
    // as the workbench calls its own: the hook lowers it, WriteLog raises it.
    bool hookWhenRaised = false;
};

TRunTrace RunTraced(const QString& text, bool caches, const TDifferentialOptions& options = {});

// Empty when both runs agree, else a description of the first difference.
QString CompareRuns(const TRunTrace& off, const TRunTrace& on);

// Both runs of a text; empty when they agree.
QString RunBothWays(const QString& text, const TDifferentialOptions& options = {});

// Both runs of a text stopped by the line hook after about `samples`
// budgets spread over its line checks; empty when each pair agrees, else
// the first difference and its budget.
QString StopsBothWays(const QString& text, int samples);

// A script written for n repetitions of some work and for 2n, each run
// with the caches on; `walker` the 2n one's difference from the run
// without them (empty when they agree). What more the 2n run did tells
// what n repetitions cost.
struct TWorkRuns {
    TRunTrace few, many;
    QString walker;
};
TWorkRuns RunWorkTwice(QString (*text)(int n), int n);

// The text of a golden script (tests/scripts under TAMSEL_SOURCE_DIR).
QString GoldenScriptText(const QString& fileName);

} // namespace tamsel::engine::test
