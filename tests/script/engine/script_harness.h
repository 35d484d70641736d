// Test harness: an engine with the SYSTEM routines and a LOG unit whose
// WriteLog appends to a captured output, as the script host registers them.
#pragma once

#include "script/engine/engine.h"

#include <QString>
#include <QStringList>

namespace tamsel::engine::test {

struct ScriptRun {
    QString output;   // WriteLog lines, each followed by "\n"
    quint16 code = 0; // the error code after compile and run
    qint32 position = -1;
    QString message;  // ErrorCodeToText of code and parameter
    QString module;
};

// The harness's unit request handler: SYSTEM and LOG.
quint16 HarnessUnitRequest(void* hostContext, TScriptEngine* engine, const QString& name);

class ScriptHarness {
public:
    ScriptHarness();
    // Compiles text; returns the compile error code.
    quint16 compile(const QString& text);
    // Compiles and runs text's main block.
    ScriptRun run(const QString& text);
    // The character position of the n-th (0-based) occurrence of needle in text.
    static qint32 posOf(const QString& text, const QString& needle, int n = 0);

    TScriptEngine engine;
    QString output;
};

} // namespace tamsel::engine::test
