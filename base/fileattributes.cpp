#include "base/fileattributes.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace tamsel::base {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// The system's form of an ACL attribute: a version word, then 8-byte entries
// of a tag (16 bits), permissions (16 bits) and a user or group id, all
// little-endian.
constexpr quint32 kAclVersion = 2;
constexpr qsizetype kAclHeader = 4;
constexpr qsizetype kAclEntry = 8;
enum TAclTag : quint16 { kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20 };

bool IsAcl(const QByteArray& acl) {
    return acl.size() >= kAclHeader && (acl.size() - kAclHeader) % kAclEntry == 0 &&
           qFromLittleEndian<quint32>(acl.constData()) == kAclVersion;
}

quint16 TagAt(const QByteArray& acl, qsizetype entry) {
    return qFromLittleEndian<quint16>(acl.constData() + kAclHeader + entry * kAclEntry);
}

quint16 PermissionsAt(const QByteArray& acl, qsizetype entry) {
    return qFromLittleEndian<quint16>(acl.constData() + kAclHeader + entry * kAclEntry + 2);
}

// The entries that stand for the three classes of the mode bits: the owner,
// the group class (the mask where there is one, else the owning group's
// entry) and others; -1 for one the list lacks.
struct TClassEntries {
    qsizetype owner = -1, group = -1, others = -1;
};

TClassEntries ClassEntries(const QByteArray& acl) {
    TClassEntries c;
    qsizetype groupObj = -1, mask = -1;
    for (qsizetype i = 0; i < (acl.size() - kAclHeader) / kAclEntry; ++i) {
        switch (TagAt(acl, i)) {
        case kUserObj: c.owner = i; break;
        case kGroupObj: groupObj = i; break;
        case kMask: mask = i; break;
        case kOther: c.others = i; break;
        default: break;
        }
    }
    c.group = mask >= 0 ? mask : groupObj;
    return c;
}

// The ACL with its group class and others' entry giving nothing: the named
// users and groups it holds are then shut out, as are the group and others.
QByteArray Closed(const QByteArray& acl) {
    QByteArray closed = acl;
    const TClassEntries c = ClassEntries(acl);
    for (const qsizetype entry : {c.group, c.others})
        if (entry >= 0)
            qToLittleEndian<quint16>(0, closed.data() + kAclHeader + entry * kAclEntry + 2);
    return closed;
}

// An attribute's value through `get` (fgetxattr or getxattr on the
// attribute's name): 0, or the error number (ENODATA for none).
template <class Get> int ReadValue(Get get, QByteArray* value) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno;
        value->resize(size);
        const ssize_t read = get(value->data(), size_t(size));
        if (read >= 0) {
            value->truncate(read);
            return 0;
        }
        if (errno != ERANGE) // else it grew in between: asked again
            return errno;
    }
}

// No such attribute, or a file system without attributes.
bool NotThere(int error) { return error == ENODATA || error == EOPNOTSUPP; }

// The user's umask, read without changing it where the system tells it
// (/proc, "Umask:" in octal); else by setting it and setting it back.
mode_t UserUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok && mask <= 0777)
                return mode_t(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

int TFileAttributes::readFrom(int fd) {
    acl_.clear();
    others_.clear();
    QByteArray names;
    const int listed = ReadValue([fd](char* to, size_t size) { return ::flistxattr(fd, to, size); }, &names);
    if (listed != 0)
        return listed == EOPNOTSUPP ? 0 : listed; // a file system without attributes has none
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        const int read =
            ReadValue([&](char* to, size_t size) { return ::fgetxattr(fd, name.constData(), to, size); }, &value);
        if (read == ENODATA)
            continue; // removed since it was listed
        if (read != 0)
            return read;
        if (name == kAccessAcl)
            acl_ = value;
        else
            others_.emplace_back(name, value);
    }
    return 0;
}

int TFileAttributes::putClosedOn(int fd) const {
    for (const auto& [name, value] : others_) {
        // Another kind of access list, which could not be put on closed.
        if (name.startsWith("system."))
            return EOPNOTSUPP;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return errno;
    }
    if (acl_.isEmpty()) {
        // The old file's mode alone says who may open it, not the folder's
        // default ACL that the new file took.
        if (::fremovexattr(fd, kAccessAcl) != 0 && !NotThere(errno))
            return errno;
        return 0;
    }
    if (!IsAcl(acl_))
        return EOPNOTSUPP;
    const QByteArray closed = Closed(acl_);
    return ::fsetxattr(fd, kAccessAcl, closed.constData(), size_t(closed.size()), 0) == 0 ? 0 : errno;
}

int TFileAttributes::restoreOn(int fd) const {
    for (const auto& [name, value] : others_) {
        if (::fgetxattr(fd, name.constData(), nullptr, 0) >= 0)
            continue;
        if (errno != ENODATA)
            return errno;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return errno;
    }
    return 0;
}

int NewFileMode(const QByteArray& folder, mode_t* mode) {
    QByteArray acl;
    const int read = ReadValue(
        [&](char* to, size_t size) { return ::getxattr(folder.constData(), kDefaultAcl, to, size); }, &acl);
    if (NotThere(read)) {
        *mode = 0666 & ~UserUmask();
        return 0;
    }
    if (read != 0)
        return read;
    if (!IsAcl(acl))
        return EINVAL;
    const TClassEntries c = ClassEntries(acl);
    if (c.owner < 0 || c.group < 0 || c.others < 0)
        return EINVAL;
    // The system makes the file's ACL from the default one, each class cut
    // to what open() asked for (0666); the umask does not apply.
    *mode = mode_t(((PermissionsAt(acl, c.owner) & 6) << 6) | ((PermissionsAt(acl, c.group) & 6) << 3) |
                   (PermissionsAt(acl, c.others) & 6));
    return 0;
}

} // namespace tamsel::base
