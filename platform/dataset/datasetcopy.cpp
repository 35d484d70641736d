// Copies of a dataset's structure and records.
#include "platform/dataset/datasetcopy.h"

#include "platform/dataset/dataset.h"

namespace tamsel::dataset {

// Copies only when `from` is open; `to` is closed, its field definitions rebuilt from `from`'s
// fields, and rows are loaded between beginLoad and endLoad.
void CopyDataSet(TDataSet& from, TDataSet& to, int limit) {
    if (!from.active()) throw DatasetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    to.close();
    to.fieldDefs().clear();
    std::vector<int> source;  // from's field index for each of to's fields
    for (int i = 0; i < from.fieldCount(); ++i) {
        const TField& f = from.field(i);
        to.fieldDefs().add(f.fieldName(), f.dataType(), f.size(), false, TFieldKind::fkData);
        source.push_back(i);
    }
    to.beginLoad();
    if (!from.uniDirectional()) from.first();
    // Only a positive limit or -1 copies rows; 0 or any other negative skips the loop, so `to`
    // gets the fields and no records.
    if (limit > 0 || limit == -1) {
        int copied = 0;
        while (!from.eof()) {
            QVariant* cells = to.appendLoadRow();
            for (size_t k = 0; k < source.size(); ++k) cells[k] = from.fieldValue(source[k]);
            from.next();
            ++copied;
            // With -1 this never breaks and copying runs to eof; with limit 3 it stops after the
            // third row.
            if (limit >= 0 && copied >= limit) break;
        }
    }
    to.endLoad();
}

}  // namespace tamsel::dataset
