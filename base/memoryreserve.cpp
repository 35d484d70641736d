// The reserve and the wrappers of the C library's allocation functions.
//
// The reserve is taken from the allocator itself, in blocks small enough to
// come from its heap rather than from mappings of their own: given back,
// the blocks are free space the allocator hands out again at once (or, at
// the top of its heap, gives back to the system), and after a failed piece
// of work has freed its storage they are found again in the space it left.
// The wrappers take and give the reserve through the C library's own
// entry points, so that doing so never calls them again.
#include "base/memoryreserve.h"

#include <cerrno>
#include <cstdlib>
#include <sched.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace tamsel::base {

namespace memoryreserve_detail {

std::atomic<int> g_state{kNoReserve};

namespace {

// Below the allocator's smallest threshold for blocks mapped apart (128 KB).
constexpr std::size_t kBlockBytes = std::size_t(64) << 10;
constexpr int kMostBlocks = 1024; // 64 MB

void* g_blocks[kMostBlocks];
int g_blockCount = 0; // how many blocks a whole reserve holds

void freeBlocks(int count) noexcept {
    for (int i = 0; i < count; ++i) {
        __libc_free(g_blocks[i]);
        g_blocks[i] = nullptr;
    }
}

// All the blocks or none.
bool takeBlocks() noexcept {
    for (int i = 0; i < g_blockCount; ++i) {
        g_blocks[i] = __libc_malloc(kBlockBytes);
        if (!g_blocks[i]) {
            freeBlocks(i);
            return false;
        }
    }
    return true;
}

// Waits while another thread takes or gives the reserve; the state then.
int settledState() noexcept {
    int s = g_state.load(std::memory_order_acquire);
    while (s == kBusy) {
        sched_yield();
        s = g_state.load(std::memory_order_acquire);
    }
    return s;
}

} // namespace

// For a failed allocation: true when it is worth trying again, the reserve
// given back now or by another thread meanwhile.
bool GiveBackForRetry() noexcept {
    const int saved = errno;
    const bool othersBusy = g_state.load(std::memory_order_acquire) == kBusy;
    const bool retry = ReleaseMemoryReserve() || othersBusy;
    errno = saved;
    return retry;
}

} // namespace memoryreserve_detail

bool SetMemoryReserve(std::size_t bytes) {
    using namespace memoryreserve_detail;
#if defined(TAMSEL_SANITIZED) || defined(__SANITIZE_ADDRESS__)
    // Nothing would give it to a failed allocation (see the wrappers below).
    (void)bytes;
    return false;
#endif
    const std::size_t wanted = (bytes + kBlockBytes - 1) / kBlockBytes;
    const int count = int(wanted < std::size_t(kMostBlocks) ? wanted : std::size_t(kMostBlocks));
    int s = settledState();
    for (;;) {
        if (s == kWhole && count == g_blockCount)
            return true;
        if (g_state.compare_exchange_strong(s, kBusy, std::memory_order_acq_rel))
            break;
        s = settledState();
    }
    if (s == kWhole)
        freeBlocks(g_blockCount);
    g_blockCount = count;
    const bool taken = count > 0 && takeBlocks();
    g_state.store(taken ? kWhole : count > 0 ? kSpent : kNoReserve, std::memory_order_release);
    return taken;
}

bool RestoreMemoryReserve() noexcept {
    using namespace memoryreserve_detail;
    int s = settledState();
    if (s != kSpent)
        return true;
    if (!g_state.compare_exchange_strong(s, kBusy, std::memory_order_acq_rel))
        return settledState() != kSpent;
    const bool taken = takeBlocks();
    g_state.store(taken ? kWhole : kSpent, std::memory_order_release);
    return taken;
}

bool ReleaseMemoryReserve() noexcept {
    using namespace memoryreserve_detail;
    for (;;) {
        int s = settledState();
        if (s != kWhole)
            return false;
        if (g_state.compare_exchange_strong(s, kBusy, std::memory_order_acq_rel))
            break;
    }
    freeBlocks(g_blockCount);
    g_state.store(kSpent, std::memory_order_release);
    return true;
}

} // namespace tamsel::base

// The wrappers of every allocation function but the obsolete valloc and
// pvalloc. The sanitizer build's allocator replaces the C library's, and
// these would hand it storage it does not know: there the calls go to that
// allocator unwrapped.
#if !defined(TAMSEL_SANITIZED) && !defined(__SANITIZE_ADDRESS__)

extern "C" {

void* malloc(std::size_t size) noexcept {
    void* p = __libc_malloc(size);
    if (__builtin_expect(p == nullptr, 0) && tamsel::base::memoryreserve_detail::GiveBackForRetry())
        p = __libc_malloc(size);
    return p;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    void* p = __libc_calloc(count, size);
    if (__builtin_expect(p == nullptr, 0) && tamsel::base::memoryreserve_detail::GiveBackForRetry())
        p = __libc_calloc(count, size);
    return p;
}

// realloc(p, 0) frees p and may answer null: that is no failure.
void* realloc(void* old, std::size_t size) noexcept {
    void* p = __libc_realloc(old, size);
    if (__builtin_expect(p == nullptr, 0) && size != 0 && tamsel::base::memoryreserve_detail::GiveBackForRetry())
        p = __libc_realloc(old, size);
    return p;
}

// The aligned forms (C++'s aligned operator new among their users).
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    if (__builtin_expect(p == nullptr, 0) && tamsel::base::memoryreserve_detail::GiveBackForRetry())
        p = __libc_memalign(alignment, size);
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"

#endif
