// A reserve of memory that lets an allocation fail only where the failure
// can be handled.
//
// Much of the program's storage is taken inside operations that cannot
// report a failure: Qt's hashes insert and rehash in noexcept functions,
// implicit-sharing detaches happen inside noexcept functions, and Qt's own
// code, built without exceptions, writes through the null pointer of a
// failed allocation. A std::bad_alloc thrown there ends the program through
// std::terminate, whatever handler waits above it; under a limit of the
// address space (ulimit -v) or in a machine out of memory, the failing
// allocation can be any of these.
//
// So the program sets a reserve aside when it starts (SetMemoryReserve),
// and the C library's malloc, calloc and realloc are wrapped (in this
// component's source): an allocation that fails gives the reserve back to
// the allocator and is tried again, and so it succeeds wherever it happened.
// From then on the reserve is spent. Work whose storage grows with its data
// (a report's preparation, its exports and printouts, the rows a dataset
// loads, a cube's build, the native routines of a script run) checks it at
// safe points, between its steps, where an exception can unwind it
// (CheckMemoryReserve): a spent reserve is set aside again when the memory
// allows, and else the work fails with std::bad_alloc, "out of memory", and
// frees what it held. The reserve is set aside again after such work
// (TMemoryReserveScope) and whenever the program waits for input.
//
// The reserve covers what one step of such work and the error's unwinding
// take past the point where memory ran out; an allocation larger than the
// reserve and what is left still fails as before. Without a reserve (none
// set, as in a program that never calls SetMemoryReserve, or in the
// sanitizer build, whose allocator replaces the C library's) the wrappers
// only pass the calls on.
//
// This header sits below every component: it needs the standard library
// only.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace tamsel::base {

namespace memoryreserve_detail {
enum TReserveState : int { kNoReserve, kWhole, kSpent, kBusy };
extern std::atomic<int> g_state;
} // namespace memoryreserve_detail

// Sets `bytes` aside (rounded up to the allocator blocks it is taken in)
// as the program's reserve, or sets a spent one of that size aside again;
// false when the memory does not hold it, which leaves the reserve spent
// (RestoreMemoryReserve takes it once the memory allows). A reserve of that
// size that is whole stays as it is.
bool SetMemoryReserve(std::size_t bytes);

// True when an allocation has drawn on the reserve since it was last set
// aside.
inline bool MemoryReserveSpent() {
    return memoryreserve_detail::g_state.load(std::memory_order_relaxed) == memoryreserve_detail::kSpent;
}

// Sets a spent reserve aside again; false when the memory does not hold it
// (the reserve stays spent). True when the reserve is whole or none was set.
bool RestoreMemoryReserve() noexcept;

// A safe point of work whose storage grows with its data: throws
// std::bad_alloc when the reserve is spent and cannot be set aside again.
inline void CheckMemoryReserve() {
    if (MemoryReserveSpent() && !RestoreMemoryReserve())
        throw std::bad_alloc();
}

// Gives the reserve back to the allocator as a failed allocation does;
// true when there was one to give. For tests of what follows.
bool ReleaseMemoryReserve() noexcept;

// A piece of such work: a safe point when it starts, and the reserve set
// aside again when it ends, once what the work held (declared after the
// scope) is freed, whether it succeeded or failed.
class TMemoryReserveScope {
public:
    TMemoryReserveScope() { CheckMemoryReserve(); }
    ~TMemoryReserveScope() { RestoreMemoryReserve(); }
    TMemoryReserveScope(const TMemoryReserveScope&) = delete;
    TMemoryReserveScope& operator=(const TMemoryReserveScope&) = delete;
};

} // namespace tamsel::base
