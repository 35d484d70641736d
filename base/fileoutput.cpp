#include "base/fileoutput.h"

#include "base/systemreason.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::base {

TFileOutput::TFileOutput(const QString& fileName) : fileName_(fileName) {}

TFileOutput::~TFileOutput() { cancel(); }

bool TFileOutput::fail(const QString& reason) {
    error_ = reason;
    return false;
}

bool TFileOutput::open() {
    cancel();
    error_.clear();
    if (fileName_.isEmpty())
        return fail(SystemReason(ENOENT));
    const QByteArray native = QFile::encodeName(fileName_);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(SystemReason(EISDIR));
        if (!S_ISREG(st.st_mode)) {
            // Opened without creating or truncating anything: the name is
            // known to stand for something that is not a regular file.
            special_ = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (special_ < 0)
                return fail(SystemReason(errno));
            heldDevice_ = std::make_unique<QBuffer>(&held_);
            heldDevice_->open(QIODevice::WriteOnly);
            return true;
        }
        if (::access(native.constData(), W_OK) != 0)
            return fail(SystemReason(errno));
    }
    save_ = std::make_unique<QSaveFile>(fileName_);
    if (!save_->open(QIODevice::WriteOnly)) {
        const QString reason = SystemReason(save_->errorString());
        save_.reset();
        return fail(reason);
    }
    return true;
}

QIODevice& TFileOutput::device() {
    if (save_)
        return *save_;
    Q_ASSERT(heldDevice_);
    return *heldDevice_;
}

bool TFileOutput::writeHeld() {
    qsizetype done = 0;
    while (done < held_.size()) {
        const ssize_t n = ::write(special_, held_.constData() + done, size_t(held_.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(SystemReason(n < 0 ? errno : EIO));
        done += n;
    }
    return true;
}

bool TFileOutput::commit() {
    if (save_) {
        const bool ok = save_->commit();
        const QString reason = ok ? QString() : SystemReason(save_->errorString());
        save_.reset();
        return ok || fail(reason);
    }
    if (special_ < 0)
        return fail(SystemReason(EBADF));
    bool ok = writeHeld();
    if (::close(special_) != 0 && ok)
        ok = fail(SystemReason(errno));
    special_ = -1;
    heldDevice_.reset();
    held_.clear();
    return ok;
}

void TFileOutput::cancel() {
    if (save_) {
        save_->cancelWriting();
        save_.reset();
    }
    if (special_ >= 0) {
        ::close(special_);
        special_ = -1;
    }
    heldDevice_.reset();
    held_.clear();
}

bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason) {
    TFileOutput out(fileName);
    bool ok = out.open();
    if (ok) {
        // A failed write is told by the commit that follows it.
        out.device().write(bytes.data(), bytes.size());
        ok = out.commit();
    }
    if (!ok && reason)
        *reason = out.errorString();
    return ok;
}

} // namespace tamsel::base
