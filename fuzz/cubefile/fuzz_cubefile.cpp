// Reads arbitrary bytes as a cube file (LZSS, then the view-state object)
// and, unpacked, as a cube object. A read either fails with an engine error
// or yields a cube that writes back to a stream that reads again to the
// same bytes, and whose totals can be computed. The view state is read both
// item by item (kept as bytes) and by a pivot view, whose layout is then
// driven through its commands.
#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubefile.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/cubeview.h"
#include "olap/engine/gridinfo.h"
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

// Every command of the view once, each allowed to fail with an engine
// error (capacity, a malformed formula) but never otherwise.
void drive(TGridInfo& view) {
    const auto attempt = [](auto&& f) {
        try {
            f();
        } catch (const Exception&) {
        }
    };
    attempt([&] {
        if (TSummarySettings& facts = view.SummarySettings(); facts.Count() > 0) {
            for (int sub = 0; sub < kSubFunctionCount; ++sub)
                facts.GetItem(0)->Function(FunctionSum).SubFunction(sub).Visible = true;
            facts.GetItem(0)->Function(FunctionMedian).SetVisible(true);
            view.SummariesChanged(false);
        }
    });
    for (int pass = 0; pass < 2 && view.IsActive(); ++pass) {
        std::vector<TLabelNode*> nodes = view.RowNodes();
        if (nodes.size() > 64)
            nodes.resize(64);
        for (TLabelNode* n : nodes) {
            if (!n->Expandable)
                continue;
            attempt([&] { view.ToggleLabelNode(n, false); });
            break;  // the toggle lays the rows out again
        }
    }
    if (!view.IsActive())
        return;
    attempt([&] { view.BuildColorHint(0, 0); });
    attempt([&] {
        view.ValueSort().SetPath(view.ColumnNodes().empty() ? nullptr : view.ColumnNodes().back());
        view.ValueSort().Direction = sdDescending;
        view.ApplyValueSort();
    });
    if (!view.IsActive())
        return;
    attempt([&] {
        if (!view.RowNodes().empty())
            view.HideMembersBelow(view.RowNodes().front(), false);
    });
    if (!view.IsActive())
        return;
    attempt([&] {
        view.PivotStates().AddState("fuzz")->StoreLayout(view);
        view.MoveDimensionAt(kAxisRows, kAxisColumns, 0, 0);
        view.ApplyPivotState(view.PivotStates().Items(view.PivotStates().Count() - 1));
    });
}

void readPivotView(const QByteArray& plain) {
    THierCube cube;
    TGridInfo view;
    view.SetCube(&cube);
    TChunkReader r(plain);
    try {
        view.ReadFromStream(r);
    } catch (const Exception&) {
        return;
    }
    if (!view.IsActive())
        return;
    TChunkWriter first;
    view.WriteToStream(first);
    THierCube again;
    TGridInfo viewAgain;
    viewAgain.SetCube(&again);
    TChunkReader r2(first.bytes());
    viewAgain.ReadFromStream(r2);  // what was read and written reads again
    TChunkWriter second;
    viewAgain.WriteToStream(second);
    if (first.bytes() != second.bytes())
        abort();
    drive(viewAgain);
    if (viewAgain.IsActive()) {
        TChunkWriter third;
        viewAgain.WriteToStream(third);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray plain = DecompressBytes(input);
    readViewState(plain);
    readPivotView(plain);
    THierCube cube;
    TChunkReader r(input);
    try {
        cube.LoadFromStream(r, true);
        exercise(cube);
    } catch (const Exception&) {
    }
    return 0;
}
