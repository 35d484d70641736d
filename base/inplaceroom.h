// Room for a file's whole new content before an in-place write starts.
//
// A file written in place (fileoutput.h) keeps its old content until the new
// content is known to fit: under the file-size limit, and with a block on the
// disk for every block of the new content that the file has none for yet
// (growth, and the holes of a sparse file, which the content fills).
// ReserveWhole makes sure of it before a byte of the old content is written:
//   - where the file system reserves blocks (fallocate), it reserves them;
//   - else its free room must hold the missing blocks and the blocks through
//     which it finds them. ext2 and ext3 (and ext4 files without extents)
//     find a file's blocks past the first 12 through blocks of 4-byte
//     pointers, one level for the next few, two, then three levels: those it
//     must add are counted exactly (a block of pointers over a range where
//     the file has data exists already). Another file system is counted as
//     though it found every block so, without any in the inode: more than
//     most need, so that a save refused here leaves the disk as it was;
//   - then the file system is made to give the blocks a place itself, by
//     writes that leave the old content as it reads: zeros into its holes,
//     and into blocks that read as zeros (a file system may not show its
//     holes), and zeros for the growth, made durable. A file system that
//     runs out of room answers there; the file is then cut back to its old
//     size and the blocks written with zeros are given back where the file
//     system can (they read as zeros either way).
// So on a file system that writes a block where it lies (not copy-on-write)
// the content that follows cannot run out of room half way.
#pragma once

#include <sys/types.h>

namespace tamsel::base {

// For the file open for writing at `fd`, before its first `size` bytes are
// written over: 0, or the error number (EFBIG past the file-size limit,
// ENOSPC, or what the system answered); the old content as it was either
// way, the file only possibly longer, with zeros, on 0.
int ReserveWhole(int fd, off_t size);

} // namespace tamsel::base
