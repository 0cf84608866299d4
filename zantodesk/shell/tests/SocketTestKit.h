#pragma once
// Helpers for tests of the command socket: a server in the test's event loop, and clients that
// are driven without blocking that loop.
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <optional>

#include "common/testing/WaitFor.h"
#include "zantodesk/shell/CommandClient.h"
#include "zantodesk/shell/CommandServer.h"

namespace zanto::testkit {

// Runs the event loop until done() (or a generous limit that only turns a hang into a failure).
inline bool PumpUntil(const std::function<bool()>& done) {
    return WaitFor([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }, std::chrono::seconds(10));
}

// The next message for client, serving the event loop meanwhile.
inline std::optional<shell::WireMessage> PumpRead(shell::CommandClient& client) {
    std::optional<shell::WireMessage> message;
    bool closed = false;
    PumpUntil([&] {
        message = client.Read(1);
        closed = !client.IsConnected();
        return message.has_value() || closed;
    });
    return message;
}

// True when the program closed client's connection.
inline bool PumpClosed(shell::CommandClient& client) {
    return PumpUntil([&] {
        client.Read(1);
        return !client.IsConnected();
    });
}

}  // namespace zanto::testkit
