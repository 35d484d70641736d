#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamsel::test {

QString sourceDir() {
    QString dir = qEnvironmentVariable("TAMSEL_SOURCE_DIR");
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

bool writeTextFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.toUtf8()) >= 0;
}

} // namespace tamsel::test
