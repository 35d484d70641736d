// Prints, for texts of growing size, the processor time of compiling them
// (and of the first run, which reads every statement once) and of writing
// keys into an ini file. The sizes double from row to row; the last column,
// microseconds per unit, stays about the same when the cost is linear and
// doubles from row to row when it is quadratic.
//
// Usage: bench_compile [--no-caches] [scale]   (--no-caches: the first
// run without the interpreter's execution caches; scale 1, the default, ends at 100,000
// "+" terms, 200,000 declared names, 20,000 procedures, 200,000 ini keys)
#include "bench/figures.h"
#include "platform/ini/inifile.h"
#include "script/engine/engine.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace tamsel::engine;

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// x := 1 + 1 + ... (n terms), run once.
QString longExpression(int n) {
    QString s = QStringLiteral("program P;\nvar x: integer;\nbegin\n  x := 1");
    s.reserve(n * 4 + 64);
    for (int i = 1; i < n; ++i) s += QStringLiteral(" + 1");
    s += QStringLiteral(";\n  if x <> %1 then x := 1 div 0;\nend.\n").arg(n);
    return s;
}

// One global VAR list of n names and a procedure with a local list of n
// names, called once.
QString longVarList(int n) {
    QString names;
    names.reserve(n * 8);
    for (int i = 0; i < n; ++i) {
        if (i) names += QStringLiteral(", ");
        names += QStringLiteral("v%1").arg(i);
    }
    return QStringLiteral("program P;\nvar %1: integer;\nprocedure Q;\nvar %1: integer;\nbegin\n  v0 := 1;\nend;\n"
                          "begin\n  Q;\nend.\n")
        .arg(names);
}

// n procedures, each calling the one before it unless its number is a
// multiple of 100 (call chains stay short); the main block calls every
// hundredth and the last.
QString manyProcedures(int n) {
    QString s = QStringLiteral("program P;\nvar x: integer;\n");
    QString calls;
    s.reserve(n * 48 + 64);
    for (int i = 0; i < n; ++i) {
        const bool head = i % 100 == 0;
        s += head ? QStringLiteral("procedure p%1;\nbegin\n  x := x + 1;\nend;\n").arg(i)
                  : QStringLiteral("procedure p%1;\nbegin\n  x := x + 1;\n  p%2;\nend;\n").arg(i).arg(i - 1);
        if (i % 100 == 99 || i == n - 1) calls += QStringLiteral("  p%1;\n").arg(i);
    }
    s += QStringLiteral("begin\n%1  if x <> %2 then x := 1 div 0;\nend.\n").arg(calls).arg(n);
    return s;
}

double compileAndRun(const QString& text) {
    TScriptEngine engine;
    engine.MaxNesting = 1000000;
    const double start = cpuSeconds();
    if (engine.LoadSource(text) == 0) engine.ExecuteMain();
    const double took = cpuSeconds() - start;
    if (engine.LastErrorCode()) {
        std::fprintf(stderr, "bench_compile: error %d at %d\n", engine.LastErrorCode(), engine.LastErrorPosition());
        std::exit(1);
    }
    return took;
}

double iniWrites(int n) {
    tamsel::ini::IniFile ini;
    const double start = cpuSeconds();
    for (int i = 0; i < n; ++i)
        ini.writeString(QStringLiteral("Section"), QStringLiteral("Key%1").arg(i), QStringLiteral("value"));
    // and each key once more, changed
    for (int i = 0; i < n; ++i)
        ini.writeString(QStringLiteral("SECTION"), QStringLiteral("KEY%1").arg(i), QStringLiteral("other"));
    const double took = cpuSeconds() - start;
    if (ini.readString(QStringLiteral("section"), QStringLiteral("key%1").arg(n - 1), QString()) != "other") {
        std::fprintf(stderr, "bench_compile: ini read back wrong\n");
        std::exit(1);
    }
    return took;
}

void series(const char* title, const char* unit, int largest, const std::function<double(int)>& measure) {
    std::printf("%-22s %10s %10s %12s\n", title, unit, "seconds", "us/unit");
    for (int n = largest / 8; n <= largest; n *= 2) {
        const double s = measure(n);
        std::printf("%-22s %10d %10.4f %12.3f\n", "", n, s, s * 1e6 / n);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    int arg = 1;
    if (arg < argc && QByteArray(argv[arg]) == "--no-caches") {
        TScriptEngine::DefaultExecutionCaches = false;
        ++arg;
    }
    const double scale = arg < argc ? std::atof(argv[arg]) : 1.0;
    auto sized = [&](int n) { return std::max(8, int(n * scale)); };
    series("long expression", "terms", sized(100000), [](int n) { return compileAndRun(longExpression(n)); });
    series("long var lists", "names", sized(200000), [](int n) { return compileAndRun(longVarList(n)); });
    series("many procedures", "procedures", sized(20000), [](int n) { return compileAndRun(manyProcedures(n)); });
    series("ini writes", "keys", sized(200000), iniWrites);
    return 0;
}
