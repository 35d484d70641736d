// The memory account of what scripts fill through the data layer: the bytes
// of memory streams and the rows of SQL objects.
//
// The data layer does not know who keeps the account. The script host
// installs its run's account (SetMemoryAccount) when its data module is made,
// before any stream or SQL object exists; until then nothing is counted.
// Growth is charged before it happens (Reserve), so a holder refused past the
// budget stays as it was; credits always pass.
#pragma once

#include <QtGlobal>

namespace tamsel::data {

struct TMemoryAccount {
    void (*reserve)(qint64 bytes) = nullptr;  // charges; throws when growth would pass the budget
    void (*charge)(qint64 bytes) = nullptr;   // charges without refusing (credits)
};

void SetMemoryAccount(const TMemoryAccount& account);
void ReserveMemory(qint64 bytes);
void CreditMemory(qint64 bytes);

// The bytes one holder keeps on the account: charged as they grow, charged
// again for a copy, passed on by a move and credited when the holder goes.
class THeldBytes {
public:
    THeldBytes() = default;
    THeldBytes(const THeldBytes& o) {
        ReserveMemory(o.bytes_);
        bytes_ = o.bytes_;
    }
    THeldBytes(THeldBytes&& o) noexcept : bytes_(o.bytes_) { o.bytes_ = 0; }
    THeldBytes& operator=(const THeldBytes& o) {
        if (this != &o) Set(o.bytes_);
        return *this;
    }
    THeldBytes& operator=(THeldBytes&& o) noexcept {
        if (this != &o) {
            CreditMemory(bytes_);
            bytes_ = o.bytes_;
            o.bytes_ = 0;
        }
        return *this;
    }
    ~THeldBytes() { CreditMemory(bytes_); }
    // Refused growth leaves the count as it was.
    void Set(qint64 bytes) {
        ReserveMemory(bytes - bytes_);
        bytes_ = bytes;
    }
    qint64 Bytes() const { return bytes_; }

private:
    qint64 bytes_ = 0;
};

} // namespace tamsel::data
