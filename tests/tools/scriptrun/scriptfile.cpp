#include "scriptfile.h"

#include "base/systemreason.h"
#include "script/engine/memory.h"

#include <QFile>

namespace {

// The bytes read and the text made of them (two bytes a character) are held
// at once: a file whose text the run's memory budget could not hold is not
// read, so that it cannot take the memory the run and its report need.
bool TextFitsBudget(qint64 bytes) { return 3 * bytes <= tamsel::engine::memory::DefaultBudget(); }

QString cannotRead(const QFile& file) {
    return QStringLiteral("Не удалось прочитать файл %1: %2")
        .arg(file.fileName(), tamsel::base::SystemReason(file.errorString()));
}

} // namespace

bool ReadScriptFile(const QString& path, QString& text, QString& error, bool* outOfMemory) {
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
    // growing file apart; pipes answer in pieces.
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    while (bytes.size() <= kMaxScriptFileBytes) {
        const QByteArray piece = file.read(qMin(qint64(1) << 20, kMaxScriptFileBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        if (!TextFitsBudget(bytes.size() + piece.size()))
            return noMemory();
        bytes += piece;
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
