// Prints the heap that ini files and compiled scripts take against their
// size: an ini file of 300,000 short sections (4 MB), one of 40,000 sections
// of 20 keys (14 MB), each read and then with every key read, and the same
// shapes written by the program, key by key across all sections; and scripts of
// a few shapes compiled (tokens, texts, the compile's tables), with what the
// memory account charged for them.
//
// Usage: bench_memory [scale]   (scale 1, the default, as above)
#include "platform/ini/inifile.h"
#include "script/engine/engine.h"
#include "script/engine/memory.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QFile>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    return 0;
}
