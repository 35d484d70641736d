// A limit on the address space of the test process, for tests of what the
// program does when an allocation fails: the process is left a given number
// of bytes beyond what it maps now. Set it in a process of its own (a death
// test's child), which the limit does not outlive.
#pragma once

#include "support/peakmemory.h"

#include <sys/resource.h>

namespace tamsel::test {

// Limits the process's address space to what it maps now and `more` bytes;
// false when the system does not tell what it maps or refuses the limit.
inline bool LeaveAddressSpace(qint64 more) {
    const qint64 mapped = ProcessStatusBytes("VmSize");
    if (mapped < 0)
        return false;
    const rlim_t most = rlim_t(mapped + more);
    const rlimit limit{most, most};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace tamsel::test
