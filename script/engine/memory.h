// The memory account of the scripts that run on a thread.
//
// Every value record, every character of a value's text and every instance
// of a script class is charged to a per-thread account when it is made and
// credited back when it is freed; so are the tokens of a compiled script
// and what the containers that scripts fill hold (string lists, and through
// the host streams, the rows of SQL objects and ini objects). The engine
// compares the account with the budget of the run (TScriptEngine::MaxMemory
// of the outermost engine entered on the thread, or a smaller one of a
// nested engine) wherever a script can make storage grow: before it builds a
// long text or a long array, when it creates an instance, after it stores a
// text, and after every native routine; the containers refuse growth past
// it before they grow (Reserve). Exceeding the budget is the run-time error
// 0x800A "out of memory" instead of an allocation that fails or takes the
// machine's memory.
//
// The account counts what scripts hold, not what the allocator hands out: a
// text shared by two values is charged twice. Keeping it so costs one
// addition per change, and the budget does not depend on how the container
// library shares or rounds its storage.
#pragma once

#include "base/heldbytes.h"

#include <QtGlobal>

#include <limits>

namespace tamsel::engine::memory {

// Bytes held by script values on this thread, and the budget of the run
// under way (no limit outside a run). Initial-exec: a plain thread-pointer
// offset, so that charging stays a single addition.
extern __attribute__((tls_model("initial-exec"))) thread_local qint64 g_held;
extern __attribute__((tls_model("initial-exec"))) thread_local qint64 g_budget;

// Half the range, so that comparing with it can never overflow.
inline constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max() / 2;

inline void Charge(qint64 bytes) { g_held += bytes; }
inline qint64 Held() { return g_held; }
inline qint64 Budget() { return g_budget; }
// True when holding `more` bytes on top of what is held would pass the budget.
inline bool WouldExceed(qint64 more) { return more > g_budget - g_held; }
inline bool Exceeded() { return g_held > g_budget; }

[[noreturn]] void ThrowOutOfMemory();

// Charges bytes that are about to be held. Growth that would pass the
// budget is refused with std::bad_alloc before anything is charged, so the
// holder can stay as it was; the dispatchers turn it into "out of memory".
// Credits (negative bytes) always pass.
inline void Reserve(qint64 bytes) {
    if (bytes > 0 && WouldExceed(bytes)) ThrowOutOfMemory();
    Charge(bytes);
}

// What a container that scripts fill holds on this thread's account (the
// texts of a string list, the tokens of a compiled script, the lines of an
// ini object): see base/heldbytes.h.
struct ThreadAccount {
    static void Reserve(qint64 bytes) { memory::Reserve(bytes); }
    static void Charge(qint64 bytes) { memory::Charge(bytes); }
};
using HeldBytes = base::THeldBytes<ThreadAccount>;

// What the execution caches hold on this thread (exec_cache.h, decoded.h):
// notes the interpreter makes to run statements again faster, which a
// script never sees. They are counted apart from what scripts hold, so
// that a run stops for want of memory where it would stop without them,
// and they are made only while they and what scripts hold together stay
// within the run's budget: past it, the program is read from its tokens as
// if no note had been made. What a run takes is so at most twice its budget.
extern __attribute__((tls_model("initial-exec"))) thread_local qint64 g_cacheHeld;
inline qint64 CacheHeld() { return g_cacheHeld; }
// True when the caches may take `more` bytes.
inline bool CacheRoomFor(qint64 more) { return more <= g_budget - g_held - g_cacheHeld; }
struct CacheAccount {
    static void Reserve(qint64 bytes) {
        if (bytes > 0 && !CacheRoomFor(bytes)) ThrowOutOfMemory();
        g_cacheHeld += bytes;
    }
    static void Charge(qint64 bytes) { g_cacheHeld += bytes; }
};
using CacheBytes = base::THeldBytes<CacheAccount>;

// Sets the budget of a run for the lifetime of the scope: an engine entered
// inside another one's run can only lower it.
class BudgetScope {
public:
    explicit BudgetScope(qint64 budget) : saved_(g_budget) {
        if (budget < g_budget) g_budget = budget;
    }
    ~BudgetScope() { g_budget = saved_; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    qint64 saved_;
};

// The budget an engine starts with: a quarter of the physical memory, or of
// the address space the process may still map when that is smaller (its
// limit less what is mapped when the first engine is made).
qint64 DefaultBudget();

} // namespace tamsel::engine::memory
