#include "script/engine/memory.h"

#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace tamsel::engine::memory {

__attribute__((tls_model("initial-exec"))) thread_local qint64 g_held = 0;
__attribute__((tls_model("initial-exec"))) thread_local qint64 g_budget = kNoLimit;

void ThrowOutOfMemory() { throw std::bad_alloc(); }

qint64 DefaultBudget() {
    static const qint64 budget = [] {
        qint64 total = 0;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0) total = qint64(pages) * qint64(pageSize);
        rlimit rl{};
        if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            (total == 0 || qint64(rl.rlim_cur) < total))
            total = qint64(rl.rlim_cur);
        // Nothing known: a gigabyte, enough for any ordinary script.
        return total > 0 ? total / 4 : qint64(1) << 30;
    }();
    return budget;
}

} // namespace tamsel::engine::memory
