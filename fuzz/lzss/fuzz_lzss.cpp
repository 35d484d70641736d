// Decodes arbitrary bytes (every sequence decodes to something), then checks
// that compressing the result, and the input itself, round-trips exactly.
#include "olap/engine/lzss.h"

#include <cstdint>
#include <cstdlib>

using namespace tamsel::olap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray plain = DecompressBytes(input);
    // Each group of at most 17 bytes yields at most 8 * 18 bytes.
    if (plain.size() > (input.size() / 17 + 1) * 144)
        abort();
    if (DecompressBytes(CompressBytes(plain)) != plain)
        abort();
    if (DecompressBytes(CompressBytes(input)) != input)
        abort();
    return 0;
}
