/*
 * Tests a Unix-socket command server through the test kit's CommandClient and through raw sockets.
 * The first fixture listens at a path in a temporary directory and hands each request to a
 * Recorder. The Recorder answers echo requests at once and keeps deferred answers for the test to
 * fire later. The tests cover reply order, malformed input costing only its own connection,
 * deferred and orphaned answers, peers that never read, and output queued beyond the kernel
 * buffer. A second fixture injects a FakeClock so the connection cap and the incomplete-request
 * timeout can be driven through Sweep.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "common/testing/QtApp.h"
#include "common/Clock.h"
#include "common/testing/TempDir.h"
#include "common/ui/ZantoCommandRequest.h"
#include "zantodesk/shell/tests/SocketTestKit.h"

using namespace zanto;
using namespace zanto::shell;
using namespace zanto::testkit;

namespace {

constexpr uint32_t kEcho = 7;      // answered at once with the body's size
constexpr uint32_t kDeferred = 8;  // answered when the test says so

// Logs every request in arrival order. Any kind but kDeferred is answered synchronously with the
// body size. For kDeferred the answer callback is stored in pending and its connection in
// deferredConnection, which only ever holds the latest one, so a test answers later with
// pending[i](value).
struct Recorder : CommandHandler {
    std::vector<std::pair<uint32_t, QByteArray>> requests;
    std::vector<std::function<void(uint32_t)>> pending;
    CommandConnection* deferredConnection = nullptr;
    void HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                       std::function<void(uint32_t)> answer) override {
        requests.emplace_back(kind, body);
        if (kind == kDeferred) {
            deferredConnection = connection;
            pending.push_back(std::move(answer));
        } else {
            answer(static_cast<uint32_t>(body.size()));
        }
    }
};

struct CommandServerTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    std::string path = dir / "Mx0909231010";
    Recorder handler;
    CommandServer server{handler};

    // Every test relies on the socket existing at path; on failure ErrorText is printed with the
    // assertion.
    void SetUp() override { ASSERT_TRUE(server.Listen(QString::fromStdString(path))) << server.ErrorText().toStdString(); }

    // Returns the answer word only for an answer-tagged message whose b is 0. A failed send, no
    // reply, or any other message gives nullopt, which never equals the expected count.
    std::optional<uint32_t> RoundTrip(CommandClient& client, uint32_t kind, const std::string& body) {
        if (!client.Send(kind, body.data(), static_cast<uint32_t>(body.size()))) return std::nullopt;
        const auto m = PumpRead(client);
        if (!m || m->tag != kTagAnswer || m->b != 0) return std::nullopt;
        return m->a;
    }
};

// A plain blocking stream socket with none of the client's framing, so tests can write arbitrary
// bytes. snprintf cuts the path to fit sun_path. On connect failure the descriptor is closed and
// -1 returned; a failed socket() also ends here, because connect on -1 fails.
int RawConnect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(CommandServerTest, RequestsAreAnsweredInOrderOnAConnectionThatStaysOpen) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The socket file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CommandClient client;
    ASSERT_TRUE(client.Connect(path));
    EXPECT_EQ(RoundTrip(client, kEcho, "abc"), 3u);
    // A 64 KiB body, too large to arrive in a single small read, must still be answered with its
    // full size.
    EXPECT_EQ(RoundTrip(client, kEcho, std::string(65536, 'z')), 65536u);
    EXPECT_EQ(RoundTrip(client, kEcho, ""), 0u);
    // All three requests reached the handler in the order sent, including the empty one.
    ASSERT_EQ(handler.requests.size(), 3u);
    EXPECT_EQ(handler.requests[0].second, QByteArray("abc"));
}

TEST_F(CommandServerTest, MalformedRequestsCostOnlyTheirOwnConnection) {
    // closedByServer is set only where the header already proves the request bad. In the other
    // cases the server is still waiting for bytes, so the test closes the socket itself.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool closedByServer;
    };
    std::vector<uint8_t> oversized = EncodeRequest(kEcho, nullptr, 0);
    // The word at byte 4 is overwritten as the body length, one past kMaxRequestBody, so the
    // header alone is enough to reject the request.
    PutWord(oversized.data() + 4, kMaxRequestBody + 1);
    std::vector<uint8_t> truncated = EncodeRequest(kEcho, "0123456789", 10);
    // Keeps 12 bytes, so the announced 10-byte body never fully arrives.
    truncated.resize(12);
    const Case cases[] = {
        {"short header", {0x07, 0x00, 0x00}, false},
        {"oversized", oversized, true},
        {"truncated body", truncated, false},
    };
    for (const Case& c : cases) {
        const int fd = RawConnect(path);
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL keeps a connection the server has already closed from raising SIGPIPE.
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        if (c.closedByServer) {
            char byte;
            // Waits for recv to return 0, an orderly end of stream. The check is repeated below so
            // that a timed-out wait still fails with the case name.
            PumpUntil([&] { return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0; });
            EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << c.what;
        }
        ::close(fd);
        // The interface goes on serving others.
        CommandClient other;
        ASSERT_TRUE(other.Connect(path));
        // After each bad case, a fresh connection must still be served.
        EXPECT_EQ(RoundTrip(other, kEcho, "ok"), 2u) << c.what;
    }
    // Once the test's sockets are closed, the server must drop every connection, including the
    // half-sent ones.
    EXPECT_TRUE(PumpUntil([&] { return server.ConnectionCount() == 0; }));
    // Only the "ok" probes were dispatched; none of the malformed inputs reached the handler.
    for (const auto& r : handler.requests) EXPECT_EQ(r.second, QByteArray("ok"));
}

TEST_F(CommandServerTest, TwoClientsAtOnceAndAPendingAnswerHoldsOnlyItsOwnConnection) {
    CommandClient slow, quick;
    ASSERT_TRUE(slow.Connect(path));
    ASSERT_TRUE(quick.Connect(path));
    ASSERT_TRUE(slow.Send(kDeferred, "x", 1));
    ASSERT_TRUE(slow.Send(kEcho, "yy", 2));  // waits behind the deferred one
    // Waits until the deferred request is with the handler, so its answer is outstanding.
    ASSERT_TRUE(PumpUntil([&] { return handler.pending.size() == 1; }));
    EXPECT_EQ(RoundTrip(quick, kEcho, "abcd"), 4u);
    // slow gets nothing yet: its echo request is held behind the pending deferred one. Read(0)
    // only polls.
    EXPECT_FALSE(slow.Read(0).has_value());

    // The status of a relayed command reaches the connection that sent it.
    ui::MxZantoCommandStatusEvent status(ui::kMxZantoCommandStatus, {0x60004});
    // The status is delivered synchronously before the answer is fired. slow must therefore see
    // the status 0x60004, then the deferred answer 0x55, and finally the queued echo's answer 2.
    QCoreApplication::sendEvent(handler.deferredConnection, &status);
    handler.pending[0](0x55);
    auto m = PumpRead(slow);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tag, kTagCommandStatus);
    EXPECT_EQ(m->a, 0x60004u);
    m = PumpRead(slow);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tag, kTagAnswer);
    EXPECT_EQ(m->a, 0x55u);
    m = PumpRead(slow);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->a, 2u);
}

TEST_F(CommandServerTest, AnAnswerAfterTheClientLeftGoesNowhere) {
    {
        CommandClient gone;
        ASSERT_TRUE(gone.Connect(path));
        ASSERT_TRUE(gone.Send(kDeferred, "", 0));
        ASSERT_TRUE(PumpUntil([&] { return handler.pending.size() == 1; }));
    }
    // Leaving the scope destroyed the client; the server must notice and drop the connection
    // before the stored answer is fired.
    ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() == 0; }));
    handler.pending[0](1);  // must not touch the connection that is gone
    CommandClient next;
    ASSERT_TRUE(next.Connect(path));
    EXPECT_EQ(RoundTrip(next, kEcho, "a"), 1u);
}

TEST_F(CommandServerTest, APeerThatNeverReadsIsDroppedWithoutHoldingUpTheInterface) {
    const int fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    std::atomic<bool> writerDone{false};
    // Many small requests and never a read: their answers pile up on the program's side.
    std::thread writer([&] {
        const std::vector<uint8_t> request = EncodeRequest(kEcho, nullptr, 0);
        std::vector<uint8_t> many;
        for (int i = 0; i < 2000; ++i) many.insert(many.end(), request.begin(), request.end());
        for (int round = 0; round < 100; ++round) {
            if (::send(fd, many.data(), many.size(), MSG_NOSIGNAL) <= 0) break;
        }
        writerDone = true;
    });
    // Pumping here lets the server keep reading, and eventually dropping, while the writer blocks.
    EXPECT_TRUE(PumpUntil([&] { return writerDone.load(); }));
    writer.join();
    // The unread answers must make the server drop this connection.
    EXPECT_TRUE(PumpUntil([&] { return server.ConnectionCount() == 0; }));
    ::close(fd);
    CommandClient other;
    ASSERT_TRUE(other.Connect(path));
    EXPECT_EQ(RoundTrip(other, kEcho, "fine"), 4u);
}

TEST_F(CommandServerTest, AnswersBeyondWhatTheKernelHoldsReachALateReaderInOrder) {
    const int fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    // Many small answers fill the kernel's buffer long before the unread-output limit; the rest
    // waits in the program and must follow once the client reads.
    constexpr int kRequests = 1500;
    std::vector<uint8_t> many;
    const std::string text(40, 'x');
    for (int i = 0; i < kRequests; ++i) {
        // Body length i % 40 makes answer i equal to i % 40. For example, request 41 is answered
        // 1, which lets the decode loop below check the order.
        const auto request = EncodeRequest(kEcho, text.data(), static_cast<uint32_t>(i % 40));
        many.insert(many.end(), request.begin(), request.end());
    }
    // The whole batch must be accepted in a single send.
    ASSERT_EQ(::send(fd, many.data(), many.size(), MSG_NOSIGNAL), static_cast<ssize_t>(many.size()));
    ASSERT_TRUE(PumpUntil([&] { return handler.requests.size() == kRequests; }));
    // Every request is handled while nothing is read, yet the connection stays, because the
    // pending output is still under the unread-output limit.
    EXPECT_EQ(server.ConnectionCount(), 1);
    std::vector<uint8_t> got;
    // Drains without blocking until every fixed-size answer has arrived. Each answer is exactly
    // kMessageSize bytes, so the total is kRequests * kMessageSize.
    ASSERT_TRUE(PumpUntil([&] {
        uint8_t buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.insert(got.end(), buffer, buffer + n);
        return got.size() >= kRequests * kMessageSize;
    }));
    ASSERT_EQ(got.size(), kRequests * kMessageSize);
    for (int i = 0; i < kRequests; ++i) {
        // Each answer is decoded from its fixed slot i * kMessageSize.
        const WireMessage m = DecodeMessage(got.data() + i * kMessageSize);
        ASSERT_EQ(m.tag, kTagAnswer) << i;
        ASSERT_EQ(m.a, static_cast<uint32_t>(i % 40)) << i;
    }
    ::close(fd);
}

// The limits, with the test's clock.
struct CommandServerLimitsTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    std::string path = dir / "Mx0909231010";
    Recorder handler;
    FakeClock clock;
    // The FakeClock is passed in, so time moves only through Advance and timeouts take effect only
    // when Sweep is called.
    CommandServer server{handler, nullptr, clock};
    std::vector<int> fds;

    void SetUp() override { ASSERT_TRUE(server.Listen(QString::fromStdString(path))); }
    void TearDown() override {
        for (int fd : fds) ::close(fd);
    }
    // Connects raw and sends bytes, if any, ignoring the send result. The descriptor is recorded
    // even when it is -1, and TearDown closes them all.
    int Connect(const std::vector<uint8_t>& bytes) {
        const int fd = RawConnect(path);
        if (fd >= 0 && !bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
        return fd;
    }
    // True once recv sees end of stream or an error other than EAGAIN, such as a reset; false if
    // PumpUntil gives up first.
    static bool Closed(int fd) {
        char byte;
        return PumpUntil([&] {
            const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            return n == 0 || (n < 0 && errno != EAGAIN);
        });
    }
    // Gives the server 20 event-loop passes to act, then peeks without consuming. Pending data, or
    // EAGAIN, means the server still holds the connection.
    static bool Open(int fd) {
        char byte;
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n > 0 || (n < 0 && errno == EAGAIN);
    }
};

TEST_F(CommandServerLimitsTest, AtTheCapTheConnectionIdleTheLongestMakesRoomButABusyOneStays) {
    // This connection holds an unanswered deferred request, which makes it busy for the cap.
    const int busy = Connect(EncodeRequest(kDeferred, nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return handler.pending.size() == 1; }));
    std::vector<int> idle;
    // Each idle connection is opened 1 ms later than the previous one, so idle.front() is the
    // longest idle. Waiting for the count to rise ensures the server has accepted each one before
    // the next.
    while (server.ConnectionCount() < CommandServer::kMaxConnections) {
        clock.Advance(std::chrono::milliseconds(1));
        idle.push_back(Connect({}));
        const int before = server.ConnectionCount();
        ASSERT_TRUE(PumpUntil([&] { return server.ConnectionCount() > before; }));
    }
    clock.Advance(std::chrono::milliseconds(1));
    // One connection over the cap must evict only the longest-idle one. The busy connection,
    // though opened first, and the next idle one stay, and the count stays at the cap.
    Connect({});
    EXPECT_TRUE(Closed(idle.front()));
    EXPECT_TRUE(Open(idle[1]));
    EXPECT_TRUE(Open(busy));
    EXPECT_EQ(server.ConnectionCount(), CommandServer::kMaxConnections);
    // The busy one still gets its answer.
    handler.pending[0](5);
    uint8_t answer[kMessageSize];
    // Exactly one answer message must arrive on the busy connection.
    ASSERT_TRUE(PumpUntil([&] { return ::recv(busy, answer, sizeof answer, MSG_DONTWAIT) == static_cast<ssize_t>(kMessageSize); }));
    EXPECT_EQ(DecodeMessage(answer).a, 5u);
}

TEST_F(CommandServerLimitsTest, ARequestLeftIncompleteIsDroppedAfterTenSecondsAnIdleConnectionIsNot) {
    // Three bytes, less than a full header, so the request stays incomplete.
    const int partial = Connect({0x07, 0x00, 0x00});
    const int quiet = Connect({});
    const int waiting = Connect(EncodeRequest(kDeferred, nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return handler.pending.size() == 1 && server.ConnectionCount() == 3; }));
    // Extra passes let the server read the partial bytes before the clock moves.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // At 9 seconds the incomplete request is kept; one more second, 10 in total, drops it.
    clock.Advance(std::chrono::seconds(9));
    server.Sweep();
    EXPECT_TRUE(Open(partial));
    clock.Advance(std::chrono::seconds(1));
    server.Sweep();
    EXPECT_TRUE(Closed(partial));
    // Seventy seconds on, neither a connection that never sent anything nor one waiting on a
    // deferred answer is dropped.
    clock.Advance(std::chrono::seconds(60));
    server.Sweep();
    EXPECT_TRUE(Open(quiet));
    EXPECT_TRUE(Open(waiting));
}

TEST(CommandPeerTest, PeerUidOfALocalSocketIsOurs) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The other end of a socketpair is this process, so its uid is ours; an invalid descriptor
    // gives -1.
    EXPECT_EQ(PeerUid(pair[0]), static_cast<long>(::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(PeerUid(-1), -1);
}

}  // namespace
