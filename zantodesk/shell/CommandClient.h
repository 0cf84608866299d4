#pragma once
// The other side of the command socket, for programs and scripts: connect, send a request, read
// the program's messages. Blocking, with time-outs; no Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantodesk/shell/CommandWire.h"

namespace zanto::shell {

class CommandClient {
public:
    CommandClient() = default;
    ~CommandClient();
    CommandClient(const CommandClient&) = delete;
    CommandClient& operator=(const CommandClient&) = delete;

    // False with Error() when nothing listens at path, or when what listens there is a program
    // of another user (PeerRefused): nothing is ever sent to it.
    bool Connect(const std::string& path);
    bool PeerRefused() const { return peerRefused_; }
    bool IsConnected() const { return fd_ >= 0; }
    bool Send(uint32_t kind, const void* body, uint32_t size);
    // The next message, waiting at most timeoutMs (-1: no limit); none on time-out or when the
    // program closed the connection.
    std::optional<WireMessage> Read(int timeoutMs);
    // Sends and waits for the answer (tag 1); status messages met on the way are kept.
    std::optional<uint32_t> Request(uint32_t kind, const void* body, uint32_t size, int timeoutMs);
    // Status messages (tag 2) received so far, oldest first; taken out.
    std::vector<WireMessage> TakeStatus();
    const std::string& Error() const { return error_; }
    void Close();

private:
    int fd_ = -1;
    bool peerRefused_ = false;
    std::string error_;
    std::vector<uint8_t> input_;
    std::vector<WireMessage> status_;
};

}  // namespace zanto::shell
