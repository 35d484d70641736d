// Captions of the aggregate functions, sub-functions and member sort modes,
// looked up by index, and the numbers of the aggregate functions.
#pragma once

#include <QString>

namespace tamsel::olap {

enum TAggregateFunction : int {
    FunctionSum = 0,
    FunctionCount,
    FunctionAverage,
    FunctionMin,
    FunctionMax,
    FunctionVariance,
    FunctionStdDev,
    FunctionMeanAbsDev,
    FunctionSkewness,
    FunctionKurtosis,
    FunctionMedian,
};
constexpr int kFunctionCount = 11;

enum TSubFunction : int {
    SubFunctionValue = 0,
    SubFunctionRankByRow,
    SubFunctionRankByCol,
    SubFunctionPercentByRow,
    SubFunctionPercentByCol,
    SubFunctionCompareWithPrevByRow,
    SubFunctionCompareWithPrevByCol,
    SubFunctionCumulativeSumByRow,
    SubFunctionCumulativeSumByCol,
};
constexpr int kSubFunctionCount = 9;

// Empty for an index out of range.
QString GetFunctionCaption(int index);
QString GetSubFunctionCaption(int index);
QString GetDimSortCaption(int index);

}  // namespace tamsel::olap
