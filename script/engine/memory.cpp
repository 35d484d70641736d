#include "script/engine/memory.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace tamsel::engine::memory {

__attribute__((tls_model("initial-exec"))) thread_local qint64 g_held = 0;
__attribute__((tls_model("initial-exec"))) thread_local qint64 g_budget = kNoLimit;
__attribute__((tls_model("initial-exec"))) thread_local qint64 g_cacheHeld = 0;

void ThrowOutOfMemory() { throw std::bad_alloc(); }

namespace {

// The address space the process has mapped, in bytes; 0 when unknown.
qint64 MappedBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(f, "%llu", &pages) == 1;
    std::fclose(f);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return read && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

} // namespace

qint64 DefaultBudget() {
    static const qint64 budget = [] {
        qint64 total = 0;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0) total = qint64(pages) * qint64(pageSize);
        // Under a limit of the address space, what is left of it: the
        // program's libraries and its other storage already take their
        // part, often most of a small limit.
        rlimit rl{};
        if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
            const qint64 left = std::max<qint64>(qint64(rl.rlim_cur) - MappedBytes(), 0);
            if (total == 0 || left < total) total = std::max<qint64>(left, 4);
        }
        // Nothing known: a gigabyte, enough for any ordinary script.
        return total > 0 ? total / 4 : qint64(1) << 30;
    }();
    return budget;
}

} // namespace tamsel::engine::memory
