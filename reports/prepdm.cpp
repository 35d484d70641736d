#include "reports/prepdm.h"

namespace tamsel::reports {

namespace {
TPRepDm*& current() {
    static TPRepDm* module = nullptr;
    return module;
}
} // namespace

TPRepDm::TPRepDm() : previous_(current()) { current() = this; }

TPRepDm::~TPRepDm() {
    if (current() == this)
        current() = previous_;
}

TPRepDm* TPRepDm::Instance() { return current(); }

} // namespace tamsel::reports
