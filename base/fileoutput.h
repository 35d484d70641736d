// A file written whole: the output behind the program's saves and exports.
//
// A save either puts the whole new content in the file's place or leaves the
// old file as it was, and says why. What the file is to others stays: its
// owner, group and permissions, its ACL and other extended attributes, every
// name it has, a link stays a link. Three ways, chosen by open():
//
//   - a name not taken yet, or a regular file that a new file can stand in
//     for, is written into a temporary file beside it (beside the link's
//     target for a link), given the old file's owner and group and its ACL
//     and extended attributes (fileattributes.h). Until the content is whole
//     the temporary file is its owner's alone (no one else may open it, so no
//     one reads what is not saved yet, nor what a file only its owner may
//     read will hold): its ACL is put on closed. commit() gives it the old
//     file's permissions, which open the ACL as the old file had it (a new
//     file's: those open(O_CREAT, 0666) gives a file made in that folder,
//     from the folder's default ACL or else the user's umask), makes it
//     durable (fsync) and only then gives it the file's name. A link to a
//     name not taken yet creates that name (the system follows the link, and
//     refuses one it must not follow) and stays a link;
//   - a regular file that a new file cannot stand in for is written in place:
//     one with more than one name (a new file would take only one of them),
//     one whose owner, group, permissions or attributes a new file cannot be
//     given (the user does not own it, is not in its group, may not read its
//     attributes, or it has an access list of another kind than the POSIX
//     ACL), one in a folder that lets only the file's owner replace it
//     (sticky, as /tmp) or that takes no new files. What is written is held
//     until commit(), which first makes sure that the whole content can be
//     written: under the file-size limit, with a block on the disk for every
//     part of it (growth, and the holes of a sparse file that it fills), and
//     for the blocks through which the file system finds them (inplaceroom.h).
//     So a full disk or a file-size limit refuses the save before a byte of
//     the old file is overwritten, and gives back what it claimed. Then it
//     writes the content over the old one and cuts what is left beyond it;
//     a write that fails part way puts the old content back
//     (inplacewrite.h);
//   - a name that stands for anything else - a device such as /dev/full, a
//     fifo, a socket, also behind a link - is never replaced by a file: it is
//     opened as it is, what is written is held until commit(), and commit()
//     writes it there and reports what the system answered.
// A folder is refused.
//
// Every byte is accounted for: a write the system takes only in part (a
// file-size limit, a disk that fills up half way) is written on until it is
// taken or refused, and the first refusal makes every later write and the
// commit fail with its reason. A failed save leaves no temporary file,
// and no name that it created through a link.
//
// Every failure is told by errorString(): the system's reason in the user's
// language (systemreason.h), without the file's name, and where an in-place
// write failed part way and the old content could not be put back, that too.
#pragma once

#include "base/fileattributes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <sys/types.h>

class QIODevice;
struct stat;

namespace tamsel::base {

class TOutputDevice;

class TFileOutput {
public:
    explicit TFileOutput(const QString& fileName);
    // What was not committed is dropped: the old file stays.
    ~TFileOutput();
    TFileOutput(const TFileOutput&) = delete;
    TFileOutput& operator=(const TFileOutput&) = delete;

    // False with errorString() when the file cannot be written.
    bool open();
    // Where the content goes; only after open() answered true. A write the
    // system refuses answers -1, and so does every write after it.
    QIODevice& device();
    // Makes the written content the file's; false with errorString().
    bool commit();
    // Drops what was written; the file stays as it was.
    void cancel();

    const QString& fileName() const { return fileName_; }
    const QString& errorString() const { return error_; }

private:
    enum class TMode { Closed, Temporary, InPlace, Special };

    bool fail(int errorNumber);
    bool openAny();
    // The file the name stands for, through its links; `creating`: the name
    // is a link to a name not taken yet, which is created.
    bool openExisting(const QByteArray& name, bool creating);
    // Makes the temporary file beside target_: 0 or the error number.
    int createTemporary();
    // Gives the temporary file the old file's owner and group, its attributes
    // (the ACL closed), and its permissions but those of the group and
    // others; whether it can take the old file's place.
    bool temporaryStandsIn(const struct ::stat& old);
    // Gives the whole temporary file its final permissions (and the
    // attributes a write took away): 0 or the error number.
    int giveFinalMode();
    void dropTemporary();
    // Content is held until commit() (mode InPlace or Special).
    bool hold(TMode mode);
    bool commitTemporary();
    bool commitInPlace();
    bool commitSpecial();

    QString fileName_;
    QString error_;
    TMode mode_ = TMode::Closed;
    // The temporary file of the temporary way: its descriptor and its name.
    int fd_ = -1;
    QByteArray temporary_;
    // The permissions the temporary file gets at commit(): the old file's,
    // or kNewFileMode for a name not taken yet.
    static constexpr mode_t kNewFileMode = mode_t(-1);
    mode_t finalMode_ = kNewFileMode;
    // The old file's attributes, which the temporary file is given.
    TFileAttributes attributes_;
    // The file that takes the content, links resolved, and a descriptor open
    // for writing it (every way but a name not taken yet).
    QByteArray target_;
    int targetFd_ = -1;
    // This save created target_ through a link: until it is committed, a
    // cancel removes that name again.
    bool created_ = false;
    std::unique_ptr<TOutputDevice> device_;
};

// Writes the bytes as the whole file; false with the reason (as
// TFileOutput::errorString()) in *reason.
bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason);

} // namespace tamsel::base
