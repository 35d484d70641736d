/*
 * A relay thread polls a wake pipe, a listening socket and both sockets of every client–server
 * pair, forwarding bytes each way and counting a round trip whenever a client speaks after its
 * server did. The constructor sets up the listener and the wake pipe before starting the thread;
 * the destructor writes to the pipe and joins before closing them, because the thread uses them
 * until it ends.
 */
#include "support/roundtrips.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tamsel::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void NoDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Writes all of the bytes; false when the peer is gone.
bool WriteAll(int fd, const char* p, ssize_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t w = send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

// One client's connection and the relay's to the server.
struct TPair {
    int client;
    int server;
    // Starting true makes the client's first bytes on a connection count as one round trip.
    bool serverSpokeLast = true; // the first request counts
};

} // namespace

RoundTripCounter::RoundTripCounter(int serverPort) : serverPort_(serverPort) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    listener_ = fd;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

RoundTripCounter::~RoundTripCounter() {
    if (thread_.joinable()) {
        const char c = 0;
        (void)!write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            close(fd);
}

void RoundTripCounter::run() {
    std::vector<TPair> pairs;
    char buffer[65536];
    for (;;) {
        // Layout: 0 is the wake pipe, 1 the listener, then each pair's server at 2+2k and its
        // client at 2+2k+1.
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const TPair& p : pairs) {
            fds.push_back({p.server, POLLIN, 0});
            fds.push_back({p.client, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
            sockaddr_in to = Loopback(serverPort_);
            // When the server cannot be reached, the accepted client is closed at once and sees
            // its connection end.
            if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                NoDelay(client);
                NoDelay(server);
                pairs.push_back({client, server});
            } else {
                if (client >= 0)
                    close(client);
                if (server >= 0)
                    close(server);
            }
        }
        // The pairs polled this time come first in the list, in order; the
        // server's side is read first, so that an answer is seen before
        // the request it lets the client send.
        std::vector<size_t> ended;
        // A pair accepted in this pass has no entry in fds, so the loop stops at the polled ones;
        // with 2 old pairs fds has 6 entries and i takes 0 and 2.
        for (size_t i = 0; i + 2 < fds.size() && i / 2 < pairs.size(); i += 2) {
            TPair& p = pairs[i / 2];
            bool gone = false;
            for (int side = 0; side < 2 && !gone; ++side) {
                const pollfd& f = fds[2 + i + size_t(side)];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const bool fromServer = side == 0;
                const ssize_t n = recv(f.fd, buffer, sizeof buffer, 0);
                // Zero means the peer closed; a failure other than EINTR also ends the pair.
                if (n <= 0) {
                    gone = n == 0 || errno != EINTR;
                    continue;
                }
                // Example: client sends (1), server answers in two pieces, client sends twice in a
                // row (2): count rises by 2.
                if (!fromServer && p.serverSpokeLast)
                    ++count_;
                p.serverSpokeLast = fromServer;
                gone = !WriteAll(fromServer ? p.client : p.server, buffer, n);
            }
            if (gone)
                ended.push_back(i / 2);
        }
        // Erasing from the highest index down keeps the lower indices in ended valid.
        for (size_t k = ended.size(); k-- > 0;) {
            close(pairs[ended[k]].client);
            close(pairs[ended[k]].server);
            pairs.erase(pairs.begin() + long(ended[k]));
        }
    }
    for (const TPair& p : pairs) {
        close(p.client);
        close(p.server);
    }
}

} // namespace tamsel::test
