// Writing bytes to a file descriptor until every byte is taken.
//
// The system may take part of a write (a file-size limit, a disk that fills
// up half way, a signal): write(2) then answers a count smaller than asked,
// and only the next write tells why (ENOSPC, EFBIG, ...). A writer that
// stops at the short count loses the rest without a reason; these functions
// go on until every byte is written or the system refuses, and answer the
// system's error number.
//
// This header sits below every component: it needs nothing but the system.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace tamsel::base {

// Writes `size` bytes at the descriptor's position: 0 when every byte was
// taken, else the error number of the write that was refused (EIO for a
// write that took nothing and gave no reason). *taken, when asked, tells how
// many bytes the system took before it refused.
int WriteAll(int fd, const char* data, size_t size, size_t* taken = nullptr);

// The same at `offset`, leaving the descriptor's position where it was.
int WriteAllAt(int fd, const char* data, size_t size, off_t offset, size_t* taken = nullptr);

} // namespace tamsel::base
