#include "scriptfile.h"

#include <QFile>

bool ReadScriptFile(const QString& path, QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QString tooLarge = QStringLiteral("cannot read %1: the file is larger than %2 MB")
                                 .arg(path)
                                 .arg(kMaxScriptFileBytes >> 20);
    if (file.size() > kMaxScriptFileBytes) {
        error = tooLarge;
        return false;
    }
    // Read up to one byte more than allowed, which tells an endless or
    // growing file apart; pipes answer in pieces.
    QByteArray bytes;
    while (bytes.size() <= kMaxScriptFileBytes) {
        const QByteArray piece = file.read(qMin(qint64(1) << 20, kMaxScriptFileBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kMaxScriptFileBytes) {
        error = tooLarge;
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    text = QString::fromUtf8(bytes);
    return true;
}
