// The line hooks' ticker when the system cannot start its thread (no
// address space left for the thread's stack): the hook call goes on, and the
// flag stays up so that every statement calls its hook.
#include "base/addressspace.h"
#include "script/host/linehookticker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <sys/resource.h>

namespace {

// In a process of its own (the death test's), where no ticker has started:
// new threads ask for a stack of 256 MB, and the address space has 64 MB
// left.
[[noreturn]] void CallTheHookWithoutRoomForTheTicker() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(256) << 20);
    pthread_setattr_default_np(&attr);
    const rlimit limit{rlim_t(tamsel::base::MappedBytes() + (qint64(64) << 20)), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    tamsel::host::LineHookCalled();
    const bool raised = tamsel::host::HostLineHookDue.load() == 1;
    tamsel::host::LineHookCalled();
    std::_Exit(raised && tamsel::host::HostLineHookDue.load() == 1 ? 0 : 3);
}

} // namespace

TEST(LineHookTicker, AThreadThatCannotStartLeavesTheHookDueAtEveryStatement) {
#if defined(TAMSEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CallTheHookWithoutRoomForTheTicker(), ::testing::ExitedWithCode(0), "");
}
