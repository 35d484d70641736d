#include "base/inplaceroom.h"

#include "base/writeall.h"

#include <algorithm>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tamsel::base {

namespace {

using TBlocks = TInPlaceRoom::TBlocks;
using TBlockList = TInPlaceRoom::TBlockList;

void Append(TBlockList& list, off_t first, off_t end) {
    if (first >= end)
        return;
    if (!list.empty() && list.back().end >= first)
        list.back().end = std::max(list.back().end, end);
    else
        list.push_back({first, end});
}

off_t CountOf(const TBlockList& list) {
    off_t count = 0;
    for (const TBlocks& range : list)
        count += range.end - range.first;
    return count;
}

// The blocks of [0, count) that are not in `list`.
TBlockList Without(const TBlockList& list, off_t count) {
    TBlockList rest;
    off_t at = 0;
    for (const TBlocks& range : list) {
        if (range.first >= count)
            break;
        Append(rest, at, range.first);
        at = range.end;
    }
    Append(rest, at, count);
    return rest;
}

// The blocks of the list below `count`.
TBlockList Below(const TBlockList& list, off_t count) {
    TBlockList below;
    for (const TBlocks& range : list)
        Append(below, range.first, std::min(range.end, count));
    return below;
}

bool HasBlockIn(const TBlockList& list, off_t first, off_t end) {
    const auto range =
        std::upper_bound(list.begin(), list.end(), first, [](off_t at, const TBlocks& r) { return at < r.end; });
    return range != list.end() && range->first < end;
}

off_t BlocksFor(off_t bytes, off_t blockSize) { return (bytes + blockSize - 1) / blockSize; }

bool Unsupported(int error) { return error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS || error == EINVAL; }

// The blocks the file has, its preallocated ones and those past its end
// included, as the file system tells them (FIEMAP, once what is pending is
// written): 0, or the error number (one of Unsupported() where it cannot
// tell).
int AllocatedBlocks(int fd, off_t blockSize, TBlockList* blocks) {
    constexpr unsigned kBatch = 128;
    // The request, and the extents the system fills in after it.
    std::vector<__u64> buffer((sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent)) / sizeof(__u64) + 1);
    auto* request = reinterpret_cast<struct fiemap*>(buffer.data());
    for (__u64 at = 0;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        request->fm_start = at;
        request->fm_length = FIEMAP_MAX_OFFSET - at;
        request->fm_flags = FIEMAP_FLAG_SYNC;
        request->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, request) != 0)
            return errno == EBADR ? EOPNOTSUPP : errno;
        const unsigned count = std::min(request->fm_mapped_extents, kBatch);
        if (count == 0)
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            const struct fiemap_extent& extent = request->fm_extents[i];
            Append(*blocks, off_t(extent.fe_logical) / blockSize,
                   BlocksFor(off_t(extent.fe_logical + extent.fe_length), blockSize));
        }
        const struct fiemap_extent& last = request->fm_extents[count - 1];
        if (last.fe_flags & FIEMAP_EXTENT_LAST)
            return 0;
        at = last.fe_logical + last.fe_length;
    }
}

// The blocks of the file that hold data, as SEEK_DATA and SEEK_HOLE tell
// them: 0, the error number, or EINVAL where the file system cannot tell.
int DataBlocks(int fd, off_t fileSize, off_t blockSize, TBlockList* data) {
    for (off_t at = 0; at < fileSize;) {
        const off_t start = ::lseek(fd, at, SEEK_DATA);
        if (start < 0 && errno == ENXIO)
            return 0; // a hole up to the end
        if (start < 0)
            return errno;
        off_t end = ::lseek(fd, start, SEEK_HOLE);
        if (end < 0)
            return errno;
        end = std::min(end, fileSize);
        Append(*data, start / blockSize, BlocksFor(end, blockSize));
        at = end;
    }
    return 0;
}

// The free blocks this process may take. Root may also take the blocks kept
// back for it.
unsigned long long FreeBlocks(const struct statfs& disk) {
    return ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
}

// How a file system finds a file's blocks: the first `direct` from the inode,
// then three trees of blocks of `perBlock` pointers, one, two and three
// levels deep, each after the other.
struct TBlockMap {
    off_t direct;
    off_t perBlock;
};

TBlockMap BlockMapOf(const struct statfs& disk, off_t blockSize) {
    const off_t perBlock = std::max<off_t>(blockSize / 4, 2);
    if (disk.f_type == EXT2_SUPER_MAGIC) // ext2, ext3 and ext4 share it
        return {12, perBlock};
    return {0, perBlock};
}

// The blocks of pointers the file system adds to find the missing blocks:
// each one whose range holds a missing block and no block of the file yet.
off_t MappingBlocks(const TBlockMap& map, const TBlockList& missing, const TBlockList& had) {
    off_t added = 0;
    off_t base = map.direct;
    off_t treeSpan = 1;
    for (int depth = 1; depth <= 3; ++depth) {
        treeSpan *= map.perBlock;
        const off_t treeEnd = base + treeSpan;
        // The blocks of pointers of each level, each over `span` blocks.
        for (off_t span = map.perBlock; span <= treeSpan; span *= map.perBlock) {
            off_t next = 0; // the first not yet looked at
            for (const TBlocks& range : missing) {
                const off_t first = std::max(range.first, base);
                const off_t end = std::min(range.end, treeEnd);
                if (first >= end)
                    continue;
                const off_t last = (end - 1 - base) / span;
                for (off_t block = std::max((first - base) / span, next); block <= last; ++block)
                    if (!HasBlockIn(had, base + block * span, base + (block + 1) * span))
                        ++added;
                next = last + 1;
            }
        }
        base = treeEnd;
    }
    return added;
}

// Adds to `zeros` the blocks of [first, end) that read as zeros, where the
// file can be read.
void AddBlocksOfZeros(int readFd, off_t first, off_t end, off_t blockSize, TBlockList& zeros) {
    const off_t perChunk = std::max<off_t>(1, 64 * 1024 / blockSize);
    QByteArray chunk(perChunk * blockSize, Qt::Uninitialized);
    const QByteArray zero(blockSize, '\0');
    for (off_t at = first; at < end; at += perChunk) {
        const off_t count = std::min(perChunk, end - at);
        const ssize_t read = ::pread(readFd, chunk.data(), size_t(count * blockSize), at * blockSize);
        if (read <= 0)
            return;
        for (off_t i = 0; i * blockSize < read; ++i)
            if (std::equal(zero.begin(), zero.begin() + std::min<off_t>(blockSize, read - i * blockSize),
                           chunk.begin() + i * blockSize))
                Append(zeros, at + i, at + i + 1);
        if (read < count * blockSize)
            return; // the end of the file (what is not read counts as data)
    }
}

int WriteZeros(int fd, off_t from, off_t to) {
    static const QByteArray zeros(64 * 1024, '\0');
    for (off_t at = from; at < to;) {
        const size_t count = size_t(std::min<off_t>(zeros.size(), to - at));
        if (const int error = WriteAllAt(fd, zeros.constData(), count, at); error != 0)
            return error;
        at += off_t(count);
    }
    return 0;
}

int Reserve(int fd, off_t from, off_t bytes) {
    int error = 0;
    do
        error = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, bytes) == 0 ? 0 : errno;
    while (error == EINTR);
    return error;
}

// What TryRoom answers where it could not try.
constexpr int kUntried = -1;

// Whether the disk has `bytes` of room for the file at `fd`, tried in an
// unnamed file in `folder` on the same file system: 0, the error number of
// the refusal (nothing of the try stays: closing the file frees it whole),
// or kUntried.
int TryRoom(const QByteArray& folder, int fd, off_t bytes) {
    const int probe = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        return kUntried;
    struct stat made {};
    struct stat target {};
    int error = kUntried;
    if (::fstat(probe, &made) == 0 && ::fstat(fd, &target) == 0 && made.st_dev == target.st_dev) {
        error = Reserve(probe, 0, bytes);
        // A quota is another's where the file is another user's or group's.
        const bool sameOwner = made.st_uid == target.st_uid && made.st_gid == target.st_gid;
        if (Unsupported(error) || (error == EDQUOT && !sameOwner))
            error = kUntried;
    }
    ::close(probe);
    return error;
}

} // namespace

TInPlaceRoom::TInPlaceRoom(int fd, const QByteArray& folder) : fd_(fd), folder_(folder) {}

int TInPlaceRoom::learn() {
    struct stat st {};
    struct statfs disk {};
    if (::fstat(fd_, &st) != 0 || ::fstatfs(fd_, &disk) != 0)
        return errno;
    oldSize_ = st.st_size;
    blockSize_ = disk.f_frsize > 0 ? off_t(disk.f_frsize) : off_t(disk.f_bsize);
    if (blockSize_ <= 0)
        return EIO;
    had_.clear();
    int error = AllocatedBlocks(fd_, blockSize_, &had_);
    if (error == 0) {
        known_ = TKnown::Blocks;
        return 0;
    }
    if (!Unsupported(error))
        return error;
    had_.clear();
    error = DataBlocks(fd_, oldSize_, blockSize_, &had_);
    known_ = TKnown::Data;
    if (error == EINVAL) {
        known_ = TKnown::Nothing;
        had_.clear();
        Append(had_, 0, BlocksFor(oldSize_, blockSize_));
        error = 0;
    }
    return error;
}

TBlockList TInPlaceRoom::missingBelow(off_t end) const { return Without(had_, BlocksFor(end, blockSize_)); }

int TInPlaceRoom::claim(off_t size) {
    giveBack();
    size_ = size;
    // The file-size limit (`ulimit -f`) bounds every offset written, not
    // only growth.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return EFBIG;
    if (const int error = learn(); error != 0)
        return error;
    filled_.clear();
    if (size == 0) {
        claimed_ = true;
        return 0;
    }
    const int reserved = reserve();
    return reserved == kUntried ? countAndWrite() : reserved;
}

int TInPlaceRoom::reserve() {
    const TBlockList missing = missingBelow(size_);
    const off_t count = CountOf(missing);
    // Where the file system tells the blocks a file has, a file that has
    // them all needs nothing.
    if (count == 0 && known_ == TKnown::Blocks) {
        claimed_ = true;
        return 0;
    }
    struct statfs disk {};
    if (::fstatfs(fd_, &disk) != 0)
        return errno;
    if (FreeBlocks(disk) < static_cast<unsigned long long>(count))
        return ENOSPC;
    // (A tmpfs gives back itself what a refused reservation took.)
    if (count > 0 && disk.f_type != TMPFS_MAGIC) {
        const int tried = TryRoom(folder_, fd_, count * blockSize_);
        if (tried != 0 && tried != kUntried)
            return tried;
    }
    const int error = Reserve(fd_, 0, size_);
    if (Unsupported(error))
        return kUntried;
    claimed_ = true;
    filled_ = Below(missing, BlocksFor(std::min(oldSize_, size_), blockSize_));
    if (error != 0)
        giveBack();
    return error;
}

int TInPlaceRoom::countAndWrite() {
    struct statfs disk {};
    if (::fstatfs(fd_, &disk) != 0)
        return errno;
    const TBlockList missing = missingBelow(size_);
    const off_t needed = CountOf(missing) + MappingBlocks(BlockMapOf(disk, blockSize_), missing, had_);
    if (FreeBlocks(disk) < static_cast<unsigned long long>(needed))
        return ENOSPC;

    // The blocks below the old end that are written with zeros: the holes,
    // and where the file system does not tell the blocks a file has, those
    // that read as zeros (they may be holes it does not show), where the
    // file can be read.
    const off_t within = std::min(oldSize_, size_);
    const off_t withinBlocks = BlocksFor(within, blockSize_);
    TBlockList zeros = Below(missing, withinBlocks);
    if (known_ != TKnown::Blocks) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        const int readFd = ::open(self.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (readFd >= 0) {
            TBlockList readAsZeros;
            for (const TBlocks& range : Below(had_, withinBlocks))
                AddBlocksOfZeros(readFd, range.first, range.end, blockSize_, readAsZeros);
            ::close(readFd);
            for (const TBlocks& range : readAsZeros)
                zeros.push_back(range);
            std::sort(zeros.begin(), zeros.end(), [](const TBlocks& a, const TBlocks& b) { return a.first < b.first; });
            TBlockList merged;
            for (const TBlocks& range : zeros)
                Append(merged, range.first, range.end);
            zeros = merged;
        }
    }
    claimed_ = true;
    filled_ = zeros;
    if (zeros.empty() && size_ <= oldSize_)
        return 0;
    int error = 0;
    for (const TBlocks& range : zeros)
        if (error == 0)
            error = WriteZeros(fd_, range.first * blockSize_, std::min(range.end * blockSize_, within));
    if (error == 0 && size_ > oldSize_)
        error = WriteZeros(fd_, oldSize_, size_);
    if (error == 0 && ::fsync(fd_) != 0)
        error = errno;
    if (error != 0)
        giveBack();
    return error;
}

std::vector<std::pair<off_t, off_t>> TInPlaceRoom::oldData(off_t end) const {
    std::vector<std::pair<off_t, off_t>> data;
    end = std::min(end, oldSize_);
    for (const TBlocks& range : had_) {
        const off_t from = range.first * blockSize_;
        const off_t to = std::min(range.end * blockSize_, end);
        if (from < to)
            data.emplace_back(from, to);
    }
    return data;
}

int TInPlaceRoom::giveBack() {
    if (!claimed_)
        return 0;
    claimed_ = false;
    // Where the old data ends: the end of its last block below the old end.
    off_t dataEnd = 0;
    for (const TBlocks& range : had_)
        if (range.first * blockSize_ < oldSize_)
            dataEnd = std::min(range.end * blockSize_, oldSize_);
    int error = 0;
    // Past it (growth, and holes up to the old end): the file is cut there,
    // which frees every block past the cut and the blocks of pointers over
    // them, and made as long as it was again.
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        error = errno;
    const bool filledPastData = !filled_.empty() && filled_.back().end * blockSize_ > dataEnd;
    if (error != 0 || st.st_size != oldSize_ || size_ > oldSize_ || filledPastData) {
        if (dataEnd < oldSize_ && ::ftruncate(fd_, dataEnd) != 0)
            error = errno;
        if (::ftruncate(fd_, oldSize_) != 0)
            error = errno;
    }
    // Below it, the blocks filled are made holes again where the file system
    // can (they read as zeros either way).
    for (const TBlocks& range : filled_) {
        const off_t from = range.first * blockSize_;
        const off_t to = std::min(range.end * blockSize_, dataEnd);
        if (to > from && ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) != 0)
            break;
    }
    filled_.clear();
    return error;
}

} // namespace tamsel::base
