// Runs one benchmark script: compiles FILE on a fresh engine with the
// standard routines and WriteLog, runs the main block, and prints the
// script's output followed by "seconds: S" (compile and run).
//
// Unit BENCH offers ReportMemory(label), which prints the process's resident
// memory and what the scripts hold on the engine's memory account.
#include "script/engine/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <unistd.h>

using namespace tamsel::engine;

namespace {

quint16 writeLog(TScriptEngine*, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    std::printf("%s\n", GetVarString(FollowVarRef(GetVarListValue(params, 0))).toUtf8().constData());
    return 0;
}

// Resident set size in bytes, from /proc/self/statm.
double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGE_SIZE));
}

quint16 reportMemory(TScriptEngine*, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    std::printf("%s: resident %.1f MB, script values %.2f MB\n",
                GetVarString(FollowVarRef(GetVarListValue(params, 0))).toUtf8().constData(),
                residentBytes() / 1048576.0, double(memory::Held()) / 1048576.0);
    return 0;
}

quint16 units(void*, TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        engine->RegisterStdLibrary(false);
        engine->RegisterErrorLibrary();
        return 0;
    }
    if (name == QLatin1String("LOG")) {
        engine->RegisterNativeFunction(writeLog, QStringLiteral("procedure WriteLog(logtext: string)"), nullptr);
        return 0;
    }
    if (name == QLatin1String("BENCH")) {
        engine->RegisterNativeFunction(reportMemory, QStringLiteral("procedure ReportMemory(text: string)"), nullptr);
        return 0;
    }
    return erUnitNotFound;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_script FILE.pas\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_script: cannot read %s\n", argv[1]);
        return 2;
    }
    const QString text = QString::fromUtf8(file.readAll());
    QElapsedTimer timer;
    timer.start();
    TScriptEngine engine;
    engine.OnUnitRequest = units;
    engine.MaxNesting = 1000;
    if (engine.LoadSource(text) == 0) engine.ExecuteMain();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (engine.LastErrorCode()) {
        std::printf("error %d at %d: %s\n", engine.LastErrorCode(), engine.LastErrorPosition(),
                    ErrorCodeToText(engine.LastErrorCode(), engine.LastErrorParam()).toUtf8().constData());
        return 1;
    }
    std::printf("seconds: %.4f\n", seconds);
    return 0;
}
