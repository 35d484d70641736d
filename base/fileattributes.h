// What a file carries besides its owner, group and permissions: its extended
// attributes, its POSIX access control list among them
// (system.posix_acl_access), and what a folder's default ACL gives the files
// made in it.
//
// A save that replaces a file by a new one (fileoutput.h) must give the new
// file what the old one has, or the access the old one granted changes: an
// ACL entry that shuts out one member of the file's group, or one that lets
// in a single user where the group bits (the ACL's mask) shut out the rest of
// the group, would be lost, and a plain mode would open the file to the whole
// group. The new file must also stay its owner's alone until its content is
// whole, so the ACL is put on it closed (its mask, or its group entry where
// it has no mask, and its entry for others, give nothing); the permissions
// the file gets at the end (fchmod) open it exactly as the old file's mode
// had it, since a file's mode and its ACL's mask and others' entry are the
// same bits.
//
// Attributes are read and written with the system's xattr calls; the ACL is
// kept in the system's own form of the attribute (a version word, then
// entries of a tag, permissions and an id), which needs no library.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QByteArray>

#include <sys/types.h>
#include <utility>
#include <vector>

namespace tamsel::base {

class TFileAttributes {
public:
    // Reads every attribute the user may see on the open file: 0, or the
    // error number (EACCES where the user may not read them, as user.*
    // attributes of a file the user may write but not read).
    int readFrom(int fd);

    // Puts them on the new file `fd`, made for its owner alone: the ACL
    // closed, the other attributes as they are; an ACL the new file took
    // from its folder's default is dropped when the old file had none. 0, or
    // the error number: EOPNOTSUPP for an attribute that could widen access
    // and that cannot be put on closed (an access list of another kind than
    // the POSIX one), the system's refusal for one it may not set.
    int putClosedOn(int fd) const;

    // Puts back those the file has lost since putClosedOn(): a write to a
    // file takes away its capabilities (security.capability), as it takes
    // the set-id bits. 0 or the error number.
    int restoreOn(int fd) const;

private:
    QByteArray acl_; // the system.posix_acl_access attribute, empty for none
    std::vector<std::pair<QByteArray, QByteArray>> others_; // name, value
};

// The permissions a file made in `folder` with open(O_CREAT, 0666) gets: what
// the folder's default ACL gives (a file made there takes that ACL, its mask
// and others' entry cut to 0666) or, where the folder has none, 0666 under
// the user's umask. 0 or the error number; the permissions in *mode.
int NewFileMode(const QByteArray& folder, mode_t* mode);

} // namespace tamsel::base
