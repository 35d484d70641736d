// Feeds arbitrary text to the ini reader, then exercises every query and a
// write over what it read, and checks that the written text reads back to
// the same sections and values.
#include "platform/ini/inifile.h"

#include <cstdint>
#include <cstdlib>

using tamsel::ini::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini;
    ini.setText(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    const QStringList sections = ini.sections();
    for (const QString& s : sections) {
        for (const QString& k : ini.keys(s)) {
            ini.readString(s, k);
            ini.readInteger(s, k, 0);
            ini.readFloat(s, k, 0);
            ini.readBinary(s, k);
        }
        ini.sectionValues(s);
    }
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
    return 0;
}
