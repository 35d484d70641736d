#include "olap/cubedm.h"

#include "olap/hprogressdlg.h"

namespace tamsel::olap {

namespace {
TCubeDm*& current() {
    static TCubeDm* module = nullptr;
    return module;
}
} // namespace

TCubeDm::TCubeDm() : previous_(current()) {
    current() = this;
    // Cube builds of the program run inside the progress dialog.
    InstallCubeDialogs();
}

TCubeDm::~TCubeDm() {
    if (current() == this) {
        current() = previous_;
        if (!previous_)
            RemoveCubeDialogs();
    }
}

TCubeDm* TCubeDm::Instance() { return current(); }

} // namespace tamsel::olap
