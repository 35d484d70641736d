// The line hooks' ticker under a limit of the address space: its thread
// takes a small stack, so it starts where a thread of the default size (the
// stack limit) would not fit; where not even that fits, the hook call goes
// on, and the flag stays up so that every statement calls its hook.
#include "base/addressspace.h"
#include "script/host/linehookticker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// The threads of this process, from /proc/self/status; -1 when unknown.
int ThreadCount() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    int threads = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    std::fclose(f);
    return threads;
}

// In a process of its own (the death test's), where no ticker has started:
// the address space has `leftKb` kilobytes left when the hook is first
// called. Exits 0 when the ticker's thread runs, 2 when it could not start
// and the flag stayed up, 3 otherwise.
[[noreturn]] void CallTheHookWithAddressSpaceLeft(qint64 leftKb) {
    const rlimit limit{rlim_t(tamsel::base::MappedBytes() + (leftKb << 10)), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    tamsel::host::LineHookCalled();
    const bool raised = tamsel::host::HostLineHookDue.load() == 1;
    const int threads = ThreadCount();
    if (threads == 2)
        std::_Exit(0);
    tamsel::host::LineHookCalled();
    std::_Exit(threads == 1 && raised && tamsel::host::HostLineHookDue.load() == 1 ? 2 : 3);
}

} // namespace

TEST(LineHookTicker, StartsWithLittleAddressSpaceAndWithoutRoomLeavesTheHookDue) {
#if defined(TAMSEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 2 MB: less than a thread of the default size takes.
    EXPECT_EXIT(CallTheHookWithAddressSpaceLeft(2048), ::testing::ExitedWithCode(0), "");
    // 16 KB: no thread fits.
    EXPECT_EXIT(CallTheHookWithAddressSpaceLeft(16), ::testing::ExitedWithCode(2), "");
}
