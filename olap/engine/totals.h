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

// An accumulator of (key, count, sums): a height-balanced binary search tree
// keyed by 64-bit integers, holding `width` sums per key (one per fact), with
// a shortcut for a key equal to the last one added (consecutive fact records
// often share a key).
class TSummaryArray {
public:
    explicit TSummaryArray(int width = 1);

    // Adds count and the width values to the key's node (a new node when
    // the key is new).
    void Add(qint32 count, const double* values, qint64 key);
    void Add(qint32 count, double value, qint64 key) { Add(count, &value, key); }
    int NodeCount() const { return int(nodes_.size()); }
    bool Empty() const { return nodes_.empty(); }
    // The totals of sum number `which`, keys ascending.
    std::unique_ptr<TTotals> ToTotals(int which = 0) const;

private:
    struct Node {
        qint64 key;
        qint32 count;
        qint32 adds;
        int left;
        int right;
        int height;
    };
    int newNode(qint64 key);
    int height(int n) const { return n < 0 ? 0 : nodes_[size_t(n)].height; }
    void fix(int n);
    int rotateLeft(int n);
    int rotateRight(int n);
    int rebalance(int n);

    int width_;
    std::vector<Node> nodes_;
    std::vector<double> sums_;  // width_ per node
    int root_ = -1;
    int last_ = -1;
    std::vector<int> path_;  // insertion path, reused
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
