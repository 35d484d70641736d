#include "olap/engine/cubeview.h"

#include "base/memoryreserve.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubenames.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tamsel::olap {

namespace {

[[noreturn]] void capacityError() { throw ECubeError(CubeMessage(24)); }

}  // namespace

void TCubeView::SetCube(THierCube* cube) {
    cube_ = cube;
    states_.clear();
    dims_.clear();
    ClearVisibility();
}

// ---- layout ---------------------------------------------------------------

void TCubeView::SetActiveDimensions(const std::vector<int>& rowsThenColumns) {
    if (int(rowsThenColumns.size()) > kMaxActiveDimensions)
        throw ECubeError(CubeMessage(23));
    std::vector<int> ordered = rowsThenColumns;
    for (int d : ordered)
        if (!cube_ || !cube_->GetDimension(d))
            throw EArrayError(QStringLiteral("Индекс вышел из диапазона массива: %1").arg(d));
    std::stable_sort(ordered.begin(), ordered.end(), [this](int a, int b) {
        return cube_->GetDimension(a)->GetMemberCount() > cube_->GetDimension(b)->GetMemberCount();
    });
    active_ = ordered;
    states_.clear();
}

int TCubeView::ActivePosition(int dimension) const {
    const auto it = std::find(active_.begin(), active_.end(), dimension);
    return it == active_.end() ? -1 : int(it - active_.begin());
}

TBitArray* TCubeView::Visible(int dimension) const {
    if (dimension < 0 || size_t(dimension) >= visible_.size())
        return nullptr;
    return visible_[size_t(dimension)];
}

TBitArray& TCubeView::EnsureVisible(int dimension) {
    const TDimension* d = cube_ ? cube_->GetDimension(dimension) : nullptr;
    if (!d)
        throw EArrayError(QStringLiteral("Индекс вышел из диапазона массива: %1").arg(dimension));
    if (TBitArray* bits = Visible(dimension))
        return *bits;
    ownVisible_.push_back(std::make_unique<TBitArray>(d->GetMemberCount(), 1));
    AttachVisible(dimension, ownVisible_.back().get());
    return *ownVisible_.back();
}

void TCubeView::AttachVisible(int dimension, TBitArray* bits) {
    if (dimension < 0)
        return;
    if (size_t(dimension) >= visible_.size())
        visible_.resize(size_t(dimension) + 1, nullptr);
    visible_[size_t(dimension)] = bits;
}

void TCubeView::ClearVisibility() {
    visible_.clear();
    ownVisible_.clear();
}

void TCubeView::ActiveVisibilityChanged() {
    for (TSummaryState& st : states_) {
        if (st.HierarchyReady) {
            st.HierarchyReady = false;
            computeHierarchyTotals(st);
            st.HierarchyReady = true;
        }
        st.TotalLines.Clear();
        if (st.FactData)
            st.FactData->Dirty = true;
    }
}

// ---- keys -----------------------------------------------------------------

qint64 TCubeView::EncodeKey(const int* v) const {
    qint64 key = 0;
    for (size_t i = 0; i < counts_.size(); ++i)
        key += qint64(v[i] < 0 ? counts_[i] : v[i]) * mult_[i];
    return key;
}

void TCubeView::decodeInto(qint64 key, int* v) const {
    for (size_t i = 0; i < counts_.size(); ++i) {
        const qint64 d = key / mult_[i];
        v[i] = d == counts_[i] ? -1 : int(d);
        key %= mult_[i];
    }
}

const std::vector<int>& TCubeView::DecodeKey(qint64 key) {
    decoded_.resize(counts_.size());
    decodeInto(key, decoded_.data());
    return decoded_;
}

bool TCubeView::DecodeVisibleKey(qint64 key) {
    DecodeKey(key);
    return IsVectorVisible(decoded_.data());
}

bool TCubeView::IsVectorVisible(const int* v) const {
    for (size_t i = 0; i < active_.size(); ++i) {
        if (v[i] < 0)
            continue;
        const TBitArray* bits = Visible(active_[i]);
        if (bits && (v[i] >= bits->Size() || !bits->GetBit(v[i])))
            return false;
    }
    return true;
}

bool TCubeView::IsLeafVector(const int* v) const {
    for (int pos : hier_)
        if (v[pos] >= 0 && activeDimension(pos).HasChildren(v[pos]))
            return false;
    return true;
}

quint64 TCubeView::TotalMask(const int* v) const {
    quint64 mask = 0;
    for (size_t i = 0; i < counts_.size(); ++i)
        if (v[i] < 0)
            mask |= quint64(1) << i;
    return mask;
}

qint64 TCubeView::MaskedKey(const int* v, quint64 mask) const {
    qint64 key = 0;
    for (size_t i = 0; i < counts_.size(); ++i) {
        const bool total = v[i] < 0 || (mask >> i) & 1;
        key += qint64(total ? counts_[i] : v[i]) * mult_[i];
    }
    return key;
}

bool TCubeView::passesFilters(int row) const {
    const TFactTable& table = *cube_->FactTable();
    for (int f : filters_) {
        const TBitArray* bits = Visible(f);
        if (!bits)
            continue;
        const int member = table.DimAt(row, f);
        if (member >= bits->Size() || !bits->GetBit(member))
            return false;
    }
    return true;
}

void TCubeView::rowVector(int row, int* v) const {
    const TFactTable& table = *cube_->FactTable();
    for (size_t i = 0; i < active_.size(); ++i)
        v[i] = table.DimAt(row, active_[i]);
}

// One step of the walk over the vectors that replace members of
// hierarchical positions by ancestors (the start itself excluded): like an
// odometer whose last position turns fastest; a position that reached its
// root restarts from the start's member when an earlier position moves up.
bool TCubeView::nextAncestor(int* v, const int* start) const {
    if (hier_.empty())
        return false;
    int i = int(hier_.size()) - 1;
    for (;;) {
        const int pos = hier_[size_t(i)];
        const int parent = activeDimension(pos).Parent(v[pos]);
        if (parent >= 0) {
            v[pos] = parent;
            return true;
        }
        if (i == 0)
            return false;
        const int before = hier_[size_t(i - 1)];
        if (activeDimension(before).Parent(v[before]) >= 0)
            for (size_t j = size_t(i); j < hier_.size(); ++j)
                v[hier_[j]] = start[hier_[j]];
        --i;
    }
}

// ---- totals ---------------------------------------------------------------

TSummaryState& TCubeView::state(int fact) {
    if (fact < 0 || fact >= FactCount())
        throw EArrayError(QStringLiteral("Индекс вышел из диапазона массива: %1").arg(fact));
    return states_[size_t(fact)];
}

void TCubeView::refreshIfStale() {
    if (cube_ && cube_->Generation() != generation_)
        ComputeTotals();
}

void TCubeView::ComputeTotals() {
    states_.clear();
    generation_ = cube_ ? cube_->Generation() : 0;
    const TFactTable* table = cube_ ? cube_->FactTable() : nullptr;
    if (!cube_ || !cube_->Active() || !table)
        return;
    const int k = int(active_.size());
    dims_.assign(size_t(k), nullptr);
    counts_.assign(size_t(k), 0);
    hier_.clear();
    for (int i = 0; i < k; ++i) {
        dims_[size_t(i)] = cube_->GetDimension(active_[size_t(i)]);
        if (!dims_[size_t(i)])
            throw EArrayError(QStringLiteral("Индекс вышел из диапазона массива: %1").arg(active_[size_t(i)]));
        counts_[size_t(i)] = dims_[size_t(i)]->GetMemberCount();
        if (counts_[size_t(i)] >= INT32_MAX)
            capacityError();
        if (dims_[size_t(i)]->HierarchyBuilt)
            hier_.push_back(i);
    }
    // 1. Multipliers from the last active dimension to the first.
    mult_.assign(size_t(k), 1);
    for (int i = k - 2; i >= 0; --i)
        if (__builtin_mul_overflow(mult_[size_t(i + 1)], qint64(counts_[size_t(i + 1)]) + 1, &mult_[size_t(i)]))
            capacityError();
    capacity_ = 1;
    if (k > 0 && __builtin_mul_overflow(mult_[0], qint64(counts_[0]) + 1, &capacity_))
        capacityError();

    // 2-5. Every counted row by the key of its exact vector, with a sum per
    // fact, split by the member of the first active dimension (the key's
    // leading digit).
    const int facts = cube_->Cache.SummaryCount();
    const int width = std::max(facts, 1);
    const int slotCount = k > 0 ? counts_[0] : 1;
    states_.resize(size_t(facts));
    const int rows = table->Count();
    auto keyOf = [&](int row) {
        qint64 key = 0;
        for (int i = 0; i < k; ++i)
            key += qint64(table->DimAt(row, active_[size_t(i)])) * mult_[size_t(i)];
        return key;
    };
    std::vector<double> values(static_cast<size_t>(width), 0.0);
    auto add = [&](TSummaryArray& acc, int row) {
        for (int j = 0; j < facts; ++j)
            values[size_t(j)] = table->ValueAt(row, j);
        acc.Add(1, values.data(), keyOf(row));
    };
    for (TSummaryState& st : states_)
        st.LeafTotals.resize(size_t(slotCount));
    // 6. The leaf totals of member m from its accumulator.
    auto store = [&](int m, const TSummaryArray& acc) {
        if (acc.Empty())
            return;
        const std::vector<int> order = acc.GroupsByKey();
        const int n = int(order.size());
        for (int j = 0; j < facts; ++j) {
            auto t = std::make_unique<TTotals>();
            t->Keys.SetCount(n);
            t->Sums.SetCount(n);
            t->Counts.SetCount(n);
            t->Keys.Sorted = true;
            t->Keys.Duplicates = dupIgnore;
            for (int e = 0; e < n; ++e) {
                const int g = order[size_t(e)];
                t->Keys.items()[e] = acc.KeyOf(g);
                t->Sums.items()[e] = acc.SumsOf(g)[j];
                t->Counts.items()[e] = acc.CountOf(g);
            }
            states_[size_t(j)].LeafTotals[size_t(m)] = std::move(t);
        }
    };
    // 5. The rows in order, each added to the accumulator of its member:
    // every key's sums add its rows in row order. An accumulator is a hash
    // table, so an addition costs about the same however many keys a member
    // has (a search tree would miss the cache once per level).
    // Each row is a safe point of the memory reserve (base/memoryreserve.h).
    std::vector<std::unique_ptr<TSummaryArray>> acc(static_cast<size_t>(slotCount));
    for (int row = 0; row < rows; ++row) {
        base::CheckMemoryReserve();
        if (!filters_.empty() && !passesFilters(row))
            continue;
        auto& a = acc[size_t(k > 0 ? table->DimAt(row, active_[0]) : 0)];
        if (!a)
            a = std::make_unique<TSummaryArray>(width);
        add(*a, row);
    }
    for (int m = 0; m < slotCount; ++m)
        if (acc[size_t(m)]) {
            store(m, *acc[size_t(m)]);
            acc[size_t(m)].reset();
        }
    // The leaf entries numbered across the members (all facts share them).
    leafEntryStart_.assign(size_t(slotCount) + 1, 0);
    for (int m = 0; m < slotCount && facts > 0; ++m) {
        const TTotals* leaf = states_[0].LeafTotals[size_t(m)].get();
        leafEntryStart_[size_t(m) + 1] = leafEntryStart_[size_t(m)] + (leaf ? leaf->Count() : 0);
    }
    for (TSummaryState& st : states_)
        st.TotalsReady = true;
}

void TCubeView::EnsureHierarchyTotals(int fact) {
    refreshIfStale();
    TSummaryState& st = state(fact);
    if (st.HierarchyReady)
        return;
    try {
        computeHierarchyTotals(st);
        st.HierarchyReady = true;
    } catch (...) {
        st.HierarchyReady = false;
        throw;
    }
}

void TCubeView::computeHierarchyTotals(TSummaryState& st) {
    st.HierarchyTotals = std::make_unique<TTotals>();
    // The second pass holds statistics of the hierarchy totals: they must be
    // computed again for the new ones.
    if (st.FactData)
        st.FactData->Dirty = true;
    if (!st.TotalsReady || hier_.empty())
        return;
    TSummaryArray acc;
    const int k = int(active_.size());
    std::vector<int> start(static_cast<size_t>(k)), v(static_cast<size_t>(k));
    for (const auto& leaf : st.LeafTotals) {
        if (!leaf)
            continue;
        for (int e = 0; e < leaf->Count(); ++e) {
            const qint64 key = leaf->KeyAt(e);
            decodeInto(key, start.data());
            if (!IsVectorVisible(start.data()))
                continue;
            const qint32 count = leaf->CountAt(e);
            const double sum = leaf->SumAt(e);
            // Rows attached to a member that has children count at their
            // own vector too.
            if (!IsLeafVector(start.data()))
                acc.Add(count, sum, key);
            v = start;
            while (nextAncestor(v.data(), start.data()))
                acc.Add(count, sum, EncodeKey(v.data()));
        }
    }
    st.HierarchyTotals = acc.ToTotals();
}

int TCubeView::findSourceLine(const TSummaryState& st, quint64 mask) const {
    int best = -1;
    for (int i = 0; i < st.TotalLines.Count(); ++i) {
        const quint64 b = st.TotalLines.MaskAt(i);
        if ((b & mask) != b || b == mask)
            continue;
        // Masks ascend, so on a tie the earlier (smaller) one stays.
        if (best < 0 || st.TotalLines.LineAt(i).Count() < st.TotalLines.LineAt(best).Count())
            best = i;
    }
    return best;
}

int TCubeView::ComputeTotalLine(int fact, quint64 mask) {
    refreshIfStale();
    EnsureHierarchyTotals(fact);
    TSummaryState& st = state(fact);
    const int k = int(active_.size());
    std::vector<int> v(static_cast<size_t>(k));
    // Only roots are summed at the positions being totalled.
    const auto rootsAt = [&](quint64 positions) {
        for (int i = 0; i < k; ++i)
            if ((positions >> i) & 1 && (v[size_t(i)] < 0 || !isRoot(i, v[size_t(i)])))
                return false;
        return true;
    };
    TSummaryArray acc;
    const int source = findSourceLine(st, mask);
    if (source >= 0) {
        const TTotals& src = st.TotalLines.LineAt(source);
        const quint64 extra = mask & ~st.TotalLines.MaskAt(source);
        for (int e = 0; e < src.Count(); ++e) {
            decodeInto(src.KeyAt(e), v.data());
            if (rootsAt(extra))
                acc.Add(src.CountAt(e), src.SumAt(e), MaskedKey(v.data(), mask));
        }
    } else {
        if (st.HierarchyTotals) {
            const TTotals& h = *st.HierarchyTotals;
            for (int e = 0; e < h.Count(); ++e) {
                decodeInto(h.KeyAt(e), v.data());
                if (rootsAt(mask))
                    acc.Add(h.CountAt(e), h.SumAt(e), MaskedKey(v.data(), mask));
            }
        }
        for (const auto& leaf : st.LeafTotals) {
            if (!leaf)
                continue;
            for (int e = 0; e < leaf->Count(); ++e) {
                decodeInto(leaf->KeyAt(e), v.data());
                // Vectors holding a member with children are in the
                // hierarchy totals already.
                if (IsVectorVisible(v.data()) && IsLeafVector(v.data()) && rootsAt(mask))
                    acc.Add(leaf->CountAt(e), leaf->SumAt(e), MaskedKey(v.data(), mask));
            }
        }
    }
    return st.TotalLines.Set(mask, acc.ToTotals());
}

// ---- second pass ------------------------------------------------------------

std::vector<TDoTwoPassHelper> TCubeView::helpersFor(const TTotals& totals) {
    std::vector<TDoTwoPassHelper> helpers;
    helpers.reserve(size_t(totals.Count()));
    for (int e = 0; e < totals.Count(); ++e) {
        const qint32 n = totals.CountAt(e);
        helpers.emplace_back(n, n ? totals.SumAt(e) / n : 0.0);
    }
    return helpers;
}

void TCubeView::finishStatistics(TTotals& totals, const std::vector<TDoTwoPassHelper>& helpers) const {
    auto stats = std::make_unique<std::vector<TStatRecord>>(helpers.size());
    for (size_t e = 0; e < helpers.size(); ++e)
        helpers[e].Finish((*stats)[e]);
    totals.Stats = std::move(stats);
    totals.StatsReady = true;
}

// Flags of TDPFactData::Counted.
constexpr char kPassesFilters = 1;
constexpr char kCounted = 2;

namespace {

// The rows of a fact table ordered by a fact's value, ascending, equal
// values in row order (NaN, which no database sends but a double field can
// hold, after every number), with the values in that order: a stable
// least-significant-digit radix sort over an order-keeping image of each
// value's bits (zero of either sign, and every NaN, one image each).
void SortRowsByValue(const TFactTable& table, int fact, std::vector<int>& rows, std::vector<double>& values) {
    const int n = table.Count();
    auto image = [](double x) {
        if (std::isnan(x))
            return ~quint64(0);
        if (x == 0)
            x = 0.0;
        const quint64 bits = std::bit_cast<quint64>(x);
        return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
    };
    // The images move between two buffers, the second of which is the
    // values' own (they are written last).
    std::vector<quint64> images(static_cast<size_t>(n));
    values.resize(size_t(n));
    rows.resize(size_t(n));
    std::vector<int> otherRows(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row) {
        images[size_t(row)] = image(table.ValueAt(row, fact));
        rows[size_t(row)] = row;
    }
    bool inValues = false;  // where the images are now
    auto imageAt = [&](size_t i) { return inValues ? std::bit_cast<quint64>(values[i]) : images[i]; };
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    std::vector<size_t> start(kBuckets);
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(start.begin(), start.end(), 0);
        for (int i = 0; i < n; ++i)
            ++start[(imageAt(size_t(i)) >> shift) & (kBuckets - 1)];
        // A digit every value shares changes no order.
        if (std::find(start.begin(), start.end(), size_t(n)) != start.end())
            continue;
        size_t at = 0;
        for (size_t& s : start) {
            const size_t c = s;
            s = at;
            at += c;
        }
        for (int i = 0; i < n; ++i) {
            const quint64 k = imageAt(size_t(i));
            const size_t to = start[(k >> shift) & (kBuckets - 1)]++;
            if (inValues)
                images[to] = k;
            else
                values[to] = std::bit_cast<double>(k);
            otherRows[to] = rows[size_t(i)];
        }
        inValues = !inValues;
        rows.swap(otherRows);
    }
    // The values come back from their images, but for zero and NaN, whose
    // images stand for more than one value: those are read again.
    for (int i = 0; i < n; ++i) {
        const quint64 k = imageAt(size_t(i));
        const double x = std::bit_cast<double>(k >> 63 ? k & ~(quint64(1) << 63) : ~k);
        values[size_t(i)] = x == 0 || std::isnan(x) ? table.ValueAt(rows[size_t(i)], fact) : x;
    }
}

// The values of a fact's rows (in ascending order, position by position)
// grouped by the entry entryOf(position) gives them (-1: none), each entry's
// in ascending order: entry e's values are values[start[e] .. start[e + 1]
// - 1]. How many rows an entry has is known (countOf(e)), so one pass places
// them; a row more or less than its entry's count is an internal error
// ("Внутренняя ошибка вычислений", as the accumulators' own check). Both arrays
// keep their memory from one use to the next.
template <class EntryOf, class CountOf>
void GroupByEntry(const std::vector<double>& ascending, int entries, const EntryOf& entryOf, const CountOf& countOf,
                  std::vector<int>& start, std::vector<double>& values) {
    start.resize(size_t(entries) + 1);
    start[0] = 0;
    for (int e = 0; e < entries; ++e)
        start[size_t(e) + 1] = start[size_t(e)] + countOf(e);
    values.resize(size_t(start.back()));
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int pos = 0; pos < int(ascending.size()); ++pos) {
        const int e = entryOf(pos);
        if (e < 0)
            continue;
        if (next[size_t(e)] == start[size_t(e) + 1])
            throw Exception(InternalComputationError());
        values[size_t(next[size_t(e)]++)] = ascending[size_t(pos)];
    }
    // Fewer rows than an entry's count is the same error.
    for (int e = 0; e < entries; ++e)
        if (next[size_t(e)] != start[size_t(e) + 1])
            throw Exception(InternalComputationError());
}

}  // namespace

TDPFactData& TCubeView::prepareFactData(int fact) {
    TSummaryState& st = state(fact);
    const TFactTable& table = *cube_->FactTable();
    if (!st.FactData) {
        st.FactData = std::make_unique<TDPFactData>();
        SortRowsByValue(table, fact, st.FactData->Rows, st.FactData->Values);
    }
    TDPFactData& fd = *st.FactData;
    if (!fd.Dirty)
        return fd;
    EnsureHierarchyTotals(fact);
    const int k = int(active_.size());
    const int n = int(fd.Rows.size());
    // Per row: whether it passes the filters and counts (its own vector is
    // visible), and its leaf entry; read in row order, given to the rows'
    // positions after. Alternative keys exist only with hierarchies, kept
    // by position.
    fd.AltStart.assign(hier_.empty() ? 0 : size_t(n) + 1, 0);
    fd.AltKeys.clear();
    std::vector<char> countedOfRow(static_cast<size_t>(n), 0);
    std::vector<int> leafOfRow(static_cast<size_t>(n), -1);
    std::vector<int> start(static_cast<size_t>(k)), v(static_cast<size_t>(k));
    for (int row = 0; row < n; ++row) {
        if (!passesFilters(row))
            continue;
        countedOfRow[size_t(row)] = kPassesFilters;
        rowVector(row, start.data());
        const int m = k > 0 ? start[0] : 0;
        const TTotals* leaf = size_t(m) < st.LeafTotals.size() ? st.LeafTotals[size_t(m)].get() : nullptr;
        const int e = leaf ? leaf->Find(EncodeKey(start.data())) : -1;
        if (e >= 0)
            leafOfRow[size_t(row)] = leafEntryStart_[size_t(m)] + e;
        if (IsVectorVisible(start.data()))
            countedOfRow[size_t(row)] |= kCounted;
    }
    fd.Counted.resize(size_t(n));
    fd.LeafEntry.resize(size_t(n));
    for (int pos = 0; pos < n; ++pos) {
        const int row = fd.Rows[size_t(pos)];
        fd.Counted[size_t(pos)] = countedOfRow[size_t(row)];
        fd.LeafEntry[size_t(pos)] = leafOfRow[size_t(row)];
        if (hier_.empty())
            continue;
        if (fd.Counted[size_t(pos)] & kCounted) {
            rowVector(row, start.data());
            v = start;
            while (nextAncestor(v.data(), start.data()))
                fd.AltKeys.push_back(EncodeKey(v.data()));
        }
        fd.AltStart[size_t(pos) + 1] = int(fd.AltKeys.size());
    }
    // Statistics of the hierarchy totals: each counted row adds to its own
    // vector (present when it holds a member with children) and to each of
    // its ancestor vectors.
    if (st.HierarchyTotals && st.HierarchyTotals->Count() > 0) {
        TTotals& h = *st.HierarchyTotals;
        std::vector<TDoTwoPassHelper> helpers = helpersFor(h);
        for (int pos = 0; pos < n; ++pos) {
            if (!(fd.Counted[size_t(pos)] & kCounted))
                continue;
            const int row = fd.Rows[size_t(pos)];
            const double x = fd.Values[size_t(pos)];
            rowVector(row, start.data());
            const int own = h.Find(EncodeKey(start.data()));
            if (own >= 0)
                helpers[size_t(own)].Add(-1, x);
            for (int a = 0; a < fd.AltCount(pos); ++a) {
                const int e = h.Find(fd.Alt(pos)[a]);
                if (e >= 0)
                    helpers[size_t(e)].Add(-1, x);
            }
        }
        finishStatistics(h, helpers);
    }
    fd.Dirty = false;
    return fd;
}

// The statistics of one totals store: walks the fact's rows in ascending
// order of value; keysOf(pos, row, v, add) calls add(key) for every key the
// row counts in (v is scratch space of the active count). A row adds to an
// entry at most once.
template <class Keys>
void TCubeView::accumulateStatistics(int fact, TTotals& totals, Keys keysOf) {
    TDPFactData& fd = prepareFactData(fact);
    std::vector<int> v(active_.size());
    std::vector<TDoTwoPassHelper> helpers = helpersFor(totals);
    for (int pos = 0; pos < int(fd.Rows.size()); ++pos) {
        const int row = fd.Rows[size_t(pos)];
        keysOf(fd, pos, row, v.data(), [&](qint64 key) {
            const int e = totals.Find(key);
            if (e >= 0)
                helpers[size_t(e)].Add(pos, fd.Values[size_t(pos)]);
        });
    }
    finishStatistics(totals, helpers);
}

// The statistics of entries whose rows were grouped by entry (their values
// ascending within each entry): each entry's values go through one
// accumulator after the other. totalsOf(e) gives the store and index of
// entry e.
template <class Store>
void TCubeView::groupedStatistics(int entries, const std::vector<int>& start, const std::vector<double>& values,
                                  const Store& totalsOf) {
    for (int e = 0; e < entries; ++e) {
        const auto [totals, index] = totalsOf(e);
        if (!totals)
            continue;
        const qint32 n = totals->CountAt(index);
        TDoTwoPassHelper helper(n, n ? totals->SumAt(index) / n : 0.0);
        for (int i = start[size_t(e)]; i < start[size_t(e) + 1]; ++i)
            helper.Add(-1, values[size_t(i)]);
        if (!totals->Stats)
            totals->Stats = std::make_unique<std::vector<TStatRecord>>(size_t(totals->Count()));
        helper.Finish((*totals->Stats)[size_t(index)]);
    }
}

void TCubeView::ComputeLineStatistics(int fact, TTotals& line, quint64 mask) {
    if (line.StatsReady)
        return;
    if (!hier_.empty()) {
        // A counted row adds to the line's entries of its own vector and of
        // each of its ancestor vectors.
        accumulateStatistics(fact, line, [&](const TDPFactData& fd, int pos, int row, int* v, const auto& add) {
            if (!(fd.Counted[size_t(pos)] & kCounted))
                return;
            rowVector(row, v);
            add(MaskedKey(v, mask));
            for (int a = 0; a < fd.AltCount(pos); ++a) {
                decodeInto(fd.Alt(pos)[a], v);
                add(MaskedKey(v, mask));
            }
        });
        return;
    }
    // Without hierarchies a counted row counts in one entry of the line:
    // the one of its leaf entry, found once per leaf entry.
    TDPFactData& fd = prepareFactData(fact);
    const TSummaryState& st = state(fact);
    std::vector<int> lineEntryOfLeaf(static_cast<size_t>(leafEntryStart_.back()), -1);
    std::vector<int> v(active_.size());
    for (size_t m = 0; m < st.LeafTotals.size(); ++m) {
        const TTotals* leaf = st.LeafTotals[m].get();
        for (int i = 0; leaf && i < leaf->Count(); ++i) {
            decodeInto(leaf->KeyAt(i), v.data());
            lineEntryOfLeaf[size_t(leafEntryStart_[m] + i)] = line.Find(MaskedKey(v.data(), mask));
        }
    }
    GroupByEntry(
        fd.Values, line.Count(),
        [&](int pos) {
            if (!(fd.Counted[size_t(pos)] & kCounted))
                return -1;
            const int leaf = fd.LeafEntry[size_t(pos)];
            return leaf < 0 ? -1 : lineEntryOfLeaf[size_t(leaf)];
        },
        [&](int e) { return line.CountAt(e); }, groupStart_, groupValues_);
    groupedStatistics(line.Count(), groupStart_, groupValues_, [&](int e) { return std::pair{&line, e}; });
    line.StatsReady = true;
}

void TCubeView::computeLeafStatistics(int fact) {
    TSummaryState& st = state(fact);
    if (st.LeafStatsReady)
        return;
    // The leaf totals hold every row that passes the filter dimensions,
    // hidden members of active dimensions included, so their statistics do
    // as well. All members at once: the rows are grouped by leaf entry.
    TDPFactData& fd = prepareFactData(fact);
    const int entries = leafEntryStart_.back();
    // Leaf entry e of member m is entry e - leafEntryStart_[m] of its store.
    std::vector<TTotals*> storeOf(static_cast<size_t>(entries));
    std::vector<int> indexOf(static_cast<size_t>(entries));
    for (size_t m = 0; m < st.LeafTotals.size(); ++m)
        for (int e = leafEntryStart_[m]; e < leafEntryStart_[m + 1]; ++e) {
            storeOf[size_t(e)] = st.LeafTotals[m].get();
            indexOf[size_t(e)] = e - leafEntryStart_[m];
        }
    GroupByEntry(
        fd.Values, entries,
        [&](int pos) { return (fd.Counted[size_t(pos)] & kPassesFilters) ? fd.LeafEntry[size_t(pos)] : -1; },
        [&](int e) { return storeOf[size_t(e)]->CountAt(indexOf[size_t(e)]); }, groupStart_, groupValues_);
    groupedStatistics(entries, groupStart_, groupValues_, [&](int e) {
        return std::pair{storeOf[size_t(e)], indexOf[size_t(e)]};
    });
    for (const auto& leaf : st.LeafTotals)
        if (leaf)
            leaf->StatsReady = true;
    st.LeafStatsReady = true;
}

bool TCubeView::GetAggregateValue(int fact, const std::vector<int>& vector, double& value, int function) {
    refreshIfStale();
    if (fact < 0 || fact >= FactCount() || function < 0 || function >= kFunctionCount)
        return false;
    if (vector.size() != active_.size())
        return false;
    TSummaryState& st = states_[size_t(fact)];
    if (!st.TotalsReady)
        return false;
    const int* v = vector.data();
    for (size_t i = 0; i < active_.size(); ++i)
        if (v[i] < -1 || v[i] >= counts_[i])
            return false;
    EnsureHierarchyTotals(fact);
    const bool statistical = function >= FunctionMin;
    if (statistical)
        prepareFactData(fact);
    if (!IsVectorVisible(v))
        return false;
    const qint64 key = EncodeKey(v);
    const quint64 mask = TotalMask(v);
    TTotals* totals = nullptr;
    int entry = -1;
    if (mask == 0) {
        if (st.HierarchyTotals) {
            entry = st.HierarchyTotals->Find(key);
            if (entry >= 0)
                totals = st.HierarchyTotals.get();
        }
        if (entry < 0) {
            const int m = active_.empty() ? 0 : v[0];
            if (size_t(m) < st.LeafTotals.size() && st.LeafTotals[size_t(m)]) {
                entry = st.LeafTotals[size_t(m)]->Find(key);
                if (entry >= 0) {
                    totals = st.LeafTotals[size_t(m)].get();
                    if (statistical)
                        computeLeafStatistics(fact);
                }
            }
        }
    } else {
        int line = st.TotalLines.IndexOf(mask);
        if (line < 0)
            line = ComputeTotalLine(fact, mask);
        totals = &st.TotalLines.LineAt(line);
        if (statistical)
            ComputeLineStatistics(fact, *totals, mask);
        entry = totals->Find(key);
    }
    if (entry < 0)
        return false;
    const double sum = totals->SumAt(entry);
    const qint32 count = totals->CountAt(entry);
    switch (function) {
    case FunctionSum: value = sum; return true;
    case FunctionCount: value = count; return true;
    case FunctionAverage: value = sum / count; return true;
    default: break;
    }
    // A statistics record that was never computed is an empty cell, not 0.
    if (!totals->Stats || size_t(entry) >= totals->Stats->size())
        return false;
    const TStatRecord& r = (*totals->Stats)[size_t(entry)];
    switch (function) {
    case FunctionMin: value = r.Min; break;
    case FunctionMax: value = r.Max; break;
    case FunctionVariance: value = r.Variance; break;
    case FunctionStdDev: value = std::sqrt(r.Variance); break;
    case FunctionMeanAbsDev: value = r.MeanAbsDev; break;
    case FunctionSkewness: value = r.Skewness; break;
    case FunctionKurtosis: value = r.Kurtosis; break;
    case FunctionMedian: value = r.Median; break;
    default: return false;
    }
    return true;
}

}  // namespace tamsel::olap
