// The cost of running a script in the workbench and of following it in the
// tracer: one loop of a stored script (two assignments per round), run by
// the bare interpreter (as scriptrun runs a file), by the script host (as a
// menu item or the editor runs it), and in the tracer window as a user
// starts it with the keys on its text: F9 (run to the end, no breakpoint),
// F8 and then F9 (measured from F9), F9 with the watch window refreshing
// itself, and F9 with a breakpoint set on a line the run never reaches.
// Prints the processor time of each, best of five, and its ratio to the
// bare interpreter's.
//
//   bench_tracer [rounds]     (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "bench/figures.h"
#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/schema.h"
#include "platform/dataset/dataset.h"
#include "script/engine/engine.h"
#include "script/engine/system_libraries.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "workbench/tracerfm.h"
#include "workbench/viewtracevariablefm.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCheckBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace tamsel;

namespace {

QString LoopScript(int rounds) {
    return QStringLiteral("var i, n: integer;\n"
                          "begin\n"
                          "  n := 0;\n"
                          "  for i := 1 to %1 do begin\n"
                          "    n := n + i;\n"
                          "    n := n - 1;\n"
                          "  end;\n"
                          "end.")
        .arg(rounds);
}

// The processor time of this thread, which a busy machine's scheduling does
// not lengthen.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

quint16 BareUnits(void*, engine::TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        engine::RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    return engine::erUnitNotFound;
}

// One run of the text on a bare engine, as scriptrun runs a file.
qint64 BareRunCpuNs(const QString& text) {
    engine::TScriptEngine e;
    e.OnUnitRequest = BareUnits;
    if (e.LoadSource(text) != 0)
        return -1;
    const qint64 start = ThreadCpuNs();
    e.ExecuteMain();
    const qint64 spent = ThreadCpuNs() - start;
    return e.LastErrorCode() == 0 ? spent : -1;
}

// The best of five processor times of one kind of run.
template <class Run> qint64 BestOfThree(Run run) {
    qint64 best = -1;
    for (int round = 0; round < 5; ++round) {
        const qint64 spent = run();
        if (spent < 0)
            return -1;
        best = best < 0 ? spent : std::min(best, spent);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3000000;
    QTemporaryDir dir;
    data::TDataMd md;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi boxScope(boxes);
    data::TRecordingMessageLog log;
    data::SetMessageLog(&log);
    const int h = data::CreateConnectionFromLines(3, QStringLiteral("MAIN"), QStringLiteral("MAIN"),
                                                  {QStringLiteral("ConnectionPath=") + dir.filePath("bench.db")});
    if (h != 0 || !data::ConnectDatabase(0, {}, {})) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    QSqlDatabase db = md.Connections[0].Connection->database();
    QString error;
    if (!data::CreateProgramTables(db, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    const QString text = LoopScript(rounds);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into MX_SCR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, SCRDATA) "
                                  "values (1, 0, 'LOOP', 'LOOP', 0, ?)"));
    insert.addBindValue(text);
    if (!insert.exec()) {
        std::fprintf(stderr, "cannot store the script\n");
        return 1;
    }

    const qint64 bare = BestOfThree([&] { return BareRunCpuNs(text); });

    auto host = std::make_unique<host::TScriptDm>();
    const qint64 hosted = BestOfThree([&] {
        host->Engine()->LoadSource(text);
        const qint64 start = ThreadCpuNs();
        host->RunLoadedScript();
        return ThreadCpuNs() - start;
    });

    auto* tracer = new workbench::TTracerFm;
    tracer->resize(800, 500);
    tracer->show();
    tracer->Tracer().LoadScript(QStringLiteral("LOOP"));
    QWidget* keys = tracer->SynEditor;
    // A traced run has ended without errors once more (-1 otherwise).
    const auto finishedRuns = [&] {
        return log.Lines.filter(QStringLiteral("Скрипт закончил работу без ошибок (LOOP)")).size();
    };
    qsizetype runs = finishedRuns();
    const auto ended = [&](qint64 spent) {
        const qsizetype now = finishedRuns();
        const bool one = now == runs + 1;
        runs = now;
        return one ? spent : -1;
    };
    const auto focusTracer = [&] {
        tracer->activateWindow();
        QApplication::setActiveWindow(tracer);
        keys->setFocus();
        tracer->UpdateActions();
        QApplication::processEvents();
    };
    // F9 on the tracer's text: the run goes to its end.
    const auto runWithF9 = [&] {
        focusTracer();
        const qint64 start = ThreadCpuNs();
        QTest::keyClick(keys, Qt::Key_F9);
        return ended(ThreadCpuNs() - start);
    };
    const qint64 traced = BestOfThree(runWithF9);
    // F8 runs to the first line and pauses there; F9, pressed while it is
    // paused, runs on to the end.
    const qint64 stepThenRun = BestOfThree([&] {
        focusTracer();
        qint64 start = -1;
        QTimer paused;
        QObject::connect(&paused, &QTimer::timeout, [&] {
            if (host::ScriptRunState != 3)
                return;
            paused.stop();
            start = ThreadCpuNs();
            QTest::keyClick(keys, Qt::Key_F9);
        });
        paused.start(0);
        QTest::keyClick(keys, Qt::Key_F8);
        return start < 0 ? -1 : ended(ThreadCpuNs() - start);
    });

    auto* watch = new workbench::TViewTraceVariableFm;
    watch->show();
    watch->List().append();
    watch->List().fieldByName(QStringLiteral("NAMEVAR")).setValue(QStringLiteral("n"));
    watch->List().fieldByName(QStringLiteral("ASDATETIME")).setValue(0);
    watch->List().post();
    watch->CheckBox1->setChecked(true);
    const qint64 watched = BestOfThree(runWithF9);
    watch->CheckBox1->setChecked(false);
    // The last line ("end.") holds no statement of the loop.
    tracer->Tracer().ToggleBreakpoint(tracer->Tracer().LineCount());
    const qint64 withBreakpoint = BestOfThree(runWithF9);

    std::printf("rounds: %d (two assignments each), processor time, best of 5\n", rounds);
    std::printf("%-40s %10s %8s\n", "run", "ms", "ratio");
    const struct {
        const char* name;
        qint64 ns;
    } rows[] = {{"bare interpreter", bare},
                {"host run (menu item, editor)", hosted},
                {"tracer: F9, no breakpoint", traced},
                {"tracer: F8, then F9 (from F9)", stepThenRun},
                {"tracer: F9, watch window refreshing", watched},
                {"tracer: F9, a breakpoint set", withBreakpoint}};
    for (const auto& r : rows)
        std::printf("%-40s %10.1f %8.2f\n", r.name, r.ns / 1e6, double(r.ns) / double(bare));
    if (bare < 0 || hosted < 0 || traced < 0 || stepThenRun < 0 || watched < 0 || withBreakpoint < 0 ||
        !log.Lines.filter(QStringLiteral("с ошибками")).isEmpty() || !boxes.shown.empty())
        std::fprintf(stderr, "a run failed: %s\n", log.Lines.join(QLatin1Char('\n')).toLocal8Bit().constData());
    delete watch;
    delete tracer;
    host.reset();
    data::SetMessageLog(nullptr);
    md.FreeAllObjects();
    return 0;
}
