// A limit on the size of the files this process writes, for the tests of
// writers whose file the system takes only in part.
//
// While a TFileSizeLimit lives, a write that would make a file larger than
// the limit takes what fits and the next write is refused with EFBIG, as
// `ulimit -f` makes it; the signal that would end the process (SIGXFSZ) is
// ignored, as a user who sets such a limit does. Output to terminals and
// pipes is not limited. Everything is as it was once it goes.
#pragma once

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace tamsel::test {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved_;
        limited.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    // Whether the limit is in force (a hard limit below it would refuse it).
    bool set() const { return set_; }

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
    bool set_ = false;
};

// The same limit for a program the test starts, alone: the test's own files
// stay unbounded. The signal is left as the program sets it.
inline void LimitFileSizeOf(QProcess& process, rlim_t bytes) {
    process.setChildProcessModifier([bytes] {
        struct rlimit limited {};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    });
}

} // namespace tamsel::test
