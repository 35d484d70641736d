// A script that runs out of memory, run both ways: the run without caches
// must end out of memory and the run with them exactly alike.
#pragma once

#include "differential/differential_run.h"

#include "script/engine/errorcodes.h"

#include <gtest/gtest.h>

namespace tamsel::engine::test {

// The run without caches, for the caller's own checks of its output.
inline TRunTrace RunOutOfMemoryBothWays(const QString& text, const TDifferentialOptions& options) {
    TRunTrace off = RunTraced(text, false, options);
    EXPECT_EQ(off.code, erOutOfMemory);
    EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString());
    return off;
}

} // namespace tamsel::engine::test
