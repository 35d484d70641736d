// A loopback TCP relay in front of a server that counts round trips: the
// times a client sends something after the server last sent it something
// (or for the first time on its connection). Requests a client sends one
// after another without waiting for an answer (a pipeline) count once; an
// answer that comes in several pieces counts nothing more. What one piece
// of work costs is the count after it less the count before.
//
// The relay runs on a thread of its own, so that it forwards while the
// client waits in the database library; it serves any number of client
// connections, each relayed to the server's port, until it is destroyed.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace tamsel::test {

class RoundTripCounter {
public:
    // Relays 127.0.0.1:port() to 127.0.0.1:serverPort; ok() is false when
    // the relay could not listen.
    explicit RoundTripCounter(int serverPort);
    ~RoundTripCounter();
    RoundTripCounter(const RoundTripCounter&) = delete;
    RoundTripCounter& operator=(const RoundTripCounter&) = delete;

    bool ok() const { return listener_ >= 0; }
    int port() const { return port_; }
    // Round trips of every connection since the relay began.
    long count() const { return count_.load(); }

private:
    void run();

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1}; // a pipe that ends the thread
    std::atomic<long> count_{0};
    std::thread thread_;
};

} // namespace tamsel::test
