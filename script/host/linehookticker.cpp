#include "script/host/linehookticker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace tamsel::host {

namespace {

// The ticker only waits on a condition variable: a small stack is plenty.
// A thread of the default size (the stack limit, often 8 MB) would take as
// much address space, which a process under a limit (ulimit -v) needs for
// its data: a script's storage, and what the program does after it.
constexpr size_t kTickerStackBytes = size_t(128) << 10;

// The thread that raises HostLineHookDue. It starts at the first hook call
// and ends with the program. When the system cannot start it (no address
// space left for its stack, no threads left), the flag stays up, so that
// every statement calls its hook: the run goes on, only slower, and the
// thread is tried again a second later.
class TLineHookTicker {
public:
    ~TLineHookTicker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        if (started_)
            pthread_join(thread_, nullptr);
    }

    // A hook has lowered the flag: the ticker must be awake to raise it again.
    void KeepGoing() {
        // Sequentially consistent with the ticker's decision to sleep (Loop):
        // either this reads sleeping_ set, or the ticker reads the lowered flag.
        if (!sleeping_.load())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!started_ && !Start()) {
                HostLineHookDue.store(1);
                return;
            }
            sleeping_.store(false);
        }
        wake_.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;

    // Starts the thread (under mutex_); false while it cannot be started.
    bool Start() {
        const Clock::time_point now = Clock::now();
        if (now < retryAt_)
            return false;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            retryAt_ = now + std::chrono::seconds(1);
            return false;
        }
        const long least = sysconf(_SC_THREAD_STACK_MIN);
        pthread_attr_setstacksize(&attr, least > 0 && size_t(least) > kTickerStackBytes ? size_t(least)
                                                                                       : kTickerStackBytes);
        started_ = pthread_create(&thread_, &attr, &TLineHookTicker::Run, this) == 0;
        pthread_attr_destroy(&attr);
        if (!started_)
            retryAt_ = now + std::chrono::seconds(1);
        return started_;
    }

    static void* Run(void* self) {
        static_cast<TLineHookTicker*>(self)->Loop();
        return nullptr;
    }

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
    pthread_t thread_{};
    bool started_ = false; // thread_ runs (under mutex_)
    std::atomic<bool> sleeping_{true};
    bool quit_ = false;
    Clock::time_point retryAt_{}; // no start is tried before then (a start failed)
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
