#include "olap/engine/cubeview.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubenames.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tamsel::olap {

namespace {

[[noreturn]] void capacityError() { throw ECubeError(CubeMessage(24)); }

// Ascending by value; NaN (which no database sends, but a double field can
// hold) after every number, so the order stays a strict weak ordering.
bool valueLess(double a, double b) {
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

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

    // 2-4. One accumulator per member of the first active dimension, with a
    // sum per fact.
    const int facts = cube_->Cache.SummaryCount();
    const int slotCount = k > 0 ? counts_[0] : 1;
    states_.resize(size_t(facts));
    std::vector<std::unique_ptr<TSummaryArray>> acc(static_cast<size_t>(slotCount));
    std::vector<double> values(static_cast<size_t>(facts));
    std::vector<int> v(static_cast<size_t>(k));
    const int rows = table->Count();
    // 5. Every counted row, by the key of its exact vector.
    for (int row = 0; row < rows; ++row) {
        if (!filters_.empty() && !passesFilters(row))
            continue;
        qint64 key = 0;
        for (int i = 0; i < k; ++i)
            key += qint64(table->DimAt(row, active_[size_t(i)])) * mult_[size_t(i)];
        const int m = k > 0 ? table->DimAt(row, active_[0]) : 0;
        for (int j = 0; j < facts; ++j)
            values[size_t(j)] = table->ValueAt(row, j);
        auto& a = acc[size_t(m)];
        if (!a)
            a = std::make_unique<TSummaryArray>(std::max(facts, 1));
        a->Add(1, values.data(), key);
    }
    // 6. Leaf totals per fact.
    for (int j = 0; j < facts; ++j) {
        TSummaryState& st = states_[size_t(j)];
        st.LeafTotals.resize(size_t(slotCount));
        for (int m = 0; m < slotCount; ++m)
            if (acc[size_t(m)])
                st.LeafTotals[size_t(m)] = acc[size_t(m)]->ToTotals(j);
        st.TotalsReady = true;
    }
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

TDPFactData& TCubeView::prepareFactData(int fact) {
    TSummaryState& st = state(fact);
    const TFactTable& table = *cube_->FactTable();
    if (!st.FactData) {
        st.FactData = std::make_unique<TDPFactData>();
        std::vector<int>& rows = st.FactData->Rows;
        rows.resize(size_t(table.Count()));
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return valueLess(table.ValueAt(a, fact), table.ValueAt(b, fact)); });
    }
    TDPFactData& fd = *st.FactData;
    if (!fd.Dirty)
        return fd;
    EnsureHierarchyTotals(fact);
    const int k = int(active_.size());
    const int n = int(fd.Rows.size());
    fd.AltStart.assign(size_t(n) + 1, 0);
    fd.AltKeys.clear();
    fd.Counted.assign(size_t(n), 0);
    std::vector<int> start(static_cast<size_t>(k)), v(static_cast<size_t>(k));
    for (int pos = 0; pos < n; ++pos) {
        const int row = fd.Rows[size_t(pos)];
        if (passesFilters(row)) {
            fd.Counted[size_t(pos)] = kPassesFilters;
            rowVector(row, start.data());
            if (IsVectorVisible(start.data())) {
                fd.Counted[size_t(pos)] |= kCounted;
                v = start;
                while (nextAncestor(v.data(), start.data()))
                    fd.AltKeys.push_back(EncodeKey(v.data()));
            }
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
            const double x = table.ValueAt(row, fact);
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
    const TFactTable& table = *cube_->FactTable();
    std::vector<int> v(active_.size());
    std::vector<TDoTwoPassHelper> helpers = helpersFor(totals);
    for (int pos = 0; pos < int(fd.Rows.size()); ++pos) {
        const int row = fd.Rows[size_t(pos)];
        keysOf(fd, pos, row, v.data(), [&](qint64 key) {
            const int e = totals.Find(key);
            if (e >= 0)
                helpers[size_t(e)].Add(pos, table.ValueAt(row, fact));
        });
    }
    finishStatistics(totals, helpers);
}

void TCubeView::ComputeLineStatistics(int fact, TTotals& line, quint64 mask) {
    if (line.StatsReady)
        return;
    // A counted row adds to the line's entries of its own vector and of each
    // of its ancestor vectors.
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
}

void TCubeView::computeLeafStatistics(int fact, int member) {
    TTotals& leaf = *state(fact).LeafTotals[size_t(member)];
    if (leaf.StatsReady)
        return;
    // The leaf totals hold every row that passes the filter dimensions,
    // hidden members of active dimensions included, so their statistics do
    // as well.
    const bool split = !active_.empty();
    accumulateStatistics(fact, leaf, [&](const TDPFactData& fd, int pos, int row, int* v, const auto& add) {
        if (!(fd.Counted[size_t(pos)] & kPassesFilters))
            return;
        rowVector(row, v);
        if (!split || v[0] == member)
            add(EncodeKey(v));
    });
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
                        computeLeafStatistics(fact, m);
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
