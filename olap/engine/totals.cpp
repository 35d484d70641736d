/*
 * Builds and searches sorted totals. TSummaryArray gathers counts and per-fact sums per key in a
 * hash table. ToTotals orders its groups by key through GroupsByKey and copies one sum column into
 * a TTotals, whose keys Find searches by bisection. TTotalLines keeps such TTotals in vectors
 * sorted by mask and searches them the same way.
 */
#include "olap/engine/totals.h"

#include <algorithm>

namespace tamsel::olap {

int TTotals::Find(qint64 key) const {
    const qint64* k = Keys.items();
    const qint64* end = k + Keys.Count();
    // Bisection only works because Keys stays ascending with no repeats; for keys 3, 7, 9, key 7
    // gives index 1 and key 8 gives -1.
    const qint64* at = std::lower_bound(k, end, key);
    return at != end && *at == key ? int(at - k) : -1;
}

TSummaryArray::TSummaryArray(int width) : width_(std::max(1, width)) {}

size_t TSummaryArray::slotOf(qint64 key) const {
    // Fibonacci hashing spreads the mixed-radix keys over the table.
    const size_t mask = table_.size() - 1;
    // The mask wraps the probe because the table size is a power of two.
    size_t h = size_t((quint64(key) * 0x9E3779B97F4A7C15ULL) >> 17) & mask;
    // Linear probing ends at the key's own slot or at the first empty one, where the key would go;
    // Add keeps the table at most half full, so an empty slot always exists.
    while (table_[h].group >= 0 && table_[h].key != key)
        h = (h + 1) & mask;
    return h;
}

void TSummaryArray::grow() {
    // The first size is 16, and each growth doubles it; every group's key is reinserted because
    // each slot depends on the mask.
    const size_t size = std::max<size_t>(16, table_.size() * 2);
    table_.assign(size, Slot{0, -1});
    for (size_t g = 0; g < keys_.size(); ++g) {
        const size_t h = slotOf(keys_[g]);
        table_[h] = {keys_[g], int(g)};
    }
}

int TSummaryArray::Add(qint32 count, const double* values, qint64 key) {
    // A key equal to the previous one skips the hash lookup.
    int g = last_;
    if (g < 0 || keys_[size_t(g)] != key) {
        // With 16 slots, adding an 8th key gives 16 > 16, false, but a 9th gives 18 > 16 and grows
        // to 32.
        if ((keys_.size() + 1) * 2 > table_.size())
            grow();
        const size_t h = slotOf(key);
        g = table_[h].group;
        if (g < 0) {
            // A new key gets the next group number and a zeroed row of width_ sums.
            g = int(keys_.size());
            table_[h] = {key, g};
            keys_.push_back(key);
            counts_.push_back(0);
            sums_.resize(sums_.size() + size_t(width_), 0.0);
        }
        last_ = g;
    }
    counts_[size_t(g)] += count;
    // Values must point to width_ doubles, added into the group's row.
    double* s = &sums_[size_t(g) * size_t(width_)];
    for (int j = 0; j < width_; ++j)
        s[j] += values[j];
    return g;
}

namespace {

// Indices 0 .. n - 1 ordered by their keys (the keys are distinct and never
// negative): a least-significant-digit radix sort over the bits the keys
// use, 11 bits a pass, for many keys; a comparison sort for few.
std::vector<int> OrderOfDistinctKeys(const std::vector<qint64>& keys) {
    const size_t n = keys.size();
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(i);
    if (n < 4096) {
        std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        return order;
    }
    quint64 highest = 0;
    // OR-ing all keys shows the highest bit in use, so passes stop early; keys below 2^20 take two
    // passes, at shifts 0 and 11.
    for (qint64 k : keys)
        highest |= quint64(k);
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    std::vector<int> other(n);
    std::vector<size_t> start(kBuckets);
    for (int shift = 0; shift < 64 && (shift == 0 || (highest >> shift) != 0); shift += kBits) {
        std::fill(start.begin(), start.end(), 0);
        for (int i : order)
            ++start[(quint64(keys[size_t(i)]) >> shift) & (kBuckets - 1)];
        size_t at = 0;
        // Turns bucket counts into starting offsets.
        for (size_t& s : start) {
            const size_t c = s;
            s = at;
            at += c;
        }
        for (int i : order)
            other[start[(quint64(keys[size_t(i)]) >> shift) & (kBuckets - 1)]++] = i;
        order.swap(other);
    }
    return order;
}

}  // namespace

std::vector<int> TSummaryArray::GroupsByKey() const { return OrderOfDistinctKeys(keys_); }

std::unique_ptr<TTotals> TSummaryArray::ToTotals(int which) const {
    auto t = std::make_unique<TTotals>();
    const std::vector<int> order = GroupsByKey();
    const int n = int(order.size());
    t->Keys.SetCount(n);
    t->Sums.SetCount(n);
    t->Counts.SetCount(n);
    // Find relies on these flags matching the ascending, distinct keys copied below.
    t->Keys.Sorted = true;
    t->Keys.Duplicates = dupIgnore;
    qint64* keys = t->Keys.items();
    double* sums = t->Sums.items();
    qint32* counts = t->Counts.items();
    for (int r = 0; r < n; ++r) {
        const size_t g = size_t(order[size_t(r)]);
        keys[r] = keys_[g];
        // The argument which must be below width_.
        sums[r] = sums_[g * size_t(width_) + size_t(which)];
        counts[r] = counts_[g];
    }
    return t;
}

int TTotalLines::IndexOf(quint64 mask) const {
    const auto it = std::lower_bound(masks_.begin(), masks_.end(), mask);
    return it != masks_.end() && *it == mask ? int(it - masks_.begin()) : -1;
}

int TTotalLines::Set(quint64 mask, std::unique_ptr<TTotals> line) {
    // A mask already present has its line replaced; a new mask is inserted at the same index in
    // both vectors, keeping them parallel.
    const auto it = std::lower_bound(masks_.begin(), masks_.end(), mask);
    const int index = int(it - masks_.begin());
    if (it != masks_.end() && *it == mask) {
        lines_[size_t(index)] = std::move(line);
    } else {
        masks_.insert(it, mask);
        lines_.insert(lines_.begin() + index, std::move(line));
    }
    return index;
}

void TTotalLines::Clear() {
    masks_.clear();
    lines_.clear();
}

}  // namespace tamsel::olap
