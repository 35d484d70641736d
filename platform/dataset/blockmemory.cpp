// Regions of block memory (see blockmemory.h).
#include "platform/dataset/blockmemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace tamsel::dataset {

namespace {

// The first region is 64 KiB; later ones double up to 64 MiB.
constexpr size_t kFirstRegion = size_t(64) << 10;
constexpr size_t kLargestRegion = size_t(64) << 20;
// Size and alignment used for huge-page regions.
constexpr size_t kHugePage = size_t(2) << 20;

// E.g. roundUp(100, 16) = 112.
size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A mapping of `size` bytes (a multiple of kHugePage) starting on a huge
// page boundary, marked for huge pages; nullptr when the system refuses.
char* mapHuge(size_t size) {
    // One extra huge page is mapped so that a huge-page boundary with `size` bytes after it lies
    // inside the mapping; the unused head and tail are unmapped again.
    const size_t span = size + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // With start = 0x7f0000100000 and 2 MiB pages, aligned = 0x7f0000200000, and the first 1 MiB
    // is returned to the system.
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    if (aligned > start) munmap(p, aligned - start);
    const uintptr_t end = start + span;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

void TBlockMemory::swap(TBlockMemory& other) noexcept {
    regions_.swap(other.regions_);
    std::swap(nextSize_, other.nextSize_);
}

void TBlockMemory::addRegion(size_t atLeast) {
    // The region is the planned size or the request rounded to 4 KiB, whichever is larger, so one
    // large request still gets a single region.
    size_t size = std::max(nextSize_ ? nextSize_ : kFirstRegion, roundUp(atLeast, 4096));
    Region r{nullptr, size, 0, false};
    if (size >= kHugePage) {
        size = roundUp(size, kHugePage);
        r.base = mapHuge(size);
        r.size = size;
        r.mapped = r.base != nullptr;
    }
    // If mapping fails or the region is below 2 MiB, it comes from malloc and is freed with free.
    if (!r.base) r.base = static_cast<char*>(std::malloc(size));
    if (!r.base) throw std::bad_alloc();
    regions_.push_back(r);
    // Doubling is capped at kLargestRegion; a larger request still gets its own size from the max
    // above.
    nextSize_ = std::min(kLargestRegion, size * 2);
}

void* TBlockMemory::allocate(size_t bytes) {
    bytes = roundUp(std::max<size_t>(bytes, 1), 16);
    // Only the newest region is used; space left at the end of an older one is abandoned.
    if (regions_.empty() || regions_.back().size - regions_.back().used < bytes) addRegion(bytes);
    Region& r = regions_.back();
    void* p = r.base + r.used;
    r.used += bytes;
    return p;
}

void TBlockMemory::release() {
    for (const Region& r : regions_) {
        if (r.mapped) munmap(r.base, r.size);
        else std::free(r.base);
    }
    regions_.clear();
    // Resets the growth so the next region is small again.
    nextSize_ = 0;
}

size_t TBlockMemory::used() const {
    size_t total = 0;
    // Counts bytes as rounded by allocate, not as requested.
    for (const Region& r : regions_) total += r.used;
    return total;
}

}  // namespace tamsel::dataset
