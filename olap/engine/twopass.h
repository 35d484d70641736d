// The second pass of the statistical functions (Min .. Median).
//
// The values of a fact are walked in ascending order; every key they
// contribute to has an accumulator that knows its count N and mean from the
// first pass and collects deviations, the first and last value and the
// median position. Finish turns it into a statistics record:
//   Variance   = (SumD2 - SumD * SumD / N) / (N - 1)
//   MeanAbsDev = SumAbs / N
//   Skewness   = SumD3 / (sqrt(Variance) * (N * Variance))
//   Kurtosis   = SumD4 / (N * Variance * Variance) - 3
// (0 for N < 2; Skewness and Kurtosis 0 when Variance is 0).
#pragma once

#include "olap/engine/totals.h"

#include <QtGlobal>
#include <vector>

namespace tamsel::olap {

class TDoTwoPassHelper {
public:
    TDoTwoPassHelper() = default;
    TDoTwoPassHelper(qint32 n, double mean);

    // Adds the next value (ascending order). A row index >= 0 equal to the
    // last one is ignored, so a row adds at most once; -1 always adds.
    void Add(qint32 index, double x);
    // Raises Exception "Внутренняя ошибка вычислений" when the number of
    // values added differs from N.
    void Finish(TStatRecord& record) const;

private:
    qint32 lastIndex_ = -1;
    double first_ = 0;
    double last_ = 0;
    double sumAbs_ = 0;
    double sumD_ = 0;
    double sumD2_ = 0;
    double sumD3_ = 0;
    double sumD4_ = 0;
    qint32 count_ = 0;
    qint32 n_ = 0;
    double mean_ = 0;
    qint32 medianPos_ = 0;
    double median_ = 0;
};

// A fact's second-pass data: its fact table rows in ascending order of the
// fact's value, and per row the keys of its ancestor vectors (the vectors
// that replace members of hierarchical dimensions by their ancestors).
struct TDPFactData {
    std::vector<int> Rows;            // row indices, ascending by value
    std::vector<double> Values;       // the values of Rows, in that order
    std::vector<int> AltStart;        // per position in Rows: first alt key (none without hierarchies)
    std::vector<qint64> AltKeys;      // all rows' alt keys, back to back
    std::vector<char> Counted;        // per position in Rows: the row counts
    std::vector<int> LeafEntry;       // per position in Rows: its leaf entry, -1 when none
    bool Dirty = true;

    int AltCount(int pos) const {
        return AltStart.empty() ? 0 : AltStart[size_t(pos) + 1] - AltStart[size_t(pos)];
    }
    const qint64* Alt(int pos) const { return AltKeys.data() + AltStart[size_t(pos)]; }
};

}  // namespace tamsel::olap
