// Feeds arbitrary bytes to the prepared-report reader. Whatever it accepts
// must write back to a document that reads again to the same document.
#include "platform/report/repcommon.h"
#include "platform/report/repprepared.h"

#include <cstdint>
#include <cstdlib>

using namespace tamsel::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<TRepPreparedReport> report;
    try {
        report = TRepPreparedReport::LoadFromXml(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    } catch (const ERepFormatError&) {
        return 0;
    }
    const QByteArray saved = report->SaveToXml();
    std::unique_ptr<TRepPreparedReport> again;
    try {
        again = TRepPreparedReport::LoadFromXml(saved);
    } catch (const ERepFormatError&) {
        abort();
    }
    if (again->SaveToXml() != saved)
        abort();
    for (const auto& page : report->Pages)
        page->ObjectAt(QPointF(page->Width / 2, page->Height / 2));
    return 0;
}
