/*
 * Writes text as UTF-8 through base::WriteWholeFile and reads it back strictly: a failure to open
 * or read, and invalid UTF-8, both return false with a reason.
 */
#include "workbench/textfiles.h"

#include "base/fileoutput.h"
#include "base/systemreason.h"

#include <QFile>
#include <QStringDecoder>

namespace tamsel::workbench {

bool WriteUtf8TextFile(const QString& path, const QString& text, QString* error) {
    return base::WriteWholeFile(path, text.toUtf8(), error);
}

bool ReadUtf8TextFile(const QString& path, QString& text, QString* error) {
    QFile file(path);
    // A failed open leaves no bytes, and the error check below catches it.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = base::SystemReason(file.errorString());
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("файл не в кодировке UTF-8");
        return false;
    }
    // text is changed only on success.
    text = decoded;
    return true;
}

} // namespace tamsel::workbench
