#pragma once
// The command socket: other programs of the user connect to a Unix-domain stream socket in the
// runtime folder and send framed requests (CommandWire.h). Served from the event loop with
// non-blocking reads and writes, one request per turn of the loop, so a slow, silent, malformed,
// flooding or vanishing client never holds up the interface. At most kMaxConnections clients are
// connected (the one idle the longest makes room for a new one); a request left incomplete for
// kIncompleteLimit is dropped with its connection; and the socket keeps listening whatever accept
// answers (no descriptors left, the client gone): the socket file exists as long as the server.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

#include "common/Clock.h"
#include "zantodesk/shell/CommandWire.h"

class QSocketNotifier;

namespace zanto::shell {

class CommandConnection;

// Serves one request; calls answer exactly once, now or later (the connection reads no further
// request of this client until then), or hands the request on to a window that answers it later
// with "MxZantoCommandAnswer" sent to the connection. The connection may be gone by then.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual void HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                               std::function<void(uint32_t)> answer) = 0;
};

// One client, served on the accepted descriptor itself (non-blocking; it owns and closes it). It
// stands for the client towards the windows (ZantoCommandRequest.h): a "MxZantoCommandStatus"
// event sent or posted to it becomes a status message (tag 2) on its socket, a
// "MxZantoCommandAnswer" the answer (tag 1) to the request it serves.
class CommandConnection : public QObject {
    Q_OBJECT
public:
    // A client that lets more than this many bytes of messages pile up unread is dropped.
    static constexpr qint64 kMaxUnreadOutput = 64 * 1024;

    CommandConnection(int fd, CommandHandler& handler, Clock& clock, QObject* parent);
    ~CommandConnection() override;

    void Send(const WireMessage& message);
    bool IsBusy() const { return busy_; }
    bool IsDropped() const { return dropped_; }
    // When the connection last received or sent something.
    Clock::Duration LastActive() const { return lastActive_; }
    // Since when a request has waited incomplete (only meaningful while HasIncomplete()).
    bool HasIncomplete() const { return !input_.isEmpty() && !busy_; }
    Clock::Duration IncompleteSince() const { return incompleteSince_; }
    void Drop();

protected:
    bool event(QEvent* event) override;

private:
    // Serves at most one complete request; another one waiting is served on a later turn.
    void ReadRequest();
    void ScheduleRead();
    void Answer(uint32_t result);
    // Hands buffered output to the kernel as far as it takes it; the rest waits for writability.
    void Flush();

    int fd_;
    QSocketNotifier* readable_;
    QSocketNotifier* writable_;
    QByteArray output_;
    CommandHandler& handler_;
    Clock& clock_;
    QByteArray input_;
    Clock::Duration lastActive_{};
    Clock::Duration incompleteSince_{};
    bool busy_ = false;
    bool dropped_ = false;
    bool readScheduled_ = false;
};

class CommandServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 64;
    static constexpr std::chrono::seconds kIncompleteLimit{10};
    // How often incomplete requests are looked at, and how long accepting rests after the process
    // ran out of descriptors (the waiting clients stay in the listen queue meanwhile).
    static constexpr int kSweepMs = 1000;
    static constexpr int kAcceptRestMs = 100;

    CommandServer(CommandHandler& handler, QObject* parent = nullptr, Clock& clock = Clock::System());
    ~CommandServer() override;

    // Listens at path (a stale socket file left by a crashed copy is replaced: the caller holds the
    // single-instance lock). The socket file gets mode 0600. False with ErrorText on failure.
    bool Listen(const QString& path);
    void Close();
    bool IsListening() const { return listenFd_ >= 0; }
    QString ErrorText() const { return error_; }
    int ConnectionCount() const;
    // Drops the connections whose request has stayed incomplete for kIncompleteLimit (the sweep
    // timer calls it; tests call it after moving their clock).
    void Sweep();

private:
    void Accept();
    void RestAccepting();
    // Makes room for one more connection: drops the one idle the longest. False when all are busy.
    bool DropOldestIdle();

    CommandHandler& handler_;
    Clock& clock_;
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer sweep_;
    QTimer acceptRest_;
    QString path_;
    QString error_;
};

// The user id of the process at the other end of a Unix-domain socket, or -1 when unknown.
long PeerUid(qintptr socketDescriptor);

}  // namespace zanto::shell
