/*
 * Limits redraws to one every IntervalMs while the host's run state is 1 or 2, and allows them at
 * once otherwise.
 */
#include "workbench/runthrottle.h"

#include "script/host/hoststate.h"

namespace tamsel::workbench {

bool TRunShowThrottle::Running() {
    const quint8 state = host::ScriptRunState;
    return state == 1 || state == 2;
}

bool TRunShowThrottle::Due() {
    // Restarting the timer on each true answer measures the interval from the last show.
    if (Running() && last_.isValid() && last_.elapsed() < IntervalMs)
        return false;
    last_.start();
    return true;
}

} // namespace tamsel::workbench
