// libFuzzer entry: a script runs twice, with the interpreter's execution
// caches off and on, and the two runs must agree on output, error state and
// line-hook calls; a difference aborts with both accounts and the script.
//
// The first byte chooses the script: even, the rest of the input drives the
// script generator (so mutations of the bytes give other well-formed
// programs); odd, the rest is the script's text (so mutations reach what the
// generator never writes).
#include "differential/differential_run.h"
#include "differential/script_generator.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

using namespace tamsel::engine::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    QString text;
    if (data[0] % 2 == 0) {
        TByteChoices choices(data + 1, size - 1);
        text = GenerateScript(choices);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    }
    TDifferentialOptions options;
    options.lineBudget = 2000;
    const QString diff = RunBothWays(text, options);
    if (!diff.isEmpty()) {
        std::fprintf(stderr, "runs differ: %s\n--- script ---\n%s\n", diff.toUtf8().constData(),
                     text.toUtf8().constData());
        std::abort();
    }
    return 0;
}
