// Feeds arbitrary bytes to the report-template reader. Whatever it accepts
// must write back to a document that reads again to the same document, and
// the template must prepare or fail with the engine's own error.
#include "platform/report/repcommon.h"
#include "platform/report/reptemplate.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

using namespace tamsel::report;

// Laying out a stretched memo measures its text, which takes the font
// database of a GUI application; the offscreen platform needs no display.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRepReport report;
    try {
        report.LoadFromXml(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    } catch (const ERepFormatError&) {
        return 0;
    }
    const QByteArray saved = report.SaveToXml();
    TRepReport again;
    try {
        again.LoadFromXml(saved);
    } catch (const ERepFormatError&) {
        abort(); // what we write we must read
    }
    if (again.SaveToXml() != saved)
        abort();
    try {
        report.Prepare();
    } catch (const ERepError&) {
    }
    return 0;
}
