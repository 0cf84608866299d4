/*
 * Implements the client side of the command socket with blocking POSIX calls. Connect opens a
 * Unix-domain stream socket and refuses a peer of another user id. Send writes one framed request,
 * and Read assembles fixed 12-byte messages in input_ across partial receives. Request sends, then
 * reads until an answer, queueing status messages in status_ for TakeStatus. Each failure leaves
 * its reason in error_, and a connection seen closed is reset so later calls fail at once.
 */
#include "zantodesk/shell/CommandClient.h"

#include <poll.h>
#include <sys/types.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace zanto::shell {

CommandClient::~CommandClient() { Close(); }

void CommandClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Clearing input_ drops any partial message, so bytes from an old connection never prefix the
    // next one's.
    input_.clear();
}

bool CommandClient::Connect(const std::string& path) {
    Close();
    peerRefused_ = false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path; a path exactly as long as sun_path
    // is refused.
    if (path.size() >= sizeof address.sun_path) {
        error_ = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Whoever could make the socket's folder could listen in the program's place.
    ucred peer{};
    socklen_t size = sizeof peer;
    // A failing getsockopt refuses the peer too, whatever uid the zeroed peer structure then
    // shows.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        error_ = "the program listening at " + path + " is not yours (uid " +
                 std::to_string(peer.uid) + "); nothing was sent";
        peerRefused_ = true;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool CommandClient::Send(uint32_t kind, const void* body, uint32_t size) {
    if (fd_ < 0) return false;
    const std::vector<uint8_t> bytes = EncodeRequest(kind, body, size);
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. A partial
        // send loops until every byte is out.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? std::strerror(errno) : "connection closed";
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::optional<WireMessage> CommandClient::Read(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all partial receives: with 500 ms and a first chunk after 300 ms, 200 ms
    // remain for the rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (input_.size() < kMessageSize) {
        if (fd_ < 0) return std::nullopt;
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        // Polls at least once, so a zero time-out still takes what has arrived.
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            error_ = "no answer in time";
            return std::nullopt;
        }
        uint8_t buffer[256];
        // One receive may bring more than a message; the surplus stays in input_ for the next
        // Read.
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "the program closed the connection";
            Close();
            return std::nullopt;
        }
        input_.insert(input_.end(), buffer, buffer + n);
    }
    const WireMessage m = DecodeMessage(input_.data());
    input_.erase(input_.begin(), input_.begin() + kMessageSize);
    return m;
}

std::optional<uint32_t> CommandClient::Request(uint32_t kind, const void* body, uint32_t size, int timeoutMs) {
    if (!Send(kind, body, size)) return std::nullopt;
    for (;;) {
        const std::optional<WireMessage> m = Read(timeoutMs);
        if (!m) return std::nullopt;
        // Tags other than answer and status are skipped. Each Read gets the full timeoutMs, so
        // steady status traffic can stretch the total wait.
        if (m->tag == kTagAnswer) return m->a;
        if (m->tag == kTagCommandStatus) status_.push_back(*m);
    }
}

std::vector<WireMessage> CommandClient::TakeStatus() {
    std::vector<WireMessage> out;
    // Swapping hands over the queue and leaves status_ empty.
    out.swap(status_);
    return out;
}

}  // namespace zanto::shell
