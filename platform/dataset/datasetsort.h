// Stable sorting of a dataset's rows by index keys.
#pragma once

#include <QtGlobal>
#include <vector>

namespace tamsel::dataset {

class TRowStore;

struct TSortKey {
    int field;              // column of the row store
    bool descending;
    bool caseInsensitive;
};

// Sorts row ids stably by the keys' cells (Null first, or last when
// descending).
void SortRowsByKeys(std::vector<qint32>& rows, const std::vector<TSortKey>& keys, const TRowStore& store);

}  // namespace tamsel::dataset
