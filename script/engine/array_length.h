// The length of a script array and the storage behind it.
//
// An array that a script grows one element at a time must not copy its
// slots each time: its list keeps spare slots, its capacity growing
// geometrically, so that growth costs amortised constant time. Shrinking
// keeps the capacity, unless the array shrinks to a quarter of it or less;
// then the spare slots go.
//
// The spare slots are on the memory account like everything else a script
// holds (each element already pays for its own slot, kValueBytes). What is
// charged for them is kept in the array value's textCharge, which an array
// does not use for a text, in the same units of 2 bytes: every way a value
// is freed credits it with the value.
#pragma once

#include "script/engine/values.h"

namespace tamsel::engine {

// Brings the memory account up to date with the spare slots of the array's list.
void AccountArraySpare(TScriptVariant* array);

// Sets the array's length to len (0 <= len <= maxLength): frees the last
// elements (one still referred to lives on as an orphan), or appends new
// values of type elem, each costing elementBytes on the account. False, with
// the array as it was, when the growth would pass the memory budget; the
// spare capacity is given up before that. std::bad_alloc, the array as it
// was, when the system has no storage for it even within the budget.
bool ResizeArray(TScriptVariant* array, qsizetype len, TTypeRec* elem, qint64 elementBytes, qsizetype maxLength);

} // namespace tamsel::engine
