// How often the windows that follow a running script (the tracer's text,
// the watch window) show its state.
//
// The line hooks tell them about the statements (the tracer's about every
// one, the host's every few milliseconds); drawing every time would cost
// far more than the statements themselves. While a script runs they show
// its state at most once per interval; paused, stepping to a new line or
// idle, at once.
#pragma once

#include <QElapsedTimer>

namespace tamsel::workbench {

class TRunShowThrottle {
public:
    // Milliseconds between two shows while a script runs.
    static constexpr int IntervalMs = 40;

    // True when the state is to be shown now (and counts as shown).
    bool Due();
    // A script runs (neither paused nor idle).
    static bool Running();

private:
    QElapsedTimer last_;
};

} // namespace tamsel::workbench
