#include "workbench/textfiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace tamsel::workbench {

bool WriteUtf8TextFile(const QString& path, const QString& text, QString* error) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ReadUtf8TextFile(const QString& path, QString& text, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("файл не в кодировке UTF-8");
        return false;
    }
    text = decoded;
    return true;
}

} // namespace tamsel::workbench
