// How long a test waits for what it needs (a window to show or become
// active, an event, a line from another program, a server) before it gives
// up. Waits end as soon as their condition holds, so a generous limit costs
// nothing when all is well; it is generous because on a busy machine (CI
// beside other builds) everything takes many times longer than on a quiet
// one. A test never waits a fixed time for something to happen.
#pragma once

namespace tamsel::test {

constexpr int kDeadlineMs = 120000;

} // namespace tamsel::test
