// Copies between SQL objects: field values of the current record, and whole
// results into plain client datasets.
#pragma once

#include <QString>

namespace tamsel::data {

// map "SRC=DST;..." (empty: every equally named field); missing fields are
// skipped. The destination must be in edit or insert state.
void CopyFields(int from, int to, const QString& fieldMap);
// The same into the destination's parameters (parameter-object kinds only).
void CopyFieldsToParam(int from, int to, const QString& fieldMap);
// Replaces a plain client dataset's structure and records by the source's
// (at most limit records; all with -1, none with 0 or another negative).
void CopyToTemp(int from, int to, int limit);
// Frees an object of that name, creates a plain client dataset of it and
// fills it; -1 when it cannot be created.
int CopyToTempCreate(int from, const QString& name, int limit);

} // namespace tamsel::data
