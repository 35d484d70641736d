/*
 * Computes one key's second-pass statistics from the count and mean of a first pass. Add
 * accumulates deviations from that mean, and Finish turns the sums into a TStatRecord. Min, Max
 * and Median are taken by position, so they need the values in ascending order.
 */
#include "olap/engine/twopass.h"

#include "olap/engine/cubeerrors.h"

#include <cmath>

namespace tamsel::olap {

TDoTwoPassHelper::TDoTwoPassHelper(qint32 n, double mean)
    : n_(n), mean_(mean), medianPos_(n % 2 == 1 ? (n + 1) / 2 : n / 2) {}

void TDoTwoPassHelper::Add(qint32 index, double x) {
    // A repeated non-negative index is counted once.
    if (index >= 0 && index == lastIndex_)
        return;
    lastIndex_ = index;
    ++count_;
    if (count_ == 1)
        first_ = x;
    if (count_ == medianPos_)
        median_ = x;
    if (count_ == medianPos_ + 1 && n_ % 2 == 0)
        median_ = (median_ + x) / 2;
    last_ = x;
    const double d = x - mean_;
    const double d2 = d * d;
    const double d3 = d2 * d;
    sumAbs_ += std::fabs(d);
    sumD_ += d;
    sumD2_ += d2;
    sumD3_ += d3;
    sumD4_ += d3 * d;
}

void TDoTwoPassHelper::Finish(TStatRecord& record) const {
    // All n values must have come.
    if (count_ != n_)
        throw Exception(InternalComputationError());
    record = TStatRecord();
    if (count_ == 0)
        return;
    record.Min = first_;
    record.Max = last_;
    record.Median = median_;
    if (n_ < 2)
        return;
    const double n = n_;
    // The sumD_ term corrects for a mean that differs from the values' own mean; values 1, 2, 3
    // with mean 2 give 2 / 2 = 1.
    record.Variance = (sumD2_ - sumD_ * sumD_ / n) / (n - 1);
    record.MeanAbsDev = sumAbs_ / n;
    if (record.Variance != 0) {
        record.Skewness = sumD3_ / (std::sqrt(record.Variance) * (n * record.Variance));
        record.Kurtosis = sumD4_ / (n * record.Variance * record.Variance) - 3;
    }
}

}  // namespace tamsel::olap
