// The process's peak resident memory, for tests of what a piece of work
// takes at its worst (a file read, a script compiled): Linux keeps the high
// water mark (VmHWM), and writing 5 to /proc/self/clear_refs sets it back
// to what the process holds now.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace tamsel::test {

// A size the system tells of the process in /proc/self/status ("VmHWM",
// "VmSize"), in bytes; -1 when unknown.
inline qint64 ProcessStatusBytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = field + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(head))
            return line.mid(head.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// The high-water mark of the resident memory in bytes; -1 when unknown.
inline qint64 PeakMemoryBytes() { return ProcessStatusBytes("VmHWM"); }

// Sets the high-water mark back to the memory resident now; false when the
// system does not allow it.
inline bool ResetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// What the work takes at its peak above what was resident before it, in
// bytes; -1 when the system cannot tell.
template <class Work> qint64 PeakGrowthOf(Work&& work) {
    if (!ResetPeakMemory())
        return -1;
    const qint64 before = PeakMemoryBytes();
    work();
    const qint64 peak = PeakMemoryBytes();
    return before < 0 || peak < 0 ? -1 : peak - before;
}

} // namespace tamsel::test
