/*
 * Makes a full-device node beside a test's files and tells what a path is now; stat follows links,
 * so a link to a device counts as the device.
 */
#include "support/devicefiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace tamsel::test {

namespace {

bool statOf(const QString& path, struct stat& st) { return ::stat(QFile::encodeName(path).constData(), &st) == 0; }

} // namespace

QString fullDevice(const QString& folder) {
    const QString node = QDir(folder).filePath(QStringLiteral("full"));
    struct stat system {};
    if (!statOf(QStringLiteral("/dev/full"), system) || !S_ISCHR(system.st_mode))
        return QStringLiteral("/dev/full");
    // The node gets /dev/full's device number and so acts like it; where making nodes is not
    // allowed, the system's device is used instead.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, system.st_rdev) == 0)
        return node;
    return QStringLiteral("/dev/full");
}

bool isCharDevice(const QString& path) {
    struct stat st {};
    return statOf(path, st) && S_ISCHR(st.st_mode);
}

bool isFifo(const QString& path) {
    struct stat st {};
    return statOf(path, st) && S_ISFIFO(st.st_mode);
}

} // namespace tamsel::test
