// A throwaway PostgreSQL server for tests.
//
// The first call to PgServer::instance() creates a cluster in a fresh temporary
// folder, starts it on a free loopback port with a private socket folder and
// password authentication, and keeps it for the rest of the test process; it is
// stopped and removed when the process exits. The server refuses to run as
// root, so as root the cluster belongs to the `postgres` account and the
// server programs run through runuser.
//
// A test that needs the server calls instance(); when it cannot start, the
// reason is in error() and the test must fail (never skip).
//
// A test that needs a server of its own (other settings, a server it stops
// and starts) makes one with start(settings): a further cluster, stopped and
// removed when the object goes.
//
// However the test process ends (a crash, CTest's SIGKILL of its process
// tree at its time limit), its servers and clusters go with it: each cluster
// has a watchdog, a shell that is no descendant of the test process (nor of
// its process group) and holds the reading end of a pipe whose writing end
// only the test process has. When the pipe closes, the watchdog stops the
// server the cluster's lock file names and removes the cluster's folder.
// The programs that make and start the cluster (initdb, pg_ctl, through
// runuser as root) are sent SIGTERM should the test process end while they
// run, so that no server starts after the watchdog has looked. The object's
// own end asks the watchdog to do the same at once, and waits for it.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

namespace tamsel::test {

class PgServer {
public:
    static PgServer& instance();
    // A second shared server, with standard_conforming_strings off: a
    // backslash in an ordinary literal escapes the next character there, as
    // some installations keep it.
    static PgServer& withEscapes();
    // A cluster of its own, its server started with the given settings
    // ("name=value" each, as postgresql.conf holds them).
    static std::unique_ptr<PgServer> start(const QStringList& settings);

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    // The superuser account created with the cluster and its password.
    QString superUser() const { return QStringLiteral("postgres"); }
    QString superPassword() const { return password_; }

    // A Qt SQL connection of that name to the database, as the superuser:
    // added, not opened (the caller opens it and removes it by name).
    QSqlDatabase addConnection(const QString& name, const QString& database) const;
    // Creates an empty database owned by the superuser; returns false with
    // error() set when it fails. Creating an existing database is no error.
    bool createDatabase(const QString& name);
    // The server's log file (statements appear there when a database logs them).
    QString logFile() const { return dir_ + QStringLiteral("/server.log"); }
    // Runs one SQL text through psql on the given database as the superuser.
    bool psql(const QString& database, const QString& sql, QString* output = nullptr);
    // Stops the server (its sessions are cut), starts it again on the same
    // port, or both; false with error() set when that fails.
    bool stopServer();
    bool startServer();
    bool restart() { return stopServer() && startServer(); }

    ~PgServer();

private:
    explicit PgServer(const QStringList& settings);
    bool setUp();
    bool launch();
    bool run(const QStringList& argv, QString* output = nullptr, bool asPostgres = true);

    // The watchdog, started before the cluster is made; stopping the
    // server and removing the folder are its work, at the object's end too.
    bool startWatchdog();
    void endWatchdog();

    bool ok_ = false;
    int watchdogOrders_ = -1; // the writing end of the watchdog's input
    int watchdogDone_ = -1;   // the reading end of its output
    QString error_;
    QString dir_;
    QString bin_;
    int port_ = 0;
    QString password_;
    QStringList settings_;
};

} // namespace tamsel::test
