/*
 * Builds registry names by trimming and upper-casing only a..z, names unnamed objects "_" plus the
 * slot number, and raises EDataError for bad handles.
 */
#include "data/registry.h"

namespace tamsel::data {

QString RegistryName(const QString& name) {
    QString n = name.trimmed();
    // Other lower-case letters, such as non-Latin ones, stay unchanged.
    for (QChar& c : n)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return n;
}

QString AutoObjectName(int slot) { return QStringLiteral("_%1").arg(slot); }

void RaiseInvalidHandle(int handle) { throw EDataError(QStringLiteral("invalid handle %1").arg(handle)); }

} // namespace tamsel::data
