#include "support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tamsel::test {

namespace {

// The watchdog of a cluster ($1, the cluster's folder). It reads the pipe
// on descriptor 3: a line "stop" comes from the object's end, when nothing
// is starting; the end of input without it means that the test process has
// gone, perhaps while a server was starting (its programs are then being
// ended too), so the lock file is watched a while longer. The server the
// lock file names is stopped the way pg_ctl's immediate mode stops it
// (SIGQUIT; SIGKILL after a minute) once the process is known to be that
// cluster's (its working folder is the data folder). Its standard output,
// the other pipe, closes when it has done.
const char kWatchdog[] = R"sh(trap '' HUP INT TERM PIPE
dir=$1
data=$(readlink -f "$dir/data")
IFS= read -r said <&3 || said=
exec 3<&-
running() { # a process that has not ended (a zombie has)
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state%% *}" != Z ]
}
stop_server() {
  pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null) || return 0
  case $pid in ''|*[!0-9]*) return 0 ;; esac
  [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$data" ] || return 0
  kill -QUIT "$pid" 2>/dev/null || return 0
  n=0
  while running "$pid"; do
    n=$((n + 1))
    [ "$n" = 600 ] && kill -KILL "$pid" 2>/dev/null
    sleep 0.1
  done
}
stop_server
if [ "$said" != stop ]; then
  n=0
  while [ "$n" -lt 50 ]; do
    stop_server
    sleep 0.1
    n=$((n + 1))
  done
fi
rm -rf -- "$dir"
)sh";

// A program the fixture starts ends when the test process does: SIGTERM,
// which runuser hands on to the program it runs as postgres.
void EndsWithTestProcess(QProcess& p) {
    const pid_t parent = getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::raise(SIGTERM);
    });
}

int freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    int port = probe.serverPort();
    probe.close();
    return port;
}

QString findServerBin() {
    for (const char* v : {"17", "16", "15"}) {
        QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QLatin1String(v));
        if (QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

} // namespace

PgServer& PgServer::instance() {
    static PgServer server({});
    return server;
}

PgServer& PgServer::withEscapes() {
    static PgServer server({QStringLiteral("standard_conforming_strings=off")});
    return server;
}

std::unique_ptr<PgServer> PgServer::start(const QStringList& settings) {
    return std::unique_ptr<PgServer>(new PgServer(settings));
}

PgServer::PgServer(const QStringList& settings) : settings_(settings) { ok_ = setUp(); }

PgServer::~PgServer() {
    endWatchdog();
    if (!dir_.isEmpty())
        QDir(dir_).removeRecursively(); // when there was no watchdog
}

// Starts the watchdog so that it is no descendant of the test process: a
// runner that ends a test program with its whole process tree (as CTest does
// at a time limit) or its process group does not reach it. A shell of a
// session of its own starts it in the background and ends at once.
const char kLauncher[] = R"sh(/bin/sh -c "$0" tamsel-pg-watchdog "$1" &)sh";

bool PgServer::startWatchdog() {
    int orders[2], done[2];
    if (::pipe2(orders, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(done, O_CLOEXEC) != 0) {
        ::close(orders[0]);
        ::close(orders[1]);
        return false;
    }
    const QByteArray dir = QFile::encodeName(dir_);
    const char* argv[] = {"/bin/sh", "-c", kLauncher, kWatchdog, dir.constData(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, done[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, orders[0], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t launcher = 0;
    const int failed =
        posix_spawn(&launcher, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(orders[0]);
    ::close(done[1]);
    int status = 0;
    while (failed == 0 && ::waitpid(launcher, &status, 0) < 0 && errno == EINTR) {
    }
    if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(orders[1]);
        ::close(done[0]);
        error_ = QStringLiteral("cannot start the cluster's watchdog");
        return false;
    }
    watchdogOrders_ = orders[1];
    watchdogDone_ = done[0];
    return true;
}

void PgServer::endWatchdog() {
    if (watchdogOrders_ < 0)
        return;
    // Nothing of ours is starting now: the watchdog stops the server at
    // once, and its output closes when the cluster is gone.
    const auto ignored = ::write(watchdogOrders_, "stop\n", 5);
    (void)ignored;
    ::close(watchdogOrders_);
    watchdogOrders_ = -1;
    for (char byte;;) {
        const ssize_t n = ::read(watchdogDone_, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::close(watchdogDone_);
    watchdogDone_ = -1;
}

bool PgServer::run(const QStringList& argv, QString* output, bool asPostgres) {
    QProcess p;
    QStringList args = argv;
    QString program;
    if (asPostgres && geteuid() == 0) {
        program = QStringLiteral("runuser");
        args = QStringList{"-u", "postgres", "--"} + args;
    } else {
        program = args.takeFirst();
    }
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_.isEmpty() ? QDir::tempPath() : dir_);
    EndsWithTestProcess(p);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        error_ = QStringLiteral("%1 did not finish").arg(argv.join(' '));
        p.kill();
        return false;
    }
    QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("%1 failed: %2").arg(argv.join(' '), out);
        return false;
    }
    return true;
}

bool PgServer::setUp() {
    bin_ = findServerBin();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL server programs not found under /usr/lib/postgresql");
        return false;
    }
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/tamsel-pg-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        error_ = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    dir_ = QString::fromLocal8Bit(tmpl);
    if (!startWatchdog())
        return false;
    QDir(dir_).mkpath("sock");
    password_ = QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate());
    {
        QFile pw(dir_ + "/pwfile");
        if (!pw.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write the password file");
            return false;
        }
        pw.write(password_.toUtf8() + "\n");
    }
    if (geteuid() == 0 && !run({"chown", "-R", "postgres:postgres", dir_}, nullptr, false))
        return false;
    if (!run({bin_ + "/initdb", "-D", dir_ + "/data", "-U", "postgres", "--pwfile", dir_ + "/pwfile",
              "--auth", "scram-sha-256", "-E", "UTF8", "--locale", "C.UTF-8"}))
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freeLoopbackPort();
        if (launch())
            return true;
        QFile log(dir_ + "/server.log");
        if (log.open(QIODevice::ReadOnly))
            error_ += QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(log.readAll());
    }
    return false;
}

bool PgServer::launch() {
    QString opts = QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2 "
                                  "-c fsync=off -c synchronous_commit=off -c full_page_writes=off")
                       .arg(port_)
                       .arg(dir_ + "/sock");
    for (const QString& setting : settings_)
        opts += QStringLiteral(" -c ") + setting;
    return run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-o", opts, "-l", dir_ + "/server.log", "-w", "-t", "60",
                "start"});
}

bool PgServer::stopServer() {
    if (!ok_)
        return false;
    // Fast: the sessions are cut, and what was committed stays (the cluster
    // runs without synchronous commits, which an immediate stop may lose).
    return ok_ = run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "fast", "-w", "stop"});
}

bool PgServer::startServer() {
    if (dir_.isEmpty() || bin_.isEmpty())
        return false;
    return ok_ = launch();
}

bool PgServer::psql(const QString& database, const QString& sql, QString* output) {
    if (!ok_)
        return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", password_);
    // The fixture's own statements (CREATE DATABASE on a slow machine among
    // them) are not subject to a time limit a test sets on the server.
    env.insert("PGOPTIONS", "-c statement_timeout=0");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    EndsWithTestProcess(p);
    p.start(bin_ + "/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", host(), "-p", QString::number(port_), "-U",
                             superUser(), "-d", database, "-At", "-c", sql});
    if (!p.waitForFinished(60000)) {
        error_ = QStringLiteral("psql did not finish");
        p.kill();
        return false;
    }
    QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitCode() != 0) {
        error_ = QStringLiteral("psql failed: %1").arg(out);
        return false;
    }
    return true;
}

QSqlDatabase PgServer::addConnection(const QString& name, const QString& database) const {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(host());
    db.setPort(port());
    db.setDatabaseName(database);
    db.setUserName(superUser());
    db.setPassword(superPassword());
    return db;
}

bool PgServer::createDatabase(const QString& name) {
    QString out;
    if (!psql("postgres", QStringLiteral("select 1 from pg_database where datname = '%1'").arg(name), &out))
        return false;
    if (out.trimmed() == "1")
        return true;
    return psql("postgres", QStringLiteral("create database \"%1\"").arg(name));
}

} // namespace tamsel::test
