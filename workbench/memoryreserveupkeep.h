// The workbench's memory reserve (base/memoryreserve.h): what it sets aside
// when it starts, and when it sets a spent reserve aside again.
#pragma once

#include <cstddef>

namespace tamsel::workbench {

// Enough for a step of the work that checks the reserve (a report's band,
// a dataset's row, a script's native routine) and for the error box that
// follows once the work has unwound and freed what it held.
inline constexpr std::size_t kMemoryReserveBytes = std::size_t(4) << 20;

// Sets the reserve aside; false when the memory does not hold it. The
// program does so before its start-up check of the address space left, so
// that the check counts the reserve with what is mapped.
bool SetUpMemoryReserve();

// From now on a spent reserve is set aside again whenever the
// user-interface thread is about to wait for input: after an error box, a
// window's painting or anything else that drew on it, before the user's
// next action. Needs the application made.
void RestoreMemoryReserveWhenIdle();

} // namespace tamsel::workbench
