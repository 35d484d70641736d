// Running a piece of a test that could hang in a child process, so that a
// hang fails the test instead of blocking the whole run.
#pragma once

#include <QString>
#include <functional>

namespace tamsel::test {

struct ChildRun {
    bool finished = false; // false: still running when the time was up, and killed
    QString output;        // what work returned (or the exception it raised)
};

// Runs work in a child forked from the test process and gives back the text
// it returns; a child still running after `seconds` is killed. The child
// shares the test process's memory as it was at the fork: it opens its own
// connections (those of the test process stay untouched), and it ends with
// _exit, so nothing of the test process is torn down by it (the throwaway
// servers keep running).
ChildRun RunInChild(const std::function<QString()>& work, int seconds);

} // namespace tamsel::test
