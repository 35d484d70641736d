#include "support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

namespace tamsel::test {

namespace {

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
    if (!dir_.isEmpty()) {
        if (ok_)
            run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
        QDir(dir_).removeRecursively();
    }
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
