// Stable sorting of a dataset's rows by index keys.
#pragma once

#include <QVariant>
#include <functional>
#include <vector>

namespace tamsel::dataset {

struct TSortKey {
    int field;              // cell index
    bool descending;
    bool caseInsensitive;
};

// Sorts row ids stably by the keys' cells (Null first, or last when
// descending); cellsOf gives a row's cells and must stay valid meanwhile.
void SortRowsByKeys(std::vector<qint64>& rows, const std::vector<TSortKey>& keys,
                    const std::function<const QVariant*(qint64)>& cellsOf);

}  // namespace tamsel::dataset
