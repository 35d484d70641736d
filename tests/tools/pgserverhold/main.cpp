// pgserverhold
//
// Starts the tests' shared throwaway PostgreSQL server and one of its own
// (tests/support/pgserver.h), as a test program does, and prints for each
//   SERVER <cluster folder> <server process id>
// then "READY". It holds them until its standard input ends, then ends
// normally (the servers stop as at a test program's end); a test may instead
// end it by a signal. It ends with status 1 when a server does not start.
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using tamsel::test::PgServer;

namespace {

bool Tell(const PgServer& server) {
    if (!server.ok()) {
        std::fprintf(stderr, "pgserverhold: %s\n", server.error().toLocal8Bit().constData());
        return false;
    }
    const QString folder = QFileInfo(server.logFile()).absolutePath();
    QFile lock(folder + QStringLiteral("/data/postmaster.pid"));
    const QByteArray pid = lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed() : QByteArray("?");
    std::printf("SERVER %s %s\n", QFile::encodeName(folder).constData(), pid.constData());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::unique_ptr<PgServer> own = PgServer::start({});
    if (!Tell(PgServer::instance()) || !Tell(*own))
        return 1;
    std::printf("READY\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
