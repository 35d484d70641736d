/*
 * Repeats write(2) or pwrite(2) until every byte is taken, going on after EINTR; WriteLoop holds
 * the loop, and each function only gives its system call and reports the bytes taken.
 */
#include "base/writeall.h"

#include <cerrno>
#include <unistd.h>

namespace tamsel::base {

namespace {

// One loop for both kinds of write: `put` answers what write(2) or pwrite(2)
// answers for the bytes from `done` on.
template <typename Put>
int WriteLoop(const char* data, size_t size, size_t& done, Put put) {
    done = 0;
    while (done < size) {
        const ssize_t n = put(data + done, size - done, done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno != 0 ? errno : EIO;
        }
        // A write that takes nothing and gives no error would loop forever, so it ends the loop as
        // EIO.
        if (n == 0)
            return EIO;
        done += size_t(n);
    }
    return 0;
}

} // namespace

int WriteAll(int fd, const char* data, size_t size, size_t* taken) {
    size_t done = 0;
    const int error =
        WriteLoop(data, size, done, [fd](const char* from, size_t count, size_t) { return ::write(fd, from, count); });
    if (taken)
        *taken = done;
    return error;
}

int WriteAllAt(int fd, const char* data, size_t size, off_t offset, size_t* taken) {
    size_t done = 0;
    const int error = WriteLoop(data, size, done, [fd, offset](const char* from, size_t count, size_t at) {
        // Each pwrite starts at offset plus the bytes already taken: with offset 100 and 40 bytes
        // taken, it writes from 140.
        return ::pwrite(fd, from, count, offset + off_t(at));
    });
    if (taken)
        *taken = done;
    return error;
}

} // namespace tamsel::base
