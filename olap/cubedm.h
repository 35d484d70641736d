// The cube data module: created last at start-up and destroyed first at
// exit. The rest of the program only needs it to exist while the program
// runs.
#pragma once

namespace tamsel::olap {

class TCubeDm {
public:
    TCubeDm();
    ~TCubeDm();
    TCubeDm(const TCubeDm&) = delete;
    TCubeDm& operator=(const TCubeDm&) = delete;

    // The module created at start-up; null before and after.
    static TCubeDm* Instance();

private:
    TCubeDm* previous_ = nullptr;
};

} // namespace tamsel::olap
