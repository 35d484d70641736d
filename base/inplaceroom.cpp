#include "base/inplaceroom.h"

#include "base/writeall.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tamsel::base {

namespace {

// Blocks [first, end) of a file, counted in the file system's block size.
struct TBlocks {
    off_t first = 0;
    off_t end = 0;
};
// Ranges in order, none touching the next.
using TBlockList = std::vector<TBlocks>;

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

// The blocks of the file that hold data, as the file system tells them; one
// that cannot tell its holes shows none.
int DataBlocks(int fd, off_t fileSize, off_t blockSize, TBlockList* data) {
    for (off_t at = 0; at < fileSize;) {
        const off_t start = ::lseek(fd, at, SEEK_DATA);
        if (start < 0 && errno == EINVAL) {
            data->clear();
            Append(*data, 0, (fileSize + blockSize - 1) / blockSize);
            return 0;
        }
        if (start < 0 && errno == ENXIO)
            return 0; // a hole up to the end
        if (start < 0)
            return errno;
        off_t end = ::lseek(fd, start, SEEK_HOLE);
        if (end < 0)
            return errno;
        end = std::min(end, fileSize);
        Append(*data, start / blockSize, (end + blockSize - 1) / blockSize);
        at = end;
    }
    return 0;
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

bool HasBlockIn(const TBlockList& list, off_t first, off_t end) {
    const auto range =
        std::upper_bound(list.begin(), list.end(), first, [](off_t at, const TBlocks& r) { return at < r.end; });
    return range != list.end() && range->first < end;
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
// each one whose range holds a missing block and no data yet.
off_t MappingBlocks(const TBlockMap& map, const TBlockList& missing, const TBlockList& data) {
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
                    if (!HasBlockIn(data, base + block * span, base + (block + 1) * span))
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

// Makes the file system give each block of [0, size) a place on the disk by
// writes that leave what the file reads as it was: zeros where it reads
// zeros up to its old end (its holes, shown or not), zeros past it. On a
// refusal the file is cut back and the blocks given back where they can be.
int Claim(int fd, off_t oldSize, off_t size, off_t blockSize, const TBlockList& data) {
    const off_t within = std::min(oldSize, size);
    const off_t withinBlocks = (within + blockSize - 1) / blockSize;
    // The holes the file system shows, and the blocks of data that read as
    // zeros (holes it does not show, where the file can be read).
    TBlockList zeros;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int readFd = ::open(self.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    off_t at = 0;
    for (const TBlocks& range : data) {
        if (at >= withinBlocks)
            break;
        Append(zeros, at, std::min(range.first, withinBlocks));
        if (readFd >= 0)
            AddBlocksOfZeros(readFd, range.first, std::min(range.end, withinBlocks), blockSize, zeros);
        at = range.end;
    }
    Append(zeros, at, withinBlocks);
    if (readFd >= 0)
        ::close(readFd);

    if (zeros.empty() && size <= oldSize)
        return 0;
    int error = 0;
    for (const TBlocks& range : zeros)
        if (error == 0)
            error = WriteZeros(fd, range.first * blockSize, std::min(range.end * blockSize, within));
    if (error == 0 && size > oldSize)
        error = WriteZeros(fd, oldSize, size);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0)
        return 0;
    // Given back: the file is cut where its data ends and made as long as it
    // was again (a cut frees every block past it, the blocks of pointers
    // too), and the holes below are made again where the file system can.
    const off_t dataEnd = data.empty() ? 0 : std::min(data.back().end * blockSize, oldSize);
    if (::ftruncate(fd, dataEnd) != 0 || dataEnd < oldSize)
        (void)::ftruncate(fd, oldSize);
    for (const TBlocks& range : zeros) {
        const off_t from = range.first * blockSize;
        const off_t to = std::min(range.end * blockSize, dataEnd);
        if (to > from && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) != 0)
            break; // the file system keeps them
    }
    return error;
}

// Where the file system cannot reserve blocks: whether its free room holds
// the blocks the content adds, then those blocks claimed.
int CheckAndClaim(int fd, off_t size) {
    struct stat st {};
    struct statfs disk {};
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &disk) != 0)
        return errno;
    const off_t blockSize = disk.f_frsize > 0 ? off_t(disk.f_frsize) : off_t(disk.f_bsize);
    if (blockSize <= 0)
        return EIO;
    TBlockList data;
    if (const int error = DataBlocks(fd, st.st_size, blockSize, &data); error != 0)
        return error;
    const TBlockList missing = Without(data, (size + blockSize - 1) / blockSize);
    const off_t needed = CountOf(missing) + MappingBlocks(BlockMapOf(disk, blockSize), missing, data);
    // Root may also take the blocks kept back for it.
    const unsigned long long free = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    if (free < static_cast<unsigned long long>(needed))
        return ENOSPC;
    return Claim(fd, st.st_size, size, blockSize, data);
}

} // namespace

int ReserveWhole(int fd, off_t size) {
    // The file-size limit (`ulimit -f`) bounds every offset written, not
    // only growth.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return EFBIG;
    if (size == 0)
        return 0;
    int reserved = 0;
    do
        reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
    while (reserved == EINTR);
    if (reserved == EOPNOTSUPP || reserved == ENOSYS || reserved == EINVAL)
        return CheckAndClaim(fd, size);
    return reserved;
}

} // namespace tamsel::base
