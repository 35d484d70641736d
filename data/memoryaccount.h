// The memory account of what scripts fill through the data layer: the bytes
// of memory streams and the rows of SQL objects.
//
// The data layer does not know who keeps the account. The script host
// installs its run's account (SetMemoryAccount) when its data module is made,
// before any stream or SQL object exists; until then nothing is counted.
// Growth is charged before it happens (Reserve), so a holder refused past the
// budget stays as it was; credits always pass.
#pragma once

#include "base/heldbytes.h"

#include <QtGlobal>

namespace tamsel::data {

struct TMemoryAccount {
    void (*reserve)(qint64 bytes) = nullptr;  // charges; throws when growth would pass the budget
    void (*charge)(qint64 bytes) = nullptr;   // charges without refusing (credits)
};

void SetMemoryAccount(const TMemoryAccount& account);
// Growth may be refused; a credit (zero or less) always passes.
void ReserveMemory(qint64 bytes);
// Charges without refusing.
void ChargeMemory(qint64 bytes);

// The bytes one holder keeps on the account (base/heldbytes.h).
struct TInstalledAccount {
    static void Reserve(qint64 bytes) { ReserveMemory(bytes); }
    static void Charge(qint64 bytes) { ChargeMemory(bytes); }
};
using THeldBytes = base::THeldBytes<TInstalledAccount>;

} // namespace tamsel::data
