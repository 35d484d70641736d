#include "base/inplacewrite.h"

#include "base/inplaceroom.h"
#include "base/writeall.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::base {

namespace {

// The old data that a write goes over, kept to be written back.
class TOldData {
public:
    // Reads the byte ranges of the file at `fd`: 0, or the error number
    // (nothing read and kept where the file cannot be opened for reading).
    int keep(int fd, std::vector<std::pair<off_t, off_t>> ranges) {
        ranges_ = std::move(ranges);
        size_t total = 0;
        for (const auto& [from, to] : ranges_)
            total += size_t(to - from);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int readFd = ::open(self.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (readFd < 0)
            return 0;
        int error = 0;
        bytes_.reset(new (std::nothrow) char[total > 0 ? total : 1]);
        if (!bytes_)
            error = ENOMEM;
        for (size_t at = 0, i = 0; error == 0 && i < ranges_.size(); ++i) {
            for (off_t from = ranges_[i].first; error == 0 && from < ranges_[i].second;) {
                const ssize_t n = ::pread(readFd, bytes_.get() + at, size_t(ranges_[i].second - from), from);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    error = n < 0 ? errno : EIO; // the file is shorter than it was
                else {
                    at += size_t(n);
                    from += n;
                }
            }
        }
        ::close(readFd);
        kept_ = error == 0;
        return error;
    }

    bool kept() const { return kept_; }

    // Writes the kept data back where it lies below `end`: whether all of it
    // was taken.
    bool writeBack(int fd, off_t end) const {
        size_t at = 0;
        for (const auto& [from, to] : ranges_) {
            const off_t upTo = std::min(to, end);
            if (from < upTo && WriteAllAt(fd, bytes_.get() + at, size_t(upTo - from), from) != 0)
                return false;
            at += size_t(to - from);
        }
        return true;
    }

private:
    std::vector<std::pair<off_t, off_t>> ranges_;
    std::unique_ptr<char[]> bytes_;
    bool kept_ = false;
};

// The file as it was, where the content went over it up to `written`:
// whether its old content is whole again.
bool PutBack(int fd, TInPlaceRoom& room, const TOldData& old, off_t written) {
    const bool dataBack = old.kept() && old.writeBack(fd, written);
    const bool roomBack = room.giveBack() == 0;
    return dataBack && roomBack && ::fsync(fd) == 0;
}

} // namespace

TInPlaceWrite WriteInPlace(int fd, const QByteArray& folder, QByteArrayView content) {
    const off_t size = off_t(content.size());
    TInPlaceRoom room(fd, folder);
    if (const int error = room.claim(size); error != 0)
        return {error, true};
    TOldData old;
    if (const int error = old.keep(fd, room.oldData(size)); error != 0) {
        room.giveBack();
        return {error, true};
    }
    size_t taken = 0;
    int error = WriteAllAt(fd, content.data(), size_t(size), 0, &taken);
    off_t written = off_t(taken);
    // What a failed fsync leaves on the disk is not known: all of it goes back.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
        written = size;
    }
    if (error != 0)
        return {error, PutBack(fd, room, old, written)};
    // The content is whole and durable; what is left of the old file past it
    // goes.
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) {
        error = errno;
        // Put back only while nothing of the old file was cut.
        struct stat now {};
        const bool uncut = ::fstat(fd, &now) == 0 && now.st_size >= room.oldSize();
        return {error, uncut && PutBack(fd, room, old, size)};
    }
    return {};
}

} // namespace tamsel::base
