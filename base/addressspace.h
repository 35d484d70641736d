// How much address space the process may still map: under a limit such as
// ulimit -v (RLIMIT_AS), the limit less what is mapped now.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace tamsel::base {

// The address space the process has mapped, in bytes; 0 when unknown.
inline qint64 MappedBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(f, "%llu", &pages) == 1;
    std::fclose(f);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return read && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

// The address space a program that shows windows needs beyond its
// libraries to start them (Qt's platform, fonts, pictures, the first
// paintings) and a database connection: with less, a library meets the
// limit where it cannot recover (an assertion, a write through a null
// pointer) before any script runs, so the program ends at once as out of
// memory instead. Drawing nowhere (the offscreen and minimal platforms that
// QT_QPA_PLATFORM names) needs 16 MB; a display, with its connection, its
// threads and the windows' storage, 48 MB.
inline qint64 WindowsStartBytes() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool nowhere = platform.startsWith("offscreen") || platform.startsWith("minimal");
    return qint64(nowhere ? 16 : 48) << 20;
}

// What the process may still map (0 when the limit is reached), or -1 when
// its address space has no limit.
inline qint64 AddressSpaceLeft() {
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return -1;
    const qint64 left = qint64(rl.rlim_cur) - MappedBytes();
    return left > 0 ? left : 0;
}

// What a program that shows windows may still map when it starts, for its
// start-up check against WindowsStartBytes (-1 without a limit). The C
// library maps the whole archive of the machine's locales (megabytes, more
// with every locale the machine has) when the program first sets its
// locale, as QApplication does; set here, before the check, the archive is
// counted with the libraries instead of taking what the start needs.
inline qint64 AddressSpaceLeftForStart() {
    std::setlocale(LC_ALL, "");
    return AddressSpaceLeft();
}

} // namespace tamsel::base
