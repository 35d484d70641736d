// THeldBytes<Account>: the bytes one holder keeps on a memory account (the
// texts of a string list, the bytes of a stream, the rows of a dataset).
// The count changes with the holder, follows it when it is copied (charged
// again) or moved, and is credited when the holder goes.
//
// Account is a type with two static functions:
//   Reserve(bytes)  charges growth, or raises before charging anything when
//                   the growth would pass the budget; credits (negative or
//                   zero bytes) always pass;
//   Charge(bytes)   charges without refusing.
// The script engine's per-thread account (script/engine/memory.h) and the
// data layer's installed account (data/memoryaccount.h) are the two.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QtGlobal>

namespace tamsel::base {

template <class Account> class THeldBytes {
public:
    THeldBytes() = default;
    THeldBytes(const THeldBytes& o) {
        Account::Reserve(o.bytes_);
        bytes_ = o.bytes_;
    }
    THeldBytes(THeldBytes&& o) noexcept : bytes_(o.bytes_) { o.bytes_ = 0; }
    THeldBytes& operator=(const THeldBytes& o) {
        if (this != &o) Set(o.bytes_);
        return *this;
    }
    THeldBytes& operator=(THeldBytes&& o) noexcept {
        if (this != &o) {
            Account::Charge(-bytes_);
            bytes_ = o.bytes_;
            o.bytes_ = 0;
        }
        return *this;
    }
    ~THeldBytes() { Account::Charge(-bytes_); }

    // Growth is refused as the account's Reserve refuses it, leaving the
    // count unchanged.
    void Add(qint64 bytes) {
        Account::Reserve(bytes);
        bytes_ += bytes;
    }
    void Set(qint64 bytes) { Add(bytes - bytes_); }
    // The same without refusing: for growth that has already happened.
    void Note(qint64 bytes) {
        Account::Charge(bytes - bytes_);
        bytes_ = bytes;
    }
    qint64 Bytes() const { return bytes_; }

private:
    qint64 bytes_ = 0;
};

} // namespace tamsel::base
