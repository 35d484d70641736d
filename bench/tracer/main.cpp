// The cost of running a script in the workbench and of following it: one
// loop of a stored script (two assignments per round) run by the script
// host as a menu item or the editor runs it, then run in the tracer window
// to its end (F9 without a breakpoint), then the same with the watch
// window's automatic refresh on one variable. Prints the time per round of
// each and their ratios to the host's run. Then the host's run against the
// bare interpreter (as scriptrun runs a file) on a loop 150 times as long,
// best of three each, in processor time: what the host adds to a run (its
// line hook, the message pump) is the difference.
//
//   bench_tracer [rounds]     (offscreen unless QT_QPA_PLATFORM says otherwise)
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

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSqlQuery>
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

double MicrosecondsPerRound(qint64 nanoseconds, int rounds) { return double(nanoseconds) / 1000.0 / rounds; }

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

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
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

    auto host = std::make_unique<host::TScriptDm>();
    QElapsedTimer clock;
    host->Engine()->LoadSource(text);
    clock.start();
    host->RunLoadedScript();
    const qint64 hostRun = clock.nsecsElapsed();

    auto* tracer = new workbench::TTracerFm;
    tracer->resize(800, 500);
    tracer->show();
    tracer->Tracer().LoadScript(QStringLiteral("LOOP"));
    tracer->UpdateActions();
    QApplication::processEvents();
    clock.restart();
    tracer->RunA->trigger();
    const qint64 traced = clock.nsecsElapsed();

    auto* watch = new workbench::TViewTraceVariableFm;
    watch->show();
    watch->List().append();
    watch->List().fieldByName(QStringLiteral("NAMEVAR")).setValue(QStringLiteral("n"));
    watch->List().fieldByName(QStringLiteral("ASDATETIME")).setValue(0);
    watch->List().post();
    watch->CheckBox1->setChecked(true);
    tracer->UpdateActions();
    QApplication::processEvents();
    clock.restart();
    tracer->RunA->trigger();
    const qint64 watched = clock.nsecsElapsed();

    std::printf("rounds: %d (two assignments each)\n", rounds);
    std::printf("%-34s %10s %8s\n", "run", "us/round", "ratio");
    const double base = MicrosecondsPerRound(hostRun, rounds);
    const struct {
        const char* name;
        qint64 ns;
    } rows[] = {{"host run (menu item)", hostRun},
                {"tracer, run to the end", traced},
                {"tracer + watch window refreshing", watched}};
    for (const auto& r : rows)
        std::printf("%-34s %10.2f %8.1f\n", r.name, MicrosecondsPerRound(r.ns, rounds),
                    MicrosecondsPerRound(r.ns, rounds) / base);

    const int longRounds = rounds * 150;
    const QString longText = LoopScript(longRounds);
    qint64 bare = -1, hosted = -1;
    for (int round = 0; round < 3; ++round) {
        const qint64 b = BareRunCpuNs(longText);
        host->Engine()->LoadSource(longText);
        const qint64 start = ThreadCpuNs();
        host->RunLoadedScript();
        const qint64 h = ThreadCpuNs() - start;
        bare = round == 0 ? b : std::min(bare, b);
        hosted = round == 0 ? h : std::min(hosted, h);
    }
    std::printf("\nrounds: %d, processor time, best of 3\n", longRounds);
    std::printf("%-34s %10s %8s\n", "run", "ms", "ratio");
    std::printf("%-34s %10.1f %8.2f\n", "bare interpreter", bare / 1e6, 1.0);
    std::printf("%-34s %10.1f %8.2f\n", "host run (menu item, editor)", hosted / 1e6, double(hosted) / double(bare));
    if (bare < 0 || !log.Lines.filter(QStringLiteral("с ошибками")).isEmpty() || !boxes.shown.empty())
        std::fprintf(stderr, "a run failed: %s\n", log.Lines.join(QLatin1Char('\n')).toLocal8Bit().constData());
    delete watch;
    delete tracer;
    host.reset();
    data::SetMessageLog(nullptr);
    md.FreeAllObjects();
    return 0;
}
