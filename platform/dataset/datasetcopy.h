// Copies of a dataset's structure and records into another dataset.
#pragma once

namespace tamsel::dataset {

class TDataSet;

// Replaces `to`'s structure by `from`'s data fields (none required; a
// calculated field becomes a plain one) and fills it with `from`'s records:
// unless `from` is unidirectional it starts at its first record; it copies
// until `from`'s end, at most `limit` records, all with -1, none with 0 or
// another negative limit. `from` is left after the last copied record and
// `to` is open at its first record, with no pending changes.
void CopyDataSet(TDataSet& from, TDataSet& to, int limit);

}  // namespace tamsel::dataset
