// Prints the heap that ini files and compiled scripts take against their
// size: an ini file of 300,000 short sections (4 MB), one of 40,000 sections
// of 20 keys (14 MB), each read and then with every key read, and the same
// shapes written by the program, key by key across all sections; and scripts of
// a few shapes compiled (tokens, texts, the compile's tables), with what the
// memory account charged for them; and long scripts of dense code (ten
// statements a line) and of commented code compiled and run, with the peak
// of the resident memory per byte of source and the time each step took.
//
// Usage: bench_memory [scale]   (scale 1, the default, as above)
#include "bench/figures.h"
#include "platform/ini/inifile.h"
#include "script/engine/engine.h"
#include "script/engine/memory.h"
#include "support/peakmemory.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <malloc.h>

using namespace tamsel;

namespace {

qint64 heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

void row(const char* what, qint64 size, qint64 bytes, const char* note = "") {
    std::printf("  %-44s %9.1f MB  %9.1f MB  %6.1f x %s\n", what, double(size) / (1 << 20), double(bytes) / (1 << 20),
                double(bytes) / double(size), note);
}

void iniCase(const QString& dir, const char* name, int sections, int keys) {
    const QString path = dir + QStringLiteral("/bench.ini");
    qint64 size = 0;
    {
        QByteArray text;
        for (int s = 0; s < sections; ++s) {
            text += "[S" + QByteArray::number(s) + "]\n";
            if (keys == 1) {
                text += "K=" + QByteArray::number(s % 10) + "\n";
                continue;
            }
            for (int k = 0; k < keys; ++k)
                text += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(s) + "\n";
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            std::fprintf(stderr, "bench_memory: cannot write %s\n", qPrintable(path));
            return;
        }
        size = text.size();
    }
    malloc_trim(0);
    const qint64 before = heapInUse();
    ini::IniFile ini(path);
    row(name, size, heapInUse() - before, "read");
    qint64 found = 0;
    {
        const QStringList names = ini.sections();
        for (const QString& s : names)
            for (const QString& k : ini.keys(s))
                found += ini.readString(s, k).size();
    }
    char note[64];
    std::snprintf(note, sizeof note, "every key read (memoryUse %.1f MB)", double(ini.memoryUse()) / (1 << 20));
    row(name, size, heapInUse() - before, note);
    if (found == 0)
        std::fprintf(stderr, "bench_memory: nothing read\n");
}

void writtenIniCase(const char* name, int sections, int keys) {
    QStringList names;
    for (int s = 0; s < sections; ++s)
        names << QStringLiteral("S") + QString::number(s);
    malloc_trim(0);
    const qint64 before = heapInUse();
    ini::IniFile ini;
    for (int k = 0; k < keys; ++k) {
        const QString key = keys == 1 ? QStringLiteral("K") : QStringLiteral("Key") + QString::number(k);
        for (int s = 0; s < sections; ++s)
            ini.writeString(names[s], key,
                            keys == 1 ? QString::number(s % 10) : QStringLiteral("value ") + QString::number(s));
    }
    const qint64 held = heapInUse() - before;
    char note[64];
    std::snprintf(note, sizeof note, "written (memoryUse %.1f MB)", double(ini.memoryUse()) / (1 << 20));
    row(name, ini.toBytes().size(), held, note);
}

QString repeated(const QString& head, const QString& line, int lines, const QString& tail) {
    QString s = head;
    s.reserve(head.size() + line.size() * lines + tail.size());
    for (int i = 0; i < lines; ++i)
        s += QString(line).replace(QStringLiteral("#"), QString::number(i));
    return s + tail;
}

void compileCase(const char* name, const QString& text) {
    malloc_trim(0);
    const qint64 before = heapInUse();
    const qint64 held = engine::memory::Held();
    {
        engine::TScriptEngine e(nullptr);
        e.MaxMemory = qint64(1) << 40;
        if (e.LoadSource(text) != 0)
            std::fprintf(stderr, "bench_memory: %s does not compile: %s\n", name,
                         qPrintable(engine::ErrorCodeToText(e.LastErrorCode(), e.LastErrorParam())));
        const qint64 bytes = heapInUse() - before;
        char note[64];
        std::snprintf(note, sizeof note, "(charged %.1f MB)", double(engine::memory::Held() - held) / (1 << 20));
        row(name, engine::Utf8Size(text), bytes, note);
    }
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A script of about `bytes` of source: a line repeated in the main block,
// run once, or run twice inside a loop (so that the interpreter notes what
// it ran the first time and uses the notes the second).
QString sourceOfSize(const QString& line, qint64 bytes, bool twice) {
    const QString head = twice ? QStringLiteral("var x, i: integer;\nbegin\nfor i := 1 to 2 do begin\n")
                               : QStringLiteral("var x: integer;\nbegin\n");
    const QString tail = twice ? QStringLiteral("end;\nend.\n") : QStringLiteral("end.\n");
    return head + line.repeated(qsizetype(bytes / line.size())) + tail;
}

// The peak of the resident memory above what it was before, in bytes per
// byte of source, while the text is compiled, and while it is compiled and
// run; the time each took; and what the account charged (tokens and values,
// and apart the interpreter's notes).
void sourceCase(const char* name, const QString& line, qint64 bytes, bool twice) {
    const QString text = sourceOfSize(line, bytes, twice);
    const double size = double(engine::Utf8Size(text));
    engine::TScriptEngine e(nullptr);
    e.MaxMemory = qint64(1) << 40;
    // What earlier cases freed goes back to the system first, so that the
    // peak above what is resident now is what this case takes.
    malloc_trim(0);
    const bool peaks = test::ResetPeakMemory();
    const qint64 before = test::PeakMemoryBytes();
    double start = wallSeconds();
    if (e.LoadSource(text) != 0)
        std::fprintf(stderr, "bench_memory: %s does not compile\n", name);
    const double compileSeconds = wallSeconds() - start;
    const qint64 compilePeak = test::PeakMemoryBytes();
    const qint64 charged = engine::memory::Held();
    start = wallSeconds();
    e.ExecuteMain();
    const double runSeconds = wallSeconds() - start;
    if (e.LastErrorCode())
        std::fprintf(stderr, "bench_memory: %s stops with error %d\n", name, e.LastErrorCode());
    const qint64 runPeak = test::PeakMemoryBytes();
    auto perByte = [&](qint64 peak) { return peaks && before >= 0 ? double(peak - before) / size : -1.0; };
    std::printf("  %-30s %7.1f MB  compile %6.1f B/B %6.2f s  +run%s %6.1f B/B %6.2f s  "
                "charged %5.1f + notes %5.1f B/B\n",
                name, size / (1 << 20), perByte(compilePeak), compileSeconds, twice ? " twice" : "", perByte(runPeak),
                runSeconds, double(charged) / size, double(engine::memory::CacheHeld()) / size);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const double scale = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 1.0;
    const int unit = int(1000 * (scale > 0 ? scale : 1.0));
    QTemporaryDir dir;
    std::printf("ini files                                          file         heap     ratio\n");
    iniCase(dir.path(), "300,000 sections of one key", 300 * unit, 1);
    iniCase(dir.path(), "40,000 sections of 20 keys", 40 * unit, 20);
    writtenIniCase("300,000 sections of one key", 300 * unit, 1);
    writtenIniCase("40,000 sections of 20 keys", 40 * unit, 20);
    std::printf("compiled scripts                                   text         heap     ratio\n");
    compileCase("statements", repeated(QStringLiteral("var x, y, z: integer;\nbegin\n"),
                                       QStringLiteral("  x := x + #; y := (y * 2 + x) div 3; if x > y then z := x;\n"),
                                       100 * unit, QStringLiteral("end.\n")));
    compileCase("distinct names", repeated(QStringLiteral("var\n"), QStringLiteral("  v#: integer;\n"), 100 * unit,
                                           QStringLiteral("begin\nend.\n")));
    compileCase("procedures", repeated(QStringLiteral(""),
                                       QStringLiteral("procedure P#(a, b: integer);\nbegin\n  a := a + b;\nend;\n"),
                                       20 * unit, QStringLiteral("begin\nend.\n")));
    compileCase("long texts", repeated(QStringLiteral("var s: string;\nbegin\n"),
                                       QStringLiteral("  s := 'a text of some length, as messages are: #';\n"),
                                       100 * unit, QStringLiteral("end.\n")));
    // The peak per byte of source should stay a few tens of bytes, and the
    // time per megabyte the same from the smaller size to the larger.
    std::printf("source compiled and run (peak resident memory above the text, per byte of source)\n");
    const QString dense = QStringLiteral("x:=x+1;").repeated(10) + QLatin1Char('\n');
    const QString commented = QStringLiteral("  x := x + 1; { padding padding padding }\n");
    for (const qint64 mb : {qint64(4), qint64(16)}) {
        const qint64 bytes = qint64(mb * (scale > 0 ? scale : 1.0)) << 20;
        sourceCase(mb == 4 ? "dense (x:=x+1; ten a line)" : "dense, 4 times as much", dense, bytes, false);
        sourceCase(mb == 4 ? "commented" : "commented, 4 times as much", commented, bytes, false);
    }
    const qint64 bytes = qint64(16 * (scale > 0 ? scale : 1.0)) << 20;
    sourceCase("dense in a loop", dense, bytes, true);
    sourceCase("commented in a loop", commented, bytes, true);
    return 0;
}
