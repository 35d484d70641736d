// TBlockList<T>: objects that stay where they are made until the list is
// cleared, kept in blocks that grow from 8 objects to 256 at a time. The
// interpreter's notes are made by the hundred thousand in a long script: a
// deque takes an allocation for every few of them, and allocations of that
// size by the hundred thousand, among the small ones freed while a
// statement runs, make the allocator itself the slow part.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tamsel::engine {

template <class T> class TBlockList {
public:
    T& emplace_back() {
        if (blocks_.empty() || used_ == Capacity(blocks_.size() - 1)) {
            blocks_.push_back(std::make_unique<T[]>(Capacity(blocks_.size())));
            used_ = 0;
        }
        ++size_;
        return blocks_.back()[used_++];
    }
    size_t size() const { return size_; }
    T& operator[](size_t i) {
        size_t block = 0;
        while (i >= Capacity(block)) i -= Capacity(block++);
        return blocks_[block][i];
    }
    const T& operator[](size_t i) const { return const_cast<TBlockList&>(*this)[i]; }
    void clear() {
        blocks_.clear();
        used_ = size_ = 0;
    }

    class iterator {
    public:
        iterator(TBlockList* list, size_t block, size_t at) : list_(list), block_(block), at_(at) {}
        T& operator*() const { return list_->blocks_[block_][at_]; }
        T* operator->() const { return &**this; }
        iterator& operator++() {
            if (++at_ == Capacity(block_)) {
                ++block_;
                at_ = 0;
            }
            return *this;
        }
        bool operator!=(const iterator& o) const { return block_ != o.block_ || at_ != o.at_; }

    private:
        TBlockList* list_;
        size_t block_, at_;
    };
    iterator begin() { return {this, 0, 0}; }
    // Past the last object made: in the last block, or at the start of the
    // next one when the last is full.
    iterator end() {
        if (blocks_.empty()) return begin();
        return used_ == Capacity(blocks_.size() - 1) ? iterator(this, blocks_.size(), 0)
                                                      : iterator(this, blocks_.size() - 1, used_);
    }

private:
    static constexpr size_t kFirst = 8, kLargest = 256;
    static size_t Capacity(size_t block) { return block >= 5 ? kLargest : kFirst << block; }
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t used_ = 0; // objects made in the last block
    size_t size_ = 0;
};

} // namespace tamsel::engine
