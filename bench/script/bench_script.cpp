// Runs one benchmark script: compiles FILE on a fresh engine with the
// standard routines and WriteLog, runs the main block, and prints the
// script's output followed by "compile: C" and "seconds: S", the processor
// times of the compile and of the run. --no-caches runs it with the
// engine's execution caches off.
//
// --seconds S runs the main block again and again on the same engine (its
// run reset between, as a host runs a script again) until the runs have
// taken S seconds of processor time, so that a short script's time is not
// lost in the process's start-up and the first run's reading of the tokens;
// it then prints "runs: N" and the time of one run (the total over N). Every
// run must print what the first one printed.
//
// Unit BENCH offers ReportMemory(label), which prints the process's resident
// memory and what the scripts hold on the engine's memory account, and
// Seconds, the processor time the process has taken so far.
#include "bench/figures.h"
#include "script/engine/engine.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace tamsel::engine;

namespace {

// What the runs print: the first run's lines are kept and printed at the
// end; each later run's must be the same.
QByteArray g_output;

quint16 writeLog(TScriptEngine*, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    g_output += GetVarString(FollowVarRef(GetVarListValue(params, 0))).toUtf8();
    g_output += '\n';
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
    g_output += QString::asprintf("%s: resident %.1f MB, script values %.2f MB\n",
                                  GetVarString(FollowVarRef(GetVarListValue(params, 0))).toUtf8().constData(),
                                  residentBytes() / 1048576.0, double(memory::Held()) / 1048576.0)
                    .toUtf8();
    return 0;
}

double cpuSeconds();

quint16 seconds(TScriptEngine*, void*, TProcedure*, TVarList*, TScriptVariant* result) {
    SetVarReal(result, cpuSeconds());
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
        engine->RegisterNativeFunction(seconds, QStringLiteral("function Seconds: extended"), nullptr);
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
    tamsel::bench::PrintFiguresWithAPoint();
    bool caches = true;
    double minSeconds = 0;
    int arg = 1;
    for (; arg < argc; ++arg) {
        const QByteArray a(argv[arg]);
        if (a == "--no-caches") caches = false;
        else if (a == "--seconds" && arg + 1 < argc) minSeconds = QByteArray(argv[++arg]).toDouble();
        else break;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: bench_script [--no-caches] [--seconds S] FILE.pas\n");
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
    QByteArray first;
    double spent = 0;
    int runs = 0;
    do {
        if (runs > 0) engine.ResetRuntime();
        g_output.clear();
        const double runStart = cpuSeconds();
        if (compiled) engine.ExecuteMain();
        spent += cpuSeconds() - runStart;
        ++runs;
        if (engine.LastErrorCode()) {
            std::fwrite(g_output.constData(), 1, size_t(g_output.size()), stdout);
            std::printf("error %d at %d: %s\n", engine.LastErrorCode(), engine.LastErrorPosition(),
                        ErrorCodeToText(engine.LastErrorCode(), engine.LastErrorParam()).toUtf8().constData());
            return 1;
        }
        if (runs == 1) {
            first = g_output;
        } else if (g_output != first) {
            std::printf("run %d printed another result:\n%s", runs, g_output.constData());
            return 1;
        }
    } while (spent < minSeconds);
    std::fwrite(first.constData(), 1, size_t(first.size()), stdout);
    if (minSeconds > 0) std::printf("runs: %d\n", runs);
    std::printf("compile: %.4f\nseconds: %.6f\n", compiledAt - start, spent / runs);
    return 0;
}
