// When the host's line hooks run.
//
// A statement of a script costs a few nanoseconds; a call of the line hook
// before each would cost as much again. The engines that run the host's
// scripts therefore call their hook only while HostLineHookDue is up
// (TScriptEngine::LineHookDue): a ticker thread raises it every
// kLineHookTickMs while scripts run, so the hooks process window messages and
// see a stop request in time however long the statements take, and whatever
// needs a hook at the next statement (a change of ScriptRunState) raises it
// at once. A hook lowers it as it starts (LineHookCalled).
//
// The ticker sleeps once a whole tick has passed with the flag up and no
// hook taking it (no script runs, or one statement waits, in a dialog say).
// The flag stays up meanwhile, so the next line check calls its hook, which
// wakes the ticker.
#pragma once

#include <QtGlobal>
#include <atomic>

namespace tamsel::host {

inline std::atomic<quint8> HostLineHookDue{1};
inline constexpr int kLineHookTickMs = 5;

// The next line check of every host engine calls its hook.
inline void RaiseLineHookDue() { HostLineHookDue.store(1, std::memory_order_relaxed); }

// Called by a host line hook as it starts: lowers the flag, and keeps the
// ticker going so that it is raised again within a tick.
void LineHookCalled();

} // namespace tamsel::host
