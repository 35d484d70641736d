// A small file system of a test's own, mounted over an empty folder while it
// lives: a tmpfs, or a file system made in an image file (mkfs) and mounted
// through a loop device. Mounting needs root; where the system refuses it,
// error() says why, and the test skips.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::test {

class TSmallFileSystem {
public:
    // A tmpfs of `bytes`.
    TSmallFileSystem(const QString& folder, qint64 bytes);
    // A file system of `type` ("ext2", "ext3", ...) made by mkfs.<type> with
    // `options` in the file `image` of `bytes`, mounted with `mountOptions`
    // besides the loop device.
    TSmallFileSystem(const QString& folder, const QString& image, qint64 bytes, const QString& type,
                     const QStringList& options, const QString& mountOptions = QString());
    // Unmounted, also when a file on it is still open (then lazily).
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    // "" when it is mounted, else why not.
    const QString& error() const { return error_; }
    // Mounted again with other options: "" or why not.
    QString remount(const QString& options);

private:
    void mount(const QStringList& arguments);

    QString folder_;
    QString error_;
    bool mounted_ = false;
};

// Free blocks of the file system the folder is on, those kept for root
// included (the tests that mount run as root), once what is pending there is
// written; -1 when the system does not tell. *blockSize gets the size the
// count is in.
qint64 FreeBlocksOf(const QString& folder, qint64* blockSize = nullptr);

// Writes a file that takes every block the file system has left.
void FillUp(const QString& path);

} // namespace tamsel::test
