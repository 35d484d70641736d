// iddraw DRIVERTYPE COUNT GENERATOR KEY=VALUE...
//
// Creates a connection of the driver type from the section lines given as
// the remaining arguments, logs on (user and password from IDDRAW_USER and
// IDDRAW_PASSWORD), draws COUNT ids of GENERATOR with GetIdField and prints
// each on a line of its own. A failed draw prints "error: MESSAGE" on
// standard error and ends with status 1.
#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fputs("usage: iddraw DRIVERTYPE COUNT GENERATOR KEY=VALUE...\n", stderr);
        return 2;
    }
    using namespace tamsel::data;
    TDataMd md;
    QStringList lines;
    for (int i = 4; i < argc; ++i)
        lines << QString::fromLocal8Bit(argv[i]);
    const int connection = CreateConnectionFromLines(atoi(argv[1]), QStringLiteral("DRAW"), QStringLiteral("DRAW"), lines);
    if (connection < 0 ||
        !ConnectDatabase(connection, qEnvironmentVariable("IDDRAW_USER"), qEnvironmentVariable("IDDRAW_PASSWORD"))) {
        std::fprintf(stderr, "error: cannot connect: %s\n", LastConnectionError().toLocal8Bit().constData());
        return 1;
    }
    const int count = atoi(argv[2]);
    const QString generator = QString::fromLocal8Bit(argv[3]);
    for (int i = 0; i < count; ++i) {
        try {
            std::printf("%d\n", GetIdField(generator, connection, QStringLiteral("ID")));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
    }
    md.FreeAllObjects();
    return 0;
}
