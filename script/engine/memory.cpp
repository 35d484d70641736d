#include "script/engine/memory.h"

#include "base/addressspace.h"

#include <algorithm>
#include <new>
#include <unistd.h>

namespace tamsel::engine::memory {

__attribute__((tls_model("initial-exec"))) thread_local qint64 g_held = 0;
__attribute__((tls_model("initial-exec"))) thread_local qint64 g_budget = kNoLimit;
__attribute__((tls_model("initial-exec"))) thread_local qint64 g_cacheHeld = 0;

void ThrowOutOfMemory() { throw std::bad_alloc(); }

qint64 DefaultBudget() {
    static const qint64 budget = [] {
        qint64 total = 0;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0) total = qint64(pages) * qint64(pageSize);
        // Under a limit of the address space, what is left of it: the
        // program's libraries and its other storage already take their
        // part, often most of a small limit.
        if (const qint64 left = base::AddressSpaceLeft(); left >= 0 && (total == 0 || left < total))
            total = std::max<qint64>(left, 4);
        // Nothing known: a gigabyte, enough for any ordinary script.
        return total > 0 ? total / 4 : qint64(1) << 30;
    }();
    return budget;
}

} // namespace tamsel::engine::memory
