// The memory reserve: an allocation that fails inside an operation that
// cannot report it (a Qt hash's insertion, declared noexcept) draws on the
// reserve and succeeds; the work's next safe point then fails with
// std::bad_alloc, and once the work's storage is freed the reserve is set
// aside again.
#include "base/memoryreserve.h"
#include "support/addresslimit.h"

#include <QHash>
#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

#ifndef TAMSEL_SANITIZED

// Run in a process of its own, which the limit does not outlive. Says what
// happened at each step on standard error.
[[noreturn]] void FillAHashUnderALimit() {
    using namespace tamsel::base;
    auto say = [](const char* line) {
        std::fputs(line, stderr);
        std::fflush(stderr);
    };
    if (!SetMemoryReserve(std::size_t(4) << 20) || !tamsel::test::LeaveAddressSpace(qint64(16) << 20)) {
        say("no reserve or no limit\n");
        _exit(1);
    }
    {
        QHash<int, QString> hash;
        const QString text(200, QLatin1Char('x'));
        // The text is shared: what the insertions allocate, they allocate
        // inside QHash's noexcept insert, where without the reserve the
        // one that fails ends the process.
        for (int i = 0; !MemoryReserveSpent(); ++i)
            hash.insert(i, text);
        say("drawn on; ");
        try {
            CheckMemoryReserve();
            say("not refused; ");
        } catch (const std::bad_alloc&) {
            say("refused at the safe point; ");
        }
    }
    say(RestoreMemoryReserve() && !MemoryReserveSpent() ? "set aside again\n" : "not set aside again\n");
    CheckMemoryReserve();
    _exit(0);
}

TEST(MemoryReserve, AFailedAllocationDrawsOnItAndTheNextSafePointRefuses) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillAHashUnderALimit(), ::testing::ExitedWithCode(0),
                "^drawn on; refused at the safe point; set aside again\n$");
    GTEST_FLAG_SET(death_test_style, style);
}

#endif

} // namespace
