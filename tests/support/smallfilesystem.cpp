/*
 * Mounts a tmpfs or a loop-mounted image file system over a folder, running mount, mkfs and umount
 * as separate programs, and gives free-block counts and a way to fill a file system. error_ holds
 * the last failure; mounted_ is set only by a successful mount and decides what remount and the
 * destructor do.
 */
#include "support/smallfilesystem.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tamsel::test {

namespace {

// "" when the program ran and answered 0, else what it said.
QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return QString();
    // A program that could not start has no standard error, so the QProcess error text is added.
    return program + ": " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString();
}

} // namespace

TSmallFileSystem::TSmallFileSystem(const QString& folder, qint64 bytes) : folder_(folder) {
    mount({"-t", "tmpfs", "-o", "size=" + QString::number(bytes), "tamsel-test", folder});
}

TSmallFileSystem::TSmallFileSystem(const QString& folder, const QString& image, qint64 bytes, const QString& type,
                                   const QStringList& options, const QString& mountOptions)
    : folder_(folder) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        error_ = "the image file could not be made";
        return;
    }
    file.close();
    // -F makes mkfs work on a plain file rather than a block device; -q keeps it quiet.
    error_ = run("mkfs." + type, QStringList{"-q", "-F"} + options + QStringList{image});
    if (error_.isEmpty())
        mount({"-t", type, "-o", mountOptions.isEmpty() ? "loop" : "loop," + mountOptions, image, folder});
}

void TSmallFileSystem::mount(const QStringList& arguments) {
    error_ = run("mount", arguments);
    mounted_ = error_.isEmpty();
}

QString TSmallFileSystem::remount(const QString& options) {
    // When not mounted, the mount's own error is returned instead.
    return mounted_ ? run("mount", {"-o", "remount," + options, folder_}) : error_;
}

TSmallFileSystem::~TSmallFileSystem() {
    // The loop device goes with the mount (mount -o loop frees it itself).
    if (mounted_ && !run("umount", {folder_}).isEmpty())
        run("umount", {"-l", folder_});
}

qint64 FreeBlocksOf(const QString& folder, qint64* blockSize) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::syncfs(fd);
    struct statvfs disk {};
    const bool told = ::fstatvfs(fd, &disk) == 0;
    ::close(fd);
    if (!told)
        return -1;
    if (blockSize)
        *blockSize = qint64(disk.f_frsize ? disk.f_frsize : disk.f_bsize);
    return qint64(disk.f_bfree);
}

void FillUp(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray block(64 * 1024, 'f');
    while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const QByteArray last(1, 'f');
    // After 64 KiB blocks stop fitting, single bytes take what remains of the last partial space.
    while (fd >= 0 && ::write(fd, last.constData(), 1) > 0) {
    }
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace tamsel::test
