// The answer of a run-time library routine that can fail.
//
// Routines of the built-in library never throw: a routine that can fail
// returns an Outcome holding either its value or the engine error code it
// answers (and, for the free-text error 0x8009, the text that goes with it).
// The engine's dispatchers copy the code into the engine's error state.
#pragma once

#include "script/engine/errorcodes.h"

#include <QString>
#include <QtGlobal>

#include <utility>

namespace tamsel::engine::rtl {

// Engine error codes that the run-time library answers.
inline constexpr quint16 kErrNone = erNone;
inline constexpr quint16 kErrTypeMismatch = erTypeMismatch;
inline constexpr quint16 kErrClassNotCreated = erClassNotCreated;
inline constexpr quint16 kErrOutOfRange = erOutOfRange;
inline constexpr quint16 kErrFreeText = erCustom;
inline constexpr quint16 kErrOutOfMemory = erOutOfMemory;

// The longest text a library routine builds on request of a count argument
// (SetLength, Replicate, PadL, ...). A longer request answers out of memory
// instead of allocating.
inline constexpr qint64 kMaxTextLength = qint64(1) << 27;

template <typename T>
struct Outcome {
    T value{};
    quint16 error = kErrNone;
    QString errorText;  // only for kErrFreeText

    bool ok() const { return error == kErrNone; }
    T valueOr(const T &fallback) const { return ok() ? value : fallback; }

    static Outcome success(T v) { return Outcome{std::move(v), kErrNone, {}}; }
    static Outcome failure(quint16 code, QString text = {}) { return Outcome{T{}, code, std::move(text)}; }
};

}  // namespace tamsel::engine::rtl
