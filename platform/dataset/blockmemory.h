// Memory for a row store's blocks.
//
// Blocks are made as rows arrive and freed all together when the store is
// emptied, so their memory comes from a few large regions handed out in
// order ("bump" allocation) instead of one allocation each. A region of
// 2 MiB and more is mapped on its own and asks the kernel for huge pages:
// a store of millions of rows then costs a handful of page faults instead
// of one per 4 KiB, which is much of the time of filling it. Regions grow
// geometrically from a small first one, so a small dataset stays small;
// pages never written are never resident.
#pragma once

#include <cstddef>
#include <vector>

namespace tamsel::dataset {

class TBlockMemory {
public:
    TBlockMemory() = default;
    ~TBlockMemory() { release(); }
    TBlockMemory(const TBlockMemory&) = delete;
    TBlockMemory& operator=(const TBlockMemory&) = delete;
    void swap(TBlockMemory& other) noexcept;

    // `bytes` of uninitialised memory, 16-byte aligned, valid until release.
    void* allocate(size_t bytes);
    // Frees every region.
    void release();
    // Bytes handed out.
    size_t used() const;

private:
    struct Region {
        char* base;
        size_t size;
        size_t used;
        bool mapped;
    };
    void addRegion(size_t atLeast);

    std::vector<Region> regions_;
    size_t nextSize_ = 0;
};

}  // namespace tamsel::dataset
