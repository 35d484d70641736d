/*
 * Forwards charges to the installed account's function pointers; an unset pointer makes the call
 * do nothing.
 */
#include "data/memoryaccount.h"

namespace tamsel::data {

namespace {
TMemoryAccount g_account;
} // namespace

void SetMemoryAccount(const TMemoryAccount& account) { g_account = account; }

void ReserveMemory(qint64 bytes) {
    // Growth (bytes > 0) goes to reserve, which may refuse; zero or less goes to charge.
    if (auto* account = bytes > 0 ? g_account.reserve : g_account.charge) account(bytes);
}

void ChargeMemory(qint64 bytes) {
    if (g_account.charge) g_account.charge(bytes);
}

} // namespace tamsel::data
