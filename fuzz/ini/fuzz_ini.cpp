// Feeds arbitrary input to the ini reader twice: as text, then exercises
// every query and a write over what it read and checks that the written text
// reads back to the same sections and values; and as the bytes of a file,
// which must be written back byte for byte while nothing changes and still
// answer every query after a write.
#include "platform/ini/inifile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using tamsel::ini::IniFile;

namespace {

void query(const IniFile& ini) {
    for (const QString& s : ini.sections()) {
        for (const QString& k : ini.keys(s)) {
            ini.readString(s, k);
            ini.readInteger(s, k, 0);
            ini.readFloat(s, k, 0);
            ini.readBinary(s, k);
        }
        ini.sectionValues(s);
    }
}

// A file of the input's bytes, in memory where the system has such a folder
// (one name per process, removed once read).
QString fileOf(const uint8_t* data, size_t size) {
    static const QString path = (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                           : QDir::tempPath()) +
                                QStringLiteral("/fuzz_ini_%1.ini").arg(getpid());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        abort();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini;
    ini.setText(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    query(ini);
    const QStringList sections = ini.sections();
    IniFile again;
    again.setLines(ini.lines());
    if (again.lines() != ini.lines())
        abort();
    if (!sections.isEmpty()) {
        ini.writeString(sections.first(), QStringLiteral("k"), QStringLiteral("v"));
        if (ini.readString(sections.first(), QStringLiteral("k")) != QStringLiteral("v"))
            abort();
        ini.eraseSection(sections.first());
    }

    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString path = fileOf(data, size);
    IniFile file(path);
    QFile::remove(path); // read whole: the file is no longer needed
    if (file.toBytes() != bytes)
        abort();
    query(file);
    const QStringList fileSections = file.sections();
    if (!fileSections.isEmpty()) {
        const QString& last = fileSections.last();
        file.writeString(last, QStringLiteral("Key"), QStringLiteral("value"));
        if (file.readString(last, QStringLiteral("key")) != QStringLiteral("value"))
            abort();
        file.deleteKey(last, QStringLiteral("Key"));
        query(file);
    }
    return 0;
}
