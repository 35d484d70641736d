#include "script/host/linehookticker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tamsel::host {

namespace {

// The thread that raises HostLineHookDue. It starts at the first hook call
// and ends with the program.
class TLineHookTicker {
public:
    ~TLineHookTicker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    // A hook has lowered the flag: the ticker must be awake to raise it again.
    void KeepGoing() {
        // Sequentially consistent with the ticker's decision to sleep (Loop):
        // either this reads sleeping_ set, or the ticker reads the lowered flag.
        if (!sleeping_.load())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sleeping_.store(false);
            if (!thread_.joinable())
                thread_ = std::thread([this] { Loop(); });
        }
        wake_.notify_one();
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (sleeping_.load()) {
                wake_.wait(lock, [this] { return quit_ || !sleeping_.load(); });
                continue;
            }
            if (wake_.wait_for(lock, std::chrono::milliseconds(kLineHookTickMs), [this] { return quit_; }))
                break;
            if (HostLineHookDue.load() == 0) {
                HostLineHookDue.store(1);
                continue;
            }
            // Nobody took the last tick's flag: sleep, unless a hook lowered
            // it meanwhile (then it may have seen sleeping_ still clear).
            sleeping_.store(true);
            if (HostLineHookDue.load() == 0) {
                sleeping_.store(false);
                HostLineHookDue.store(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::atomic<bool> sleeping_{true};
    bool quit_ = false;
};

TLineHookTicker& Ticker() {
    static TLineHookTicker ticker;
    return ticker;
}

} // namespace

void LineHookCalled() {
    HostLineHookDue.store(0);
    Ticker().KeepGoing();
}

} // namespace tamsel::host
