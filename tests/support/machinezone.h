// The machine's time zone changed for the life of an object: TZ set and
// read again by the C library (and so by Qt's local time), restored after.
#pragma once

#include <QByteArray>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace tamsel::test {

class MachineZone {
public:
    explicit MachineZone(const char* zone) {
        if (const char* was = std::getenv("TZ"))
            old_ = QByteArray(was);
        setenv("TZ", zone, 1);
        tzset();
    }
    ~MachineZone() {
        if (old_)
            setenv("TZ", old_->constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    MachineZone(const MachineZone&) = delete;
    MachineZone& operator=(const MachineZone&) = delete;

private:
    std::optional<QByteArray> old_;
};

} // namespace tamsel::test
