// The last resort of a program that runs out of memory where nobody can
// catch it: an allocation that fails inside a library (a Qt worker thread,
// an event handler deep in the widgets) throws std::bad_alloc through code
// that does not expect it, and the runtime would abort the program.
//
// InstallOutOfMemoryExit makes such an uncaught std::bad_alloc, on any
// thread, end the program as a run that runs out of memory ends: the given
// line on standard error and exit status 1, without running any more of
// the program (its state is not to be trusted). Every other uncaught
// exception still ends the program as before. The line is written without
// taking storage.
//
// This header sits below every component: it needs the standard library only.
#pragma once

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <unistd.h>

namespace tamsel::base {

namespace outofmemoryexit_detail {

inline const char*& Line() {
    static const char* line = "out of memory\n";
    return line;
}

inline std::terminate_handler& Previous() {
    static std::terminate_handler previous = nullptr;
    return previous;
}

[[noreturn]] inline void OnTerminate() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            const char* line = Line();
            const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
            (void)written;
            std::_Exit(1);
        } catch (...) {
        }
    }
    if (std::terminate_handler previous = Previous())
        previous();
    std::abort();
}

} // namespace outofmemoryexit_detail

// line: a text that lives as long as the program, ending with a line break.
inline void InstallOutOfMemoryExit(const char* line) {
    outofmemoryexit_detail::Line() = line;
    outofmemoryexit_detail::Previous() = std::set_terminate(outofmemoryexit_detail::OnTerminate);
}

} // namespace tamsel::base
