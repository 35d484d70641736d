// Writes past the file-size limit (`ulimit -f`) fail instead of ending the
// program.
//
// By default the system ends a process that writes past its limit on the
// size of files with the signal SIGXFSZ: without a word, before any writer
// could say which file it was, and leaving a save's temporary file behind.
// With the signal ignored such a write is refused with EFBIG, which every
// writer reports as it reports any refused write: naming the file, with the
// reason "Файл слишком велик" (systemreason.h), the old file left as it was
// (fileoutput.h).
//
// Every program calls IgnoreFileSizeSignal first thing in main(). The
// setting is the whole process's, for all its threads; programs it starts
// inherit it.
//
// This header sits below every component: it needs nothing but the system.
#pragma once

#include <csignal>

namespace tamsel::base {

inline void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace tamsel::base
