// Room for a file's whole new content before an in-place write starts, and
// giving it back when the write is refused or fails.
//
// A file written in place (inplacewrite.h) keeps its old content until the
// new content is known to fit: under the file-size limit, and with a block on
// the disk for every block of the new content that the file has none for yet
// (growth, and the holes of a sparse file, which the content fills).
// TInPlaceRoom::claim makes sure of it before a byte of the old content is
// written. First it learns which blocks the file has (FIEMAP, which counts
// preallocated blocks too; else SEEK_DATA/SEEK_HOLE; else nothing is known
// and the whole file counts as data). Then:
//   - a disk whose free blocks (those the user may take) are fewer than the
//     missing blocks refuses at once, before anything is claimed;
//   - where the file system reserves blocks (fallocate), the room is first
//     tried in an unnamed file beside the target (O_TMPFILE), which the
//     system frees whole, the blocks through which it found them too, when
//     it is closed: a disk that runs out part way (a reserve the count did
//     not know, a quota) refuses there and keeps nothing. Then the blocks
//     are reserved in the file itself;
//   - else its free room must hold the missing blocks and the blocks through
//     which it finds them. ext2 and ext3 (and ext4 files without extents)
//     find a file's blocks past the first 12 through blocks of 4-byte
//     pointers, one level for the next few, two, then three levels: those it
//     must add are counted exactly (a block of pointers over a range where
//     the file has blocks exists already). Another file system is counted as
//     though it found every block so, without any in the inode: more than
//     most need. Then the file system is made to give the blocks a place by
//     writes that leave the old content as it reads: zeros into its holes
//     (and, where it does not tell its blocks, into blocks that read as
//     zeros), and zeros for the growth, made durable.
// So on a file system that writes a block where it lies (not copy-on-write)
// the content that follows cannot run out of room half way.
//
// Whatever claim() took, giveBack() returns, and claim() itself does so when
// it refuses: the file is as long as it was, a hole it had is a hole again
// (punched where the file system can; a cut at the end of its old data frees
// the rest, the blocks of pointers too), what was claimed past its end goes,
// the blocks it had stay its own, and the disk has its free blocks again.
// What the new content wrote over the old data is not this class's to put
// back (inplacewrite.h keeps it). One thing no call gives back: blocks that
// ext4 added to the file's own extent tree, which it never makes shallower
// again; they stay where the room could not be tried in an unnamed file
// first (a folder that takes no new files) and the reservation in the file
// failed part way, or where a write failed after the room was claimed.
#pragma once

#include <QByteArray>

#include <sys/types.h>
#include <utility>
#include <vector>

namespace tamsel::base {

class TInPlaceRoom {
public:
    // Blocks [first, end) of a file, counted in the file system's block size.
    struct TBlocks {
        off_t first = 0;
        off_t end = 0;
    };
    // Ranges in order, none touching the next.
    using TBlockList = std::vector<TBlocks>;

    // For the file open for writing at `fd`, in `folder` (where the unnamed
    // file is tried).
    TInPlaceRoom(int fd, const QByteArray& folder);

    // Before the file's first `size` bytes are written over: 0, or the error
    // number (EFBIG past the file-size limit, ENOSPC, EDQUOT, or what the
    // system answered), the file then as it was. On 0 the old content reads
    // as it did; the file is only possibly longer, with zeros.
    int claim(off_t size);

    // After claim() answered 0: the byte ranges of [0, end) where the old
    // file had its data (all of them where the file system does not tell),
    // in order; what a write over them must keep to put the file back.
    std::vector<std::pair<off_t, off_t>> oldData(off_t end) const;
    // After claim() answered 0: how long the file was.
    off_t oldSize() const { return oldSize_; }

    // After claim() answered 0, and the old data written back where it was
    // written over: the file as long as it was, its holes holes again, the
    // blocks claimed given back. 0 or the first error number.
    int giveBack();

private:
    enum class TKnown { Blocks, Data, Nothing };

    int learn();
    int reserve();
    int countAndWrite();
    // The blocks of [0, end) that the old file has none for.
    TBlockList missingBelow(off_t end) const;

    int fd_;
    QByteArray folder_;
    off_t size_ = 0;
    off_t oldSize_ = 0;
    off_t blockSize_ = 0;
    // What the file system told of the old file: the blocks it has (Blocks),
    // the blocks that hold data (Data), or nothing.
    TKnown known_ = TKnown::Nothing;
    TBlockList had_;
    // The blocks below the old end that claim() filled and giveBack() makes
    // holes again.
    TBlockList filled_;
    bool claimed_ = false;
};

} // namespace tamsel::base
