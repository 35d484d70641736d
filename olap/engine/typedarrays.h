// Compact typed dynamic arrays: the cube engine keeps its bulk data (member
// keys, fact records, totals keys and sums) in them.
//
// TBaseArray owns Capacity * ItemSize contiguous bytes of which Count items
// are in use. Growth is by 32 items up to a capacity of 128 and by a quarter
// above; memory beyond the count is kept (and zero when new), so SetCount
// can reuse it. Every index is checked: reading, writing and taking an
// address accept 0 .. Count - 1, Insert 0 .. Count; anything else raises
// EArrayError "Индекс вышел из диапазона массива: N" and leaves the array
// unchanged.
//
// The searchable arrays keep their items in ascending order when Sorted is
// set: Add goes through a binary search, and Duplicates says what it does
// with a value already present (ignore it and answer its index, accept it
// before the equal ones, or raise "Повторяющиеся значения в массиве.").
#pragma once

#include "olap/engine/chunkstream.h"

#include <QtGlobal>
#include <cmath>
#include <vector>

namespace tamsel::olap {

enum TDuplicates : quint8 { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// EArrayError "Повторяющиеся значения в массиве.".
[[noreturn]] void RaiseDuplicateError();

class TBaseArray {
public:
    static constexpr int kInitialCapacity = 32;

    explicit TBaseArray(int itemSize);
    // CreateWithCount: Count zero items in place of the initial capacity.
    TBaseArray(int count, int itemSize);
    virtual ~TBaseArray();
    TBaseArray(const TBaseArray&) = delete;
    TBaseArray& operator=(const TBaseArray&) = delete;

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int ItemSize() const { return itemSize_; }
    int MaxCount() const { return maxCount_; }

    bool Sorted = false;
    TDuplicates Duplicates = dupAccept;

    void SetCapacity(int n);
    void SetCount(int n);
    void Grow();
    void AddEmpty();
    // Count 0 and the memory released; an empty array keeps its capacity.
    virtual void Clear();
    char* ItemAddress(int i);
    const char* ItemAddress(int i) const;
    void Delete(int i);
    // Every 32-bit item = v (arrays of 4-byte items).
    void Fill(qint32 v);
    // Clear, then the source's items, Duplicates and Sorted.
    void AssignArray(const TBaseArray& source);
    qint64 GetMemorySize() const { return qint64(capacity_) * itemSize_; }

    // The typed array object of the cube stream (opener 0x0000).
    void WriteToStream(TChunkWriter& w) const;
    // Reads a typed array object into this array. The item size in the
    // stream must equal ItemSize(), except that an array of item size 0
    // takes any positive size from the stream (a record array whose record
    // size the stream gives).
    void ReadFromStream(TChunkReader& r);

    // Unchecked access for loops that have checked their bounds.
    char* data() { return memory_.data(); }
    const char* data() const { return memory_.data(); }

protected:
    [[noreturn]] static void indexError(qint64 i);
    void checkIndex(int i) const {
        if (i < 0 || i >= count_)
            indexError(i);
    }
    // Opens a gap of one item at i (0 .. Count), growing when full.
    char* openGap(int i);

private:
    void resizeMemory(int items);

    int itemSize_;
    int maxCount_;
    int count_ = 0;
    int capacity_ = 0;
    std::vector<char> memory_;
};

// Three-way comparisons of the searchable arrays.
struct TExactCompare {
    template <typename T>
    int operator()(T a, T b) const {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
};
struct TDoubleCompare {
    int operator()(double a, double b) const {
        const double d = a - b;
        if (std::fabs(d) < 1e-100)
            return 0;
        return d < 0 ? -1 : 1;
    }
};

template <typename T, typename Compare = TExactCompare>
class TOrderedArray : public TBaseArray {
public:
    TOrderedArray() : TBaseArray(int(sizeof(T))) {}

    T GetItem(int i) const {
        checkIndex(i);
        return items()[i];
    }
    void SetItem(int i, T v) {
        checkIndex(i);
        items()[i] = v;
    }
    // Sorted: binary search, then insertion by Duplicates. Unsorted: append.
    int Add(T v) {
        if (!Sorted) {
            Insert(Count(), v);
            return Count() - 1;
        }
        int index = 0;
        if (Find(v, index)) {
            if (Duplicates == dupIgnore)
                return index;
            if (Duplicates == dupError)
                RaiseDuplicateError();
        }
        Insert(index, v);
        return index;
    }
    // Binary search over 0 .. Count - 1: true and the index (the first of
    // equal items under dupAccept), or false and the insertion index.
    bool Find(T v, int& index) const {
        const T* p = items();
        int lo = 0, hi = Count() - 1;
        bool found = false;
        while (lo <= hi) {
            const int mid = int((qint64(lo) + hi) / 2);
            const int c = Compare()(p[mid], v);
            if (c < 0) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
                if (c == 0) {
                    found = true;
                    if (Duplicates != dupAccept)
                        lo = mid;
                }
            }
        }
        index = lo;
        return found;
    }
    int IndexOf(T v) const {
        if (Sorted) {
            int index = 0;
            return Find(v, index) ? index : -1;
        }
        const T* p = items();
        for (int i = 0; i < Count(); ++i)
            if (Compare()(p[i], v) == 0)
                return i;
        return -1;
    }
    void Insert(int i, T v) { *reinterpret_cast<T*>(openGap(i)) = v; }

    const T* items() const { return reinterpret_cast<const T*>(data()); }
    T* items() { return reinterpret_cast<T*>(data()); }
};

using TIntegerArray = TOrderedArray<qint32>;
using TLongwordArray = TOrderedArray<quint32>;
using TInt64Array = TOrderedArray<qint64>;
using TDoubleArray = TOrderedArray<double, TDoubleCompare>;

// Currency: 64-bit fixed point (value * 10000), compared exactly.
class TCurrencyArray : public TOrderedArray<qint64> {
public:
    // The raw 64-bit number as a floating value.
    double GetValue(int i) const { return double(GetItem(i)); }
};

// Pointers: Add appends, IndexOf compares identity.
class TPointerArray : public TOrderedArray<void*> {};

// Records of any size: only item addresses.
class TRecordArray : public TBaseArray {
public:
    explicit TRecordArray(int itemSize) : TBaseArray(itemSize) {}
};

}  // namespace tamsel::olap
