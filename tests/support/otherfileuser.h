// Files opened as a user that owns nothing here, for the tests of what such a
// user may and may not write.
//
// While a TOtherFileUser lives, the calling thread opens, creates and removes
// files as the user nobody when the test runs as root (whom folder
// permissions do not stop otherwise); a test that runs as another user stays
// that user, whom a folder without write permission stops already. Only the
// file-system identity of this thread changes (setfsuid), so no child
// process is needed: a child forked from a program with threads (Qt's
// painting runs on a thread pool) could wait for ever on a thread it does
// not have. Everything is as it was once it goes.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace tamsel::test {

class TOtherFileUser {
public:
    TOtherFileUser() : root_(::geteuid() == 0) {
        if (root_) {
            ::setfsgid(kNobody);
            ::setfsuid(kNobody);
        }
    }
    ~TOtherFileUser() {
        if (root_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    TOtherFileUser(const TOtherFileUser&) = delete;
    TOtherFileUser& operator=(const TOtherFileUser&) = delete;

    // Whether this thread now opens files as nobody, or the test is not root.
    static bool Active() { return ::geteuid() != 0 || ::setfsuid(-1) == kNobody; }

private:
    static constexpr int kNobody = 65534;
    bool root_;
};

} // namespace tamsel::test
