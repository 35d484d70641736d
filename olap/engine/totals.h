// Totals of member vectors: sorted key arrays with their sums, counts and
// statistics records, and the balanced tree that accumulates them.
//
// A member vector is reduced to one 64-bit key (see TCubeView), so every
// totals store is a sorted key array searched by bisection.
#pragma once

#include "olap/engine/typedarrays.h"

#include <memory>
#include <vector>

namespace tamsel::olap {

// The second-pass figures of one key.
struct TStatRecord {
    double Min = 0;
    double Max = 0;
    double Variance = 0;
    double Skewness = 0;
    double Kurtosis = 0;
    double MeanAbsDev = 0;
    double Median = 0;
};

class TTotals {
public:
    TDoubleArray Sums;
    TIntegerArray Counts;
    TInt64Array Keys;  // ascending, no repeats
    // One record per key once the statistics are computed; null before.
    std::unique_ptr<std::vector<TStatRecord>> Stats;
    bool StatsReady = false;

    int Count() const { return Keys.Count(); }
    qint64 KeyAt(int i) const { return Keys.items()[i]; }
    double SumAt(int i) const { return Sums.items()[i]; }
    qint32 CountAt(int i) const { return Counts.items()[i]; }
    // The entry of a key, or -1.
    int Find(qint64 key) const;
};

// An accumulator of (key, count, sums), holding `width` sums per key (one
// per fact): an open-addressing hash table of the keys met, each with its
// count and sums, added to in the order the additions come (each sum from
// 0, as one running sum per key), with a shortcut for a key equal to the
// last one added (consecutive fact records often share a key). The keys are
// put in order once, when the totals are taken. An addition costs the same
// however many keys there are: where a search tree over millions of sparse
// keys misses the cache at every level, the table misses it about once.
class TSummaryArray {
public:
    explicit TSummaryArray(int width = 1);

    // Adds count and the width values to the key; answers the key's group
    // (keys are numbered 0, 1, ... as they are first met).
    int Add(qint32 count, const double* values, qint64 key);
    int Add(qint32 count, double value, qint64 key) { return Add(count, &value, key); }
    bool Empty() const { return keys_.empty(); }
    // The totals of sum number `which`, keys ascending.
    std::unique_ptr<TTotals> ToTotals(int which = 0) const;
    // The groups in ascending order of their keys.
    std::vector<int> GroupsByKey() const;
    qint64 KeyOf(int group) const { return keys_[size_t(group)]; }
    qint32 CountOf(int group) const { return counts_[size_t(group)]; }
    const double* SumsOf(int group) const { return &sums_[size_t(group) * size_t(width_)]; }

private:
    struct Slot {
        qint64 key;
        int group;  // -1: empty
    };
    void grow();
    size_t slotOf(qint64 key) const;

    int width_;
    std::vector<qint64> keys_;    // per group
    std::vector<qint32> counts_;  // per group
    std::vector<double> sums_;    // width_ per group
    std::vector<Slot> table_;     // size a power of two, at most half full
    int last_ = -1;
};

// Total lines: one TTotals per total mask asked for, kept by ascending mask.
class TTotalLines {
public:
    int Count() const { return int(masks_.size()); }
    quint64 MaskAt(int i) const { return masks_[size_t(i)]; }
    TTotals& LineAt(int i) const { return *lines_[size_t(i)]; }
    int IndexOf(quint64 mask) const;
    // Stores the line at the mask's place, replacing a previous one; returns
    // its index.
    int Set(quint64 mask, std::unique_ptr<TTotals> line);
    void Clear();

private:
    std::vector<quint64> masks_;
    std::vector<std::unique_ptr<TTotals>> lines_;
};

}  // namespace tamsel::olap
