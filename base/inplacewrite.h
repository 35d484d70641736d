// Writing a file's new content over its old content, in the same file.
//
// fileoutput.h writes a file in place where a new file cannot stand in for
// it. The room for the whole content is claimed first (inplaceroom.h): a
// disk or a file-size limit that cannot take it refuses there, the file as
// it was and the disk's free blocks as before. Then the old data that the
// content goes over is read and kept, the content is written from the
// file's start and made durable, and the file is cut where the content ends.
//
// Where a write is refused or fails part way all the same (a disk that fills
// up in a way the claim could not foresee, such as a file system that
// copies what is written over; a file-size limit; an input/output error),
// the old data is written back where the content went over it, the holes the
// file had are holes again, it is as long as it was and the blocks claimed
// are given back: the old file whole. That cannot be done where the old data
// could not be kept (a file the user may write but not read), where writing
// it back fails too, or once the file has been cut shorter (only making the
// cut durable is left then); the answer says so.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tamsel::base {

struct TInPlaceWrite {
    // 0, or the error number of the refusal or the failure.
    int error = 0;
    // On a failure: whether the file holds its old content again.
    bool oldWhole = true;
};

// Writes `content` as the whole of the regular file open for writing at
// `fd`, which lies in `folder`.
TInPlaceWrite WriteInPlace(int fd, const QByteArray& folder, QByteArrayView content);

} // namespace tamsel::base
