// Reading the script file the runner is given.
#pragma once

#include "script/engine/parser.h"

#include <QString>
#include <QtGlobal>

// The largest script file the runner reads: the largest text the engine
// compiles, so a wrong argument (a device, a huge log) is refused before it
// can fill the memory.
inline constexpr qint64 kMaxScriptFileBytes = tamsel::engine::kMaxSourceBytes;

// Reads the file as UTF-8 into text; false with error set when it cannot be
// read or holds more than kMaxScriptFileBytes (files that do not tell their
// size, such as devices and pipes, are read only up to that limit), and
// with *outOfMemory set too when its text would pass the memory budget of
// a run (engine::memory::DefaultBudget), which is checked before reading.
bool ReadScriptFile(const QString& path, QString& text, QString& error, bool* outOfMemory = nullptr);
