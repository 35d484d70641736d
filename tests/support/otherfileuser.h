// Files opened as a user that owns nothing here, for the tests of what such a
// user may and may not write.
//
// While a TOtherFileUser lives, the calling thread opens, creates and removes
// files as another user (nobody, or the user, group and further groups given)
// when the test runs as root (whom folder permissions do not stop
// otherwise); a test that runs as another user stays that user, whom a folder
// without write permission stops already. Only the file-system identity and
// the groups of this thread change (setfsuid, setfsgid and the system's own
// setgroups call, which the C library would pass on to every thread), so no
// child process is needed: a child forked from a program with threads (Qt's
// painting runs on a thread pool) could wait for ever on a thread it does not
// have. Everything is as it was once it goes.
#pragma once

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tamsel::test {

class TOtherFileUser {
public:
    // The user nobody, in its own group only.
    TOtherFileUser() : TOtherFileUser(kNobody, kNobody) {}
    // The user `uid` of the group `gid`, also in the further groups.
    TOtherFileUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
        : uid_(uid), root_(::geteuid() == 0) {
        if (!root_)
            return;
        saved_.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        saved_.resize(size_t(std::max(::getgroups(int(saved_.size()), saved_.data()), 0)));
        ::syscall(SYS_setgroups, groups.size(), groups.data());
        ::setfsgid(gid);
        ::setfsuid(uid);
    }
    ~TOtherFileUser() {
        if (root_) {
            ::setfsuid(0);
            ::setfsgid(0);
            ::syscall(SYS_setgroups, saved_.size(), saved_.data());
        }
    }
    TOtherFileUser(const TOtherFileUser&) = delete;
    TOtherFileUser& operator=(const TOtherFileUser&) = delete;

    // Whether this thread now opens files as that user, or the test is not root.
    bool Active() const { return !root_ || ::setfsuid(uid_t(-1)) == int(uid_); }

private:
    static constexpr uid_t kNobody = 65534;
    uid_t uid_;
    bool root_;
    std::vector<gid_t> saved_;
};

} // namespace tamsel::test
