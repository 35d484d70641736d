// A file written whole: the output behind the program's saves and exports.
//
// A save either puts the whole new content in the file's place or leaves the
// old file as it was, and says why. Three ways, chosen by open():
//
//   - a regular file, or a name not taken yet, is written into a temporary
//     file beside it (the link's target for a link), with the old file's
//     permissions; commit() makes it durable (fsync) and only then gives it
//     the file's name;
//   - a writable regular file in a folder that takes no new files is
//     written in place: what is written is held until commit(), which first
//     has the system reserve room for the whole content (so a full disk or
//     a file-size limit refuses the save before a byte of the old file is
//     overwritten, where the file system can reserve), then writes it over
//     the old content and cuts what is left beyond it;
//   - a name that stands for anything else - a device such as /dev/full, a
//     fifo, a socket, also behind a link - is never replaced by a file: it is
//     opened as it is, what is written is held until commit(), and commit()
//     writes it there and reports what the system answered.
// A folder is refused.
//
// Every byte is accounted for: a write the system takes only in part (a
// file-size limit, a disk that fills up half way) is written on until it is
// taken or refused, and the first refusal makes every later write and the
// commit fail with its reason. A failed save leaves no temporary file.
//
// Every failure is told by errorString(): the system's reason in the user's
// language (systemreason.h), without the file's name.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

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
    bool openTemporary(const QByteArray& target, const struct ::stat* existing);
    // Opens path as it is, for content held until commit() (mode Special or
    // InPlace).
    bool openHeld(const QByteArray& path, TMode mode);
    bool commitTemporary();
    bool commitInPlace();
    bool commitSpecial();

    QString fileName_;
    QString error_;
    TMode mode_ = TMode::Closed;
    int fd_ = -1;
    // The file that takes the content (links resolved), and for the
    // temporary way the temporary file's name.
    QByteArray target_;
    QByteArray temporary_;
    std::unique_ptr<TOutputDevice> device_;
};

// Writes the bytes as the whole file; false with the reason (as
// TFileOutput::errorString()) in *reason.
bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason);

} // namespace tamsel::base
