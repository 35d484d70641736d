// A file written whole: the output behind the program's saves and exports.
//
// A regular file, or a name not taken yet, is written into a temporary file
// beside it (QSaveFile) that takes the name only when commit() finds every
// write done, so a failed or cancelled write leaves the old file as it was.
// A name that stands for anything else - a device such as /dev/full, a fifo,
// a socket, also behind a link - is never replaced by a file: it is opened
// as it is, what is written is held until commit(), and commit() writes it
// there and reports what the system answered. A folder is refused.
//
// Every failure is told by errorString(): the system's reason in the user's
// language (systemreason.h), without the file's name.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QBuffer;
class QIODevice;
class QSaveFile;

namespace tamsel::base {

class TFileOutput {
public:
    explicit TFileOutput(const QString& fileName);
    // What was not committed is dropped: the old file stays.
    ~TFileOutput();
    TFileOutput(const TFileOutput&) = delete;
    TFileOutput& operator=(const TFileOutput&) = delete;

    // False with errorString() when the file cannot be written.
    bool open();
    // Where the content goes; only after open() answered true.
    QIODevice& device();
    // Makes the written content the file's; false with errorString().
    bool commit();
    // Drops what was written; the file stays as it was.
    void cancel();

    const QString& fileName() const { return fileName_; }
    const QString& errorString() const { return error_; }

private:
    bool fail(const QString& reason);
    bool writeHeld();

    QString fileName_;
    QString error_;
    std::unique_ptr<QSaveFile> save_;
    // A special file: its descriptor and what goes there at commit().
    int special_ = -1;
    QByteArray held_;
    std::unique_ptr<QBuffer> heldDevice_;
};

// Writes the bytes as the whole file; false with the reason (as
// TFileOutput::errorString()) in *reason.
bool WriteWholeFile(const QString& fileName, QByteArrayView bytes, QString* reason);

} // namespace tamsel::base
