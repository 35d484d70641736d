// The facts of a pivot view and its computed cells: keeping the fact
// settings in line with the cube, linking them with the view totals, and
// computing every cell of every shown fact, function and sub-function.
//
// Sub-functions compare a cell with its siblings along its row (odd
// indices: across the column labels) or its column (even indices from 2:
// across the row labels). A label's representative is the label itself, or
// its parent for a total node (none for the grand total); two labels are
// siblings when both have representatives with the same parent. So the
// total that closes an expanded node's children competes among the
// expanded node's siblings, and the children only among themselves.
#include "olap/engine/gridinfo.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tamsel::olap {

// ---- fact settings and states --------------------------------------------------

void TGridInfo::SyncFactsWithDimensionMap() {
    if (!Cube())
        return;
    const TDimSums& map = Cube()->DimensionMap;
    unlinkSettings();
    for (int i = 0; i < map.Count(); ++i) {
        const TDimSum* e = map.Items(i);
        if (e->DimSumType != dsSummary)
            continue;
        TSummaryInfo* s = settings_.FindByFieldName(e->BaseFieldName);
        if (!s) {
            s = settings_.Add();
            s->FieldName = e->BaseFieldName;
            s->SetDisplayName(e->DisplayName);
            s->SetDefaultSwitches();
        }
        s->DimensionMapIndex = i;
    }
    for (int i = settings_.Count() - 1; i >= 0; --i) {
        const TSummaryInfo* s = settings_.GetItem(i);
        if (s->IsUserFact())
            continue;
        bool used = false;
        for (int j = 0; j < map.Count() && !used; ++j)
            used = map.Items(j)->DimSumType == dsSummary &&
                   map.Items(j)->BaseFieldName.compare(s->FieldName, Qt::CaseInsensitive) == 0;
        if (!used)
            settings_.Delete(i);
    }
    settings_.Renumber();
    for (int i = 0; i < settings_.Count(); ++i)
        settings_.GetItem(i)->ViewModel = this;
}

void TGridInfo::LoadFactsFromCube() {
    if (!Cube())
        return;
    unlinkSettings();
    settings_.Clear();
    const TCubeCache& cache = Cube()->Cache;
    for (int j = 0; j < cache.SummaryCount(); ++j) {
        const TSummary& fact = *(*cache.Summaries)[size_t(j)];
        TSummaryInfo* s = settings_.Add();
        s->FieldName = fact.FieldName;
        s->SetDisplayName(fact.DisplayName);
        s->SetDefaultSwitches();
        s->DimensionMapIndex = fact.DimSumIndex;
        s->Id = j;
    }
}

void TGridInfo::SummariesChanged(bool reload) {
    if (reload) {
        RebuildSummaryStates();
        return;
    }
    BeginUpdate();
    EndUpdate(kUpdateLayout);
}

void TGridInfo::RebuildSummaryStates() {
    inUpdate(kUpdateReset, [this] {
        const TCubeCache* cache = Cache();
        unlinkSettings();
        if (!IsActive() || !states_ || cache->DimensionCount() == 0 || cache->SummaryCount() == 0)
            return;
        stateSettings_.assign(size_t(cache->SummaryCount()), nullptr);
        for (int j = 0; j < cache->SummaryCount(); ++j) {
            const TSummary& fact = *(*cache->Summaries)[size_t(j)];
            if (TSummaryInfo* s = settings_.FindByFieldName(fact.FieldName)) {
                s->State = j;
                s->DimensionMapIndex = fact.DimSumIndex;
                stateSettings_[size_t(j)] = s;
            }
        }
        activeStale_ = true;
    });
}

// ---- cells ----------------------------------------------------------------------

void TGridInfo::calculateCells() {
    cells_.Clear();
    columnsPerLabel_ = 0;
    // Formulas are parsed again for every layout: facts may have been
    // renamed, added or removed since.
    settings_.DropParsers();
    if (!IsActive())
        return;
    const int rows = std::max<int>(1, int(rowNodes_.size()));
    const int cols = std::max<int>(1, int(columnNodes_.size()));
    // The member vector of every cell, once for all facts and functions.
    const size_t k = ActiveDimensions().size();
    std::vector<int> vectors(size_t(rows) * size_t(cols) * k);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::vector<int>& m = GetNodeMembers(rowNodes_.empty() ? nullptr : rowNodes_[size_t(r)],
                                                       columnNodes_.empty() ? nullptr : columnNodes_[size_t(c)]);
            std::copy(m.begin(), m.end(), vectors.begin() + std::ptrdiff_t((size_t(r) * size_t(cols) + size_t(c)) * k));
        }
    std::vector<int> members(k);
    int counter = 0;
    for (int i = 0; i < settings_.Count(); ++i) {
        TSummaryInfo* s = settings_.GetItem(i);
        if (!s->Visible())
            continue;
        auto functions = std::make_unique<TGridFunctionArray>();
        // A user fact has one value: its formula's.
        const int lastFunction = s->IsUserFact() ? FunctionSum : FunctionMedian;
        for (int fn = 0; fn <= lastFunction; ++fn) {
            const TFunctionInfo& info = s->Function(fn);
            if (!info.Visible())
                continue;
            auto data = std::make_unique<TFuncData>(cols, rows);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    const auto first = vectors.begin() + std::ptrdiff_t((size_t(r) * size_t(cols) + size_t(c)) * k);
                    std::copy(first, first + std::ptrdiff_t(k), members.begin());
                    double value = 0;
                    const bool has = s->CalcValue(members, fn, value);
                    data->Set(c, r, has ? value : 0.0, has);
                }
            }
            auto subs = std::make_unique<TGridSubFunctionArray>();
            for (int sub = 0; sub < kSubFunctionCount; ++sub) {
                if (!info.SubFunction(sub).Visible)
                    continue;
                std::unique_ptr<TFuncData> derived;
                if (sub != SubFunctionValue) {
                    derived = std::make_unique<TFuncData>(cols, rows);
                    computeSubFunction(sub, *data, *derived);
                }
                subs->SubFunctions.push_back(sub);
                subs->Data.push_back(std::move(derived));
                ++counter;
            }
            functions->Functions.push_back(fn);
            functions->Data.push_back(std::move(data));
            functions->SubFunctions.push_back(std::move(subs));
        }
        cells_.Facts.push_back(i);
        cells_.Functions.push_back(std::move(functions));
    }
    columnsPerLabel_ = counter;
}

void TGridInfo::computeSubFunction(int sub, const TFuncData& f, TFuncData& g) const {
    // Row-wise sub-functions compare across the column labels.
    const bool byRow = sub % 2 == 1;
    const std::vector<TLabelNode*>& list = byRow ? columnNodes_ : rowNodes_;
    const int n = byRow ? f.Cols() : f.Rows();
    const int lines = byRow ? f.Rows() : f.Cols();
    const auto col = [byRow](int line, int pos) { return byRow ? pos : line; };
    const auto row = [byRow](int line, int pos) { return byRow ? line : pos; };

    // Sibling groups of the compared labels: group[pos] is -1 for a label
    // without representative; members[g] lists a group's positions in order.
    std::vector<int> group(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> members;
    if (!list.empty()) {
        std::unordered_map<const TLabelNode*, int> ids;
        for (int pos = 0; pos < n; ++pos) {
            const TLabelNode* node = list[size_t(pos)];
            const TLabelNode* rep = node->IsTotal() ? node->Parent : node;
            if (!rep)
                continue;
            const auto [it, added] = ids.emplace(rep->Parent, int(members.size()));
            if (added)
                members.emplace_back();
            group[size_t(pos)] = it->second;
            members[size_t(it->second)].push_back(pos);
        }
    }
    const bool noLabels = list.empty();

    for (int line = 0; line < lines; ++line) {
        switch (sub) {
        case SubFunctionRankByRow:
        case SubFunctionRankByCol: {
            // Per group, its values ascending: a place is 1 + the number of
            // sibling values greater than the cell's.
            std::vector<std::vector<double>> sorted(members.size());
            for (size_t gi = 0; gi < members.size(); ++gi) {
                for (int pos : members[gi])
                    if (f.HasValue(col(line, pos), row(line, pos)) && !std::isnan(f.Value(col(line, pos), row(line, pos))))
                        sorted[gi].push_back(f.Value(col(line, pos), row(line, pos)));
                std::sort(sorted[gi].begin(), sorted[gi].end());
            }
            for (int pos = 0; pos < n; ++pos) {
                const int c = col(line, pos), r = row(line, pos);
                if (!f.HasValue(c, r)) {
                    g.Set(c, r, 0, false);
                } else if (noLabels) {
                    g.Set(c, r, 1, true);
                } else if (group[size_t(pos)] < 0) {
                    g.Set(c, r, 0, false);
                } else {
                    const std::vector<double>& v = sorted[size_t(group[size_t(pos)])];
                    const auto greater = v.end() - std::upper_bound(v.begin(), v.end(), f.Value(c, r));
                    g.Set(c, r, double(1 + greater), true);
                }
            }
            break;
        }
        case SubFunctionPercentByRow:
        case SubFunctionPercentByCol:
            for (int pos = 0; pos < n; ++pos) {
                const int c = col(line, pos), r = row(line, pos);
                if (!f.HasValue(c, r)) {
                    g.Set(c, r, 0, false);
                    continue;
                }
                // The last label of the line: the total while totals are shown.
                const double d = f.Value(col(line, n - 1), row(line, n - 1));
                g.Set(c, r, d == 0 ? 0.0 : f.Value(c, r) * 100 / d, true);
            }
            break;
        case SubFunctionCompareWithPrevByRow:
        case SubFunctionCompareWithPrevByCol:
            for (int pos = 0; pos < n; ++pos)
                g.Set(col(line, pos), row(line, pos), 0, false);
            for (const std::vector<int>& siblings : members)
                for (size_t k = 1; k < siblings.size(); ++k) {
                    const int pos = siblings[k], prev = siblings[k - 1];
                    const int c = col(line, pos), r = row(line, pos);
                    const int pc = col(line, prev), pr = row(line, prev);
                    if (f.HasValue(c, r) && f.HasValue(pc, pr))
                        g.Set(c, r, f.Value(c, r) - f.Value(pc, pr), true);
                }
            break;
        case SubFunctionCumulativeSumByRow:
        case SubFunctionCumulativeSumByCol:
            if (noLabels) {
                for (int pos = 0; pos < n; ++pos) {
                    const int c = col(line, pos), r = row(line, pos);
                    g.Set(c, r, f.Value(c, r), f.HasValue(c, r));
                }
                break;
            }
            for (int pos = 0; pos < n; ++pos)
                g.Set(col(line, pos), row(line, pos), 0, false);
            for (const std::vector<int>& siblings : members) {
                double sum = 0;
                bool any = false;
                for (int pos : siblings) {
                    const int c = col(line, pos), r = row(line, pos);
                    if (f.HasValue(c, r)) {
                        sum += f.Value(c, r);
                        any = true;
                    }
                    if (any)
                        g.Set(c, r, sum, true);
                }
            }
            break;
        default: break;
        }
    }
}

}  // namespace tamsel::olap
