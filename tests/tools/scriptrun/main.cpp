// The script runner of the golden-script suite.
//
// Compiles FILE (UTF-8) on a fresh engine whose unit request handler
// registers SYSTEM (the engine's libraries of unit SYSTEM) and LOG (WriteLog
// prints a line to standard output), runs the main block with the host's
// nesting limit of 1000 and prints the host's error line on failure. Date
// texts use the fixed short date format dd.MM.yyyy, so the output does not
// depend on the machine's locale. Exit status: 0 success, 1 script error,
// 2 no file (or one larger than 64 MB). A file too large for the memory
// budget to hold its text ends as a compile out of memory does. Output that
// standard output could not take (a file-size limit, a full disk) makes a
// run that succeeded end with 1, and is told on standard error.
//
// With --local-ini the script runs through the script host instead, with every
// host library and the local settings of the given file (see hostrun.h).
//
// --no-caches (before the other arguments) runs every engine with its
// execution caches off, so that each statement is read from its tokens every
// time; the output must be the same.
#include "base/addressspace.h"
#include "base/filesizesignal.h"
#include "base/outofmemoryexit.h"
#include "base/standardstreams.h"
#include "base/utf8out.h"
#include "script/engine/engine.h"
#include "script/engine/rtl_datetime.h"
#include "script/engine/system_libraries.h"
#include "hostrun.h"
#include "scriptfile.h"

#include <QApplication>

#include <QCoreApplication>

#include <cstdio>

using namespace tamsel::engine;

namespace {

quint16 logDispatcher(TScriptEngine*, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    QByteArray line = GetVarString(FollowVarRef(GetVarListValue(params, 0))).toUtf8();
    line += '\n';
    tamsel::base::PutBytes(stdout, line);
    return 0;
}

// The error line, written through a buffer on the stack: after a run that
// ran out of memory, what is left may not hold even the line.
void printErrorLine(QStringView module, qint32 position, QStringView text) noexcept {
    tamsel::base::TUtf8Out out(stdout);
    out.Put("Script Error: Error in ").Put(module).Put("(").Put(position).Put(") ").Put(text).Put("\n");
}

quint16 unitRequest(void*, TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    if (name == QLatin1String("LOG")) {
        engine->RegisterNativeFunction(logDispatcher, QStringLiteral("procedure WriteLog(logtext: string)"), nullptr);
        return 0;
    }
    return erUnitNotFound;
}

int Run(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "--no-caches") {
        TScriptEngine::DefaultExecutionCaches = false;
        --argc;
        ++argv;
        argv[0] = argv[-1];
    }
    if (argc >= 2 && QByteArray(argv[1]) == "--local-ini") {
        // The host's libraries open windows (progress, boxes), so they need a
        // widget application; without a display they use the offscreen platform.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const qint64 needed = tamsel::base::WindowsStartBytes();
        if (const qint64 left = tamsel::base::AddressSpaceLeftForStart(); left >= 0 && left < needed) {
            std::fprintf(stderr, "scriptrun: out of memory: %lld MB of address space left, the host needs %lld MB "
                                 "to start\n",
                         (long long)(left >> 20), (long long)(needed >> 20));
            return 1;
        }
        QApplication app(argc, argv);
        return RunScriptWithHost(QCoreApplication::arguments().mid(1));
    }
    QCoreApplication app(argc, argv);
    rtl::setDateFormat(QStringLiteral("dd.MM.yyyy"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: scriptrun [--no-caches] FILE.pas\n");
        return 2;
    }
    QString text, error;
    bool outOfMemory = false;
    if (!ReadScriptFile(QString::fromLocal8Bit(argv[1]), text, error, &outOfMemory)) {
        if (outOfMemory) {
            // As a compile that runs out of memory ends.
            printErrorLine(u"MAIN", 0, ErrorCodeToText(erOutOfMemory, QString()));
            return 1;
        }
        std::fprintf(stderr, "scriptrun: %s\n", error.toUtf8().constData());
        return 2;
    }
    TScriptEngine engine;
    engine.OnUnitRequest = unitRequest;
    engine.MaxNesting = 1000;
    bool ok = engine.LoadSource(text) == 0;
    if (ok) {
        engine.ExecuteMain();
        ok = engine.LastErrorCode() == 0;
    }
    tamsel::base::FlushStream(stdout);
    if (!ok) {
        // The run's storage goes before the line is made, and the line takes
        // none: a run that ran out of memory may have left next to nothing.
        engine.ResetRuntime();
        const quint16 code = engine.LastErrorCode();
        const QString module = engine.LastErrorModule();
        printErrorLine(module, engine.LastErrorPosition(),
                       code == erOutOfMemory ? ErrorCodeToText(code, QString())
                                             : ErrorCodeToText(code, engine.LastErrorParam()));
    }
    engine.ResetRuntime();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    tamsel::base::IgnoreFileSizeSignal();
    // Storage that runs out inside a library (Qt setting up the host's
    // windows) ends the run as out of memory, never in an abort.
    tamsel::base::InstallOutOfMemoryExit("scriptrun: out of memory\n");
    // The application and everything the run made are gone by now: nothing
    // more is written after the streams are looked at.
    return tamsel::base::FinishStandardStreams(Run(argc, argv));
}
