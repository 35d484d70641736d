#include "olap/cubedm.h"

namespace tamsel::olap {

namespace {
TCubeDm*& current() {
    static TCubeDm* module = nullptr;
    return module;
}
} // namespace

TCubeDm::TCubeDm() : previous_(current()) { current() = this; }

TCubeDm::~TCubeDm() {
    if (current() == this)
        current() = previous_;
}

TCubeDm* TCubeDm::Instance() { return current(); }

} // namespace tamsel::olap
