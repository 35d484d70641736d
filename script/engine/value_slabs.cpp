#include "script/engine/value_slabs.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tamsel::engine::slabs {

namespace {

constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kRecordBytes = 64;
// Empty slabs a thread keeps (32 MB at most): a script that frees its
// values and makes as many again (or the next run of a script) touches no
// new memory up to that size, where memory given back would be taken from
// the system and cleared page by page again. The C library's allocator
// keeps as much at the top of its heap at most before it gives it back.
constexpr std::size_t kKeptSlabs = 512;
// The owner of a slab whose thread has ended; no pool has this id.
constexpr std::uint64_t kOrphan = ~std::uint64_t(0);

struct Pool;

// The head of a slab; its records follow from the first record boundary
// after it. Every field but remote belongs to the owning thread; remote,
// and owner and live once the slab is an orphan, are read and written
// under g_lock only.
struct Slab {
    void* freed;          // records given back on the owning thread, each holding the next
    char* fresh;          // the first record never handed out since the slab was last empty
    std::uint32_t live;   // records handed out and not given back
    bool listed;          // in the pool's list of slabs with room
    bool kept;            // empty, in the pool's list of kept slabs (through next)
    std::atomic<std::uint64_t> owner; // the owning pool's id, kOrphan once its thread has ended
    Pool* pool;           // the owning pool (valid while owner is not kOrphan)
    Slab* prev;           // the pool's list of slabs with room, other than the current one
    Slab* next;
    Slab* allPrev;        // every slab of the pool
    Slab* allNext;
    void* remote;         // records given back on other threads
};

constexpr std::size_t kHeadBytes = (sizeof(Slab) + kRecordBytes - 1) / kRecordBytes * kRecordBytes;

char* firstRecord(Slab* s) { return reinterpret_cast<char*>(s) + kHeadBytes; }
char* slabEnd(Slab* s) { return reinterpret_cast<char*>(s) + kSlabBytes; }
Slab* slabOf(void* p) { return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabBytes - 1)); }

// A thread's slabs. Plain data, zero at the start of each thread, so that
// values freed by destructors that run late at a thread's end stay safe.
struct Pool {
    std::uint64_t id;             // 0 until the thread's first slab
    Slab* current;                // where records are taken from
    Slab* room;                   // other slabs with records given back
    Slab* all;                    // every slab of this pool (the kept ones too)
    Slab* kept;                   // empty slabs kept for the next values
    std::size_t keptCount;
    std::size_t held;             // slabs in the list of all
    std::atomic<bool> remoteSeen; // some slab has records in its remote list
    bool ended;                   // the thread's end has been seen: no more ending
};

__attribute__((tls_model("initial-exec"))) thread_local Pool g_pool;
std::atomic<std::uint64_t> g_nextId{1};
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct Locked {
    Locked() {
        while (g_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Locked() { g_lock.clear(std::memory_order_release); }
};

void reset(Slab* s) {
    s->freed = nullptr;
    s->fresh = firstRecord(s);
}

void listRoom(Pool& pool, Slab* s) {
    s->listed = true;
    s->prev = nullptr;
    s->next = pool.room;
    if (pool.room) pool.room->prev = s;
    pool.room = s;
}

void unlistRoom(Pool& pool, Slab* s) {
    if (!s->listed) return;
    s->listed = false;
    if (s->prev) s->prev->next = s->next;
    else pool.room = s->next;
    if (s->next) s->next->prev = s->prev;
}

void release(Pool& pool, Slab* s) {
    if (s->allPrev) s->allPrev->allNext = s->allNext;
    else pool.all = s->allNext;
    if (s->allNext) s->allNext->allPrev = s->allPrev;
    --pool.held;
    std::free(s);
}

void threadEnded();

// Runs threadEnded when the thread that made it ends.
struct EndGuard {
    bool armed = false;
    ~EndGuard() { threadEnded(); }
};
thread_local EndGuard g_endGuard;

Slab* newSlab(Pool& pool) {
    void* raw = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!raw) throw std::bad_alloc();
    if (!pool.id) pool.id = g_nextId.fetch_add(1, std::memory_order_relaxed);
    if (!pool.ended) g_endGuard.armed = true; // registers the end of the thread
    auto* s = static_cast<Slab*>(raw);
    reset(s);
    s->live = 0;
    s->listed = false;
    s->kept = false;
    s->owner.store(pool.id, std::memory_order_relaxed);
    s->pool = &pool;
    s->prev = s->next = nullptr;
    s->remote = nullptr;
    s->allPrev = nullptr;
    s->allNext = pool.all;
    if (pool.all) pool.all->allPrev = s;
    pool.all = s;
    ++pool.held;
    return s;
}

// A slab other than the current one has no record in use: kept while
// fewer than kKeptSlabs are, else back to the system.
void emptied(Pool& pool, Slab* s) {
    unlistRoom(pool, s);
    if (pool.keptCount < kKeptSlabs) {
        reset(s);
        s->kept = true;
        s->next = pool.kept;
        pool.kept = s;
        ++pool.keptCount;
    } else {
        release(pool, s);
    }
}

// Takes the records given back on other threads into their slabs' own lists.
void reclaimRemote(Pool& pool) {
    {
        Locked lock;
        pool.remoteSeen.store(false, std::memory_order_relaxed);
        for (Slab* s = pool.all; s; s = s->allNext)
            while (void* r = s->remote) {
                s->remote = *static_cast<void**>(r);
                *static_cast<void**>(r) = s->freed;
                s->freed = r;
                --s->live;
            }
    }
    for (Slab* s = pool.all; s;) {
        Slab* next = s->allNext;
        if (s != pool.current && !s->kept) {
            if (s->live == 0) emptied(pool, s);
            else if (s->freed && !s->listed) listRoom(pool, s);
        }
        s = next;
    }
}

void* takeFrom(Slab* s) {
    if (void* r = s->freed) {
        s->freed = *static_cast<void**>(r);
        ++s->live;
        return r;
    }
    if (s->fresh != slabEnd(s)) {
        void* r = s->fresh;
        s->fresh += kRecordBytes;
        ++s->live;
        return r;
    }
    return nullptr;
}

void* takeSlow(Pool& pool) {
    if (pool.remoteSeen.load(std::memory_order_relaxed)) {
        reclaimRemote(pool);
        if (pool.current)
            if (void* r = takeFrom(pool.current)) return r;
    }
    // The current slab is full: it is listed again once a record comes back.
    Slab* s = pool.room;
    if (s) unlistRoom(pool, s);
    else if ((s = pool.kept)) {
        pool.kept = s->next;
        s->kept = false;
        --pool.keptCount;
    }
    else s = newSlab(pool);
    pool.current = s;
    return takeFrom(s);
}

void giveRemote(Slab* s, void* p) {
    Locked lock;
    if (s->owner.load(std::memory_order_relaxed) == kOrphan) {
        if (--s->live == 0) std::free(s);
        return;
    }
    *static_cast<void**>(p) = s->remote;
    s->remote = p;
    s->pool->remoteSeen.store(true, std::memory_order_relaxed);
}

// The thread ends: its empty slabs go, the others become orphans that the
// last record given back releases. Values freed later on this thread go
// to slabs it may still make, which its end leaves behind.
void threadEnded() {
    Pool& pool = g_pool;
    pool.ended = true;
    Locked lock;
    for (Slab* s = pool.all; s;) {
        Slab* next = s->allNext;
        while (void* r = s->remote) {
            s->remote = *static_cast<void**>(r);
            --s->live;
        }
        if (s->live == 0) std::free(s);
        else s->owner.store(kOrphan, std::memory_order_relaxed);
        s = next;
    }
    pool.all = pool.current = pool.room = pool.kept = nullptr;
    pool.keptCount = 0;
    pool.held = 0;
}

} // namespace

void* Take() {
    static_assert(kHeadBytes < kSlabBytes / 8);
    Pool& pool = g_pool;
    if (pool.current)
        if (void* r = takeFrom(pool.current)) return r;
    return takeSlow(pool);
}

void Give(void* p) noexcept {
    Slab* s = slabOf(p);
    Pool& pool = g_pool;
    if (s->owner.load(std::memory_order_relaxed) != pool.id) {
        giveRemote(s, p);
        return;
    }
    *static_cast<void**>(p) = s->freed;
    s->freed = p;
    if (--s->live == 0) {
        if (s == pool.current) reset(s); // start over at the slab's first record
        else emptied(pool, s);
    } else if (!s->listed && s != pool.current) {
        listRoom(pool, s);
    }
}

std::size_t HeldSlabs() { return g_pool.held; }

} // namespace tamsel::engine::slabs
