// Runs one benchmark script: compiles FILE on a fresh engine with the
// standard routines and WriteLog, runs the main block, and prints the
// script's output followed by "compile: C" and "seconds: S", the processor
// times of the compile and of the run. --no-caches runs it with the
// engine's execution caches off.
//
// Unit BENCH offers ReportMemory(label), which prints the process's resident
// memory and what the scripts hold on the engine's memory account.
#include "script/engine/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>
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

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int arg = 1;
    const bool caches = !(argc > 1 && QByteArray(argv[1]) == "--no-caches");
    if (!caches) ++arg;
    if (arg >= argc) {
        std::fprintf(stderr, "usage: bench_script [--no-caches] FILE.pas\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[arg]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_script: cannot read %s\n", argv[arg]);
        return 2;
    }
    const QString text = QString::fromUtf8(file.readAll());
    TScriptEngine engine;
    engine.ExecutionCaches = caches;
    engine.OnUnitRequest = units;
    engine.MaxNesting = 1000;
    const double start = cpuSeconds();
    const bool compiled = engine.LoadSource(text) == 0;
    const double compiledAt = cpuSeconds();
    if (compiled) engine.ExecuteMain();
    const double ranAt = cpuSeconds();
    if (engine.LastErrorCode()) {
        std::printf("error %d at %d: %s\n", engine.LastErrorCode(), engine.LastErrorPosition(),
                    ErrorCodeToText(engine.LastErrorCode(), engine.LastErrorParam()).toUtf8().constData());
        return 1;
    }
    std::printf("compile: %.4f\nseconds: %.4f\n", compiledAt - start, ranAt - compiledAt);
    return 0;
}
