// The print-form engine bridge module: created at start-up after the plug-in
// module and destroyed in reverse order at exit. The rest of the program
// only needs it to exist while the program runs.
#pragma once

namespace tamsel::reports {

class TPRepDm {
public:
    TPRepDm();
    ~TPRepDm();
    TPRepDm(const TPRepDm&) = delete;
    TPRepDm& operator=(const TPRepDm&) = delete;

    // The module created at start-up; null before and after.
    static TPRepDm* Instance();

private:
    TPRepDm* previous_ = nullptr;
};

} // namespace tamsel::reports
