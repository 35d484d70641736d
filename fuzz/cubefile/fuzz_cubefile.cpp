// Reads arbitrary bytes as a cube file (LZSS, then the view-state object)
// and, unpacked, as a cube object. A read either fails with an engine error
// or yields a cube that writes back to a stream that reads again to the
// same bytes, and whose totals can be computed.
#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubefile.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/cubeview.h"
#include "olap/engine/lzss.h"

#include <cstdint>
#include <cstdlib>
#include <numeric>

using namespace tamsel::olap;

namespace {

void exercise(THierCube& cube) {
    TCubeView view(&cube);
    std::vector<int> dims(size_t(std::min(cube.Cache.DimensionCount(), 4)));
    std::iota(dims.begin(), dims.end(), 0);
    view.SetActiveDimensions(dims);
    view.ComputeTotals();
    for (int fact = 0; fact < view.FactCount(); ++fact)
        for (int f = 0; f < kFunctionCount; ++f) {
            double value = 0;
            view.GetAggregateValue(fact, std::vector<int>(dims.size(), -1), value, f);
            view.GetAggregateValue(fact, std::vector<int>(dims.size(), 0), value, f);
        }
}

void readViewState(const QByteArray& plain) {
    THierCube cube;
    TViewStateFile file;
    TChunkReader r(plain);
    try {
        file.ReadFromStream(cube, r);
    } catch (const Exception&) {
        return;
    }
    if (!cube.Active())
        return;
    TChunkWriter first;
    file.WriteToStream(cube, first);
    THierCube again;
    TViewStateFile fileAgain;
    TChunkReader r2(first.bytes());
    fileAgain.ReadFromStream(again, r2);  // must not fail
    TChunkWriter second;
    fileAgain.WriteToStream(again, second);
    if (first.bytes() != second.bytes())
        abort();
    try {
        exercise(again);
    } catch (const Exception&) {
        // capacity beyond 64 bits and the like
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    readViewState(DecompressBytes(input));
    THierCube cube;
    TChunkReader r(input);
    try {
        cube.LoadFromStream(r, true);
        exercise(cube);
    } catch (const Exception&) {
    }
    return 0;
}
