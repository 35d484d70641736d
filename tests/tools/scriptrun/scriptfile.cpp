#include "scriptfile.h"

#include "base/systemreason.h"
#include "script/engine/memory.h"

#include <QFile>

#include <new>

namespace {

// The bytes read and the text made of them (two bytes a character) are held
// at once: a file whose text the run's memory budget could not hold is not
// read, so that it cannot take the memory the run and its report need.
bool TextFitsBudget(qint64 bytes) { return 3 * bytes <= tamsel::engine::memory::DefaultBudget(); }

QString cannotRead(const QFile& file) {
    return QStringLiteral("Не удалось прочитать файл %1: %2")
        .arg(file.fileName(), tamsel::base::SystemReason(file.errorString()));
}

bool ReadWithinBudget(const QString& path, QString& text, QString& error, bool* outOfMemory) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = cannotRead(file);
        return false;
    }
    const QString tooLarge = QStringLiteral("cannot read %1: the file is larger than %2 MB")
                                 .arg(path)
                                 .arg(kMaxScriptFileBytes >> 20);
    if (file.size() > kMaxScriptFileBytes) {
        error = tooLarge;
        return false;
    }
    auto noMemory = [&] {
        error = QStringLiteral("cannot read %1: out of memory").arg(path);
        if (outOfMemory)
            *outOfMemory = true;
        return false;
    };
    if (!TextFitsBudget(file.size()))
        return noMemory();
    // Read up to one byte more than allowed, which tells an endless or
    // growing file apart; pipes answer in pieces. The pieces go through a
    // buffer on the stack: only the text read takes storage.
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    char piece[1 << 16];
    while (bytes.size() <= kMaxScriptFileBytes) {
        const qint64 got = file.read(piece, qMin(qint64(sizeof piece), kMaxScriptFileBytes + 1 - bytes.size()));
        if (got <= 0)
            break;
        if (!TextFitsBudget(bytes.size() + got))
            return noMemory();
        bytes.append(piece, got);
    }
    if (bytes.size() > kMaxScriptFileBytes) {
        error = tooLarge;
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = cannotRead(file);
        return false;
    }
    text = QString::fromUtf8(bytes);
    return true;
}

} // namespace

bool ReadScriptFile(const QString& path, QString& text, QString& error, bool* outOfMemory) {
    // What little is left of a small address space may not hold even the
    // file's bytes: that is the run's out of memory, not an abort.
    try {
        return ReadWithinBudget(path, text, error, outOfMemory);
    } catch (const std::bad_alloc&) {
        text.clear();
        error = QStringLiteral("cannot read the script file: out of memory");
        if (outOfMemory)
            *outOfMemory = true;
        return false;
    }
}
