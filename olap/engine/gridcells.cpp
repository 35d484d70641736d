/*
 * Finds the grid of a fact, function and sub-function combination by a linear search through the
 * parallel arrays of TGridSummaryArray, then reads one cell of it; a missing combination, a cell
 * out of range or a cell without value all answer false.
 */
#include "olap/engine/gridcells.h"

namespace tamsel::olap {

// Both flat arrays hold cols*rows entries, with the product taken in size_t, and every cell starts
// at 0 with no value.
TFuncData::TFuncData(int cols, int rows)
    : cols_(cols), rows_(rows), values_(size_t(cols) * size_t(rows), 0.0), has_(size_t(cols) * size_t(rows), 0) {}

const TFuncData* TGridSummaryArray::FindData(int fact, int function, int subFunction) const {
    for (size_t i = 0; i < Facts.size(); ++i) {
        if (Facts[i] != fact)
            continue;
        const TGridFunctionArray& functions = *Functions[i];
        for (size_t j = 0; j < functions.Functions.size(); ++j) {
            if (functions.Functions[j] != function)
                continue;
            // Sub-function 0 reads the function's own grid instead of searching the sub-function
            // list.
            if (subFunction == 0)
                return functions.Data[j].get();
            const TGridSubFunctionArray& subs = *functions.SubFunctions[j];
            for (size_t k = 0; k < subs.SubFunctions.size(); ++k)
                if (subs.SubFunctions[k] == subFunction)
                    return subs.Data[k].get();
            // Only the first entry with a matching fact, and in it the first with a matching
            // function, is searched; a later duplicate is never reached.
            return nullptr;
        }
        return nullptr;
    }
    return nullptr;
}

bool TGridSummaryArray::GetValue(int row, int columnLabel, int fact, int function, int subFunction,
                                 double& value) const {
    const TFuncData* data = FindData(fact, function, subFunction);
    // The range check comes before HasValue because the grid's arrays are indexed without bounds
    // checks.
    if (!data || !data->InRange(columnLabel, row) || !data->HasValue(columnLabel, row))
        return false;
    value = data->Value(columnLabel, row);
    return true;
}

}  // namespace tamsel::olap
