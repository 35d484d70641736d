#include "base/fileoutput.h"

#include "base/fileattributes.h"
#include "base/inplacewrite.h"
#include "base/systemreason.h"
#include "base/writeall.h"

#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::base {

// ---------------------------------------------------------------------------
// The device the content is written to.
//
// Written through (a descriptor): bytes gather in a buffer that goes to the
// descriptor whenever it is full, whole (WriteAll), so a descriptor opened
// for the temporary file takes every byte or reports why not. Held (no
// descriptor): the whole content is kept for commit(). Either way the first
// refusal is kept: every later write answers -1 with the same reason.
class TOutputDevice final : public QIODevice {
public:
    explicit TOutputDevice(int fd) : fd_(fd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // 0, or the error number of the first write the system refused.
    int error() const { return error_; }
    // Writes out what is buffered (written through); 0 or an error number.
    int flushOut() {
        if (error_ == 0 && fd_ >= 0 && !buffer_.isEmpty()) {
            refuse(WriteAll(fd_, buffer_.constData(), size_t(buffer_.size())));
            buffer_.clear();
        }
        return error_;
    }
    // The content held (no descriptor).
    const QByteArray& held() const { return buffer_; }

    bool seek(qint64 to) override {
        if (error_ != 0 || to < 0)
            return false;
        if (fd_ >= 0) {
            if (flushOut() != 0)
                return false;
            if (::lseek(fd_, off_t(to), SEEK_SET) < 0)
                return refuse(errno);
        } else if (to > buffer_.size()) {
            buffer_.resize(to, '\0');
        }
        return QIODevice::seek(to);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (error_ != 0)
            return -1;
        if (fd_ < 0) {
            // Held: written at the position (a seek back overwrites).
            const qint64 at = pos();
            if (at == buffer_.size())
                buffer_.append(data, len);
            else
                buffer_.replace(at, std::min(len, buffer_.size() - at), data, len);
            return len;
        }
        if (buffer_.size() + len > kBufferBytes && flushOut() != 0)
            return -1;
        if (len >= kBufferBytes)
            return refuse(WriteAll(fd_, data, size_t(len))) ? len : -1;
        buffer_.append(data, len);
        return len;
    }

private:
    static constexpr qint64 kBufferBytes = 64 * 1024;

    // Keeps the first refusal; false when errorNumber is one.
    bool refuse(int errorNumber) {
        if (errorNumber == 0)
            return true;
        if (error_ == 0) {
            error_ = errorNumber;
            setErrorString(SystemReason(errorNumber));
        }
        return false;
    }

    int fd_;
    int error_ = 0;
    QByteArray buffer_;
};

// ---------------------------------------------------------------------------

namespace {

// The folder part and the name part of a path.
QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray BaseOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// A name for the temporary file beside `target`: hidden, within the system's
// limit on a name's length, with a random part.
QByteArray TemporaryName(const QByteArray& target) {
    QByteArray base = BaseOf(target);
    constexpr qsizetype kRoom = NAME_MAX - 16; // "." + "." + 8 random + ".tmp" and some spare
    if (base.size() > kRoom)
        base.truncate(kRoom);
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate() | 0x80000000u, 16);
    QByteArray folder = FolderOf(target);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + '.' + base + '.' + random + ".tmp";
}

// The name under which the system opened the descriptor, links resolved: read
// from the descriptor, so that it names the very file the system chose; where
// /proc is not there, `name` is resolved again. Empty (errno set) when
// neither tells.
QByteArray OpenedPath(int fd, const QByteArray& name) {
    const QByteArray own = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(own.constData(), path.data(), size_t(path.size()));
    if (n > 0 && n < path.size() && path.at(0) == '/') {
        path.truncate(n);
        return path;
    }
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    path = QByteArray(resolved);
    std::free(resolved);
    return path;
}

} // namespace

TFileOutput::TFileOutput(const QString& fileName) : fileName_(fileName) {}

TFileOutput::~TFileOutput() { cancel(); }

bool TFileOutput::fail(int errorNumber) {
    error_ = SystemReason(errorNumber != 0 ? errorNumber : EIO);
    return false;
}

bool TFileOutput::open() {
    cancel();
    error_.clear();
    if (openAny())
        return true;
    // Nothing of a refused open stays: no descriptor, no temporary file, no
    // name created through a link.
    cancel();
    return false;
}

bool TFileOutput::openAny() {
    if (fileName_.isEmpty())
        return fail(ENOENT);
    const QByteArray native = QFile::encodeName(fileName_);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fail(errno);
        // A link to a name not taken yet: that name is created, the link stays.
        struct stat link {};
        if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return openExisting(native, true);
        // A new file takes the name.
        target_ = native;
        finalMode_ = kNewFileMode;
        const int error = createTemporary();
        if (error != 0)
            return fail(error);
        mode_ = TMode::Temporary;
        device_ = std::make_unique<TOutputDevice>(fd_);
        return true;
    }
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);
    return openExisting(native, false);
}

bool TFileOutput::openExisting(const QByteArray& name, bool creating) {
    // The system follows the links (refusing those it must not follow) and
    // checks that the user may write the file. 0666 under the user's umask,
    // as any new file, for a name created through a link.
    targetFd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (creating ? O_CREAT : 0), 0666);
    if (targetFd_ < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(targetFd_, &st) != 0)
        return fail(errno);
    // Something that is not a regular file is written as it is.
    if (!S_ISREG(st.st_mode))
        return hold(TMode::Special);
    target_ = OpenedPath(targetFd_, name);
    if (target_.isEmpty())
        return fail(errno);
    // (An empty file only: one with content is not this save's, but was put
    // there by another after the name was found free.)
    created_ = creating && st.st_size == 0;
    // Each name of a file is the same file: a new file would take one of them.
    if (st.st_nlink > 1)
        return hold(TMode::InPlace);
    // A new file stands in for the old one where it can be given what the old
    // one has to others; else (also in a folder that takes no new files) the
    // file is written in place.
    if (createTemporary() == 0 && temporaryStandsIn(st)) {
        mode_ = TMode::Temporary;
        device_ = std::make_unique<TOutputDevice>(fd_);
        return true;
    }
    dropTemporary();
    return hold(TMode::InPlace);
}

int TFileOutput::createTemporary() {
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = TemporaryName(target_);
        // For its owner alone: another user who opened it now would keep
        // reading through that descriptor whatever permissions it got later,
        // the new content too. It gets its final permissions at commit().
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temporary_ = name;
            return 0;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    return lastError;
}

bool TFileOutput::temporaryStandsIn(const struct ::stat& old) {
    struct stat made {};
    struct stat folder {};
    if (::fstat(fd_, &made) != 0 || ::stat(FolderOf(target_).constData(), &folder) != 0)
        return false;
    // A sticky folder lets a file be replaced only by the file's owner or the
    // folder's (the made file is the user's).
    if ((folder.st_mode & S_ISVTX) && old.st_uid != made.st_uid && folder.st_uid != made.st_uid)
        return false;
    // Owner and group first: a change of owner may drop the set-id bits,
    // which the permissions then give back.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd_, made.st_uid != old.st_uid ? old.st_uid : uid_t(-1),
                 made.st_gid != old.st_gid ? old.st_gid : gid_t(-1)) != 0)
        return false;
    // The old file's ACL and other attributes, the ACL closed: a file whose
    // attributes the user may not read, or that cannot be given them, is
    // written in place.
    if (attributes_.readFrom(targetFd_) != 0 || attributes_.putClosedOn(fd_) != 0)
        return false;
    // While the content is written the file keeps the old permissions but
    // those of the group and others; it gets them all once it is whole. The
    // system may drop a bit silently (the set-group bit of a group the user
    // is not in), which shows already here: the file must have every bit
    // asked for, or it does not stand in.
    const mode_t permissions = old.st_mode & 07777;
    const mode_t ownerOnly = permissions & ~mode_t(S_IRWXG | S_IRWXO);
    if (::fchmod(fd_, ownerOnly) != 0 || ::fstat(fd_, &made) != 0)
        return false;
    finalMode_ = permissions;
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid && (made.st_mode & 07777) == ownerOnly;
}

int TFileOutput::giveFinalMode() {
    mode_t mode = finalMode_;
    // A new file: what any new file made there gets.
    if (finalMode_ == kNewFileMode) {
        if (const int error = NewFileMode(FolderOf(target_), &mode); error != 0)
            return error;
    } else if (const int error = attributes_.restoreOn(fd_); error != 0) {
        return error;
    }
    // The permissions open the ACL's group class and others' entry too.
    struct stat made {};
    if (::fchmod(fd_, mode) != 0 || ::fstat(fd_, &made) != 0)
        return errno;
    return (made.st_mode & 07777) == mode ? 0 : EPERM;
}

void TFileOutput::dropTemporary() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
}

bool TFileOutput::hold(TMode mode) {
    // Nothing is truncated: the content is held until commit().
    mode_ = mode;
    device_ = std::make_unique<TOutputDevice>(-1);
    return true;
}

QIODevice& TFileOutput::device() {
    Q_ASSERT(device_);
    return *device_;
}

bool TFileOutput::commitTemporary() {
    int error = device_->flushOut();
    // The content is whole: the file may be what the old one was to others.
    // (A write also drops the set-id bits: they come back here.)
    if (error == 0)
        error = giveFinalMode();
    if (error == 0 && ::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(temporary_.constData(), target_.constData()) != 0)
        error = errno;
    if (error != 0)
        return fail(error); // commit()'s cancel() removes the temporary file
    temporary_.clear();
    return true;
}

bool TFileOutput::commitInPlace() {
    const TInPlaceWrite written = WriteInPlace(targetFd_, FolderOf(target_), device_->held());
    if (written.error == 0)
        return true;
    fail(written.error);
    if (!written.oldWhole)
        error_ += QStringLiteral("; прежнее содержимое файла вернуть не удалось");
    return false;
}

bool TFileOutput::commitSpecial() {
    const QByteArray& content = device_->held();
    const int error = WriteAll(targetFd_, content.constData(), size_t(content.size()));
    return error == 0 || fail(error);
}

bool TFileOutput::commit() {
    if (mode_ == TMode::Closed)
        return fail(EBADF);
    bool ok;
    if (device_->error() != 0)
        ok = fail(device_->error());
    else if (mode_ == TMode::Temporary)
        ok = commitTemporary();
    else if (mode_ == TMode::InPlace)
        ok = commitInPlace();
    else
        ok = commitSpecial();
    if (targetFd_ >= 0 && ::close(targetFd_) != 0 && ok)
        ok = fail(errno);
    targetFd_ = -1;
    // The name created through a link is now the saved file's.
    if (ok)
        created_ = false;
    cancel();
    return ok;
}

void TFileOutput::cancel() {
    dropTemporary();
    if (targetFd_ >= 0) {
        ::close(targetFd_);
        targetFd_ = -1;
    }
    if (created_) {
        ::unlink(target_.constData());
        created_ = false;
    }
    device_.reset();
    mode_ = TMode::Closed;
}

bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason) {
    TFileOutput out(fileName);
    bool ok = out.open();
    if (ok) {
        // A refused write is told by the commit that follows it.
        out.device().write(bytes.data(), bytes.size());
        ok = out.commit();
    }
    if (!ok && reason)
        *reason = out.errorString();
    return ok;
}

} // namespace tamsel::base
