// The words an error box or a log line gives for an exception's what(): a
// failed allocation says "out of memory", as a script's run-time error does
// (what the standard library calls it, "std::bad_alloc", tells a user
// nothing); every other exception says its own text.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QString>

#include <exception>
#include <new>

namespace tamsel::base {

inline QString ExceptionWhat(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("out of memory");
    return QString::fromUtf8(e.what());
}

} // namespace tamsel::base
