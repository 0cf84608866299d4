#pragma once
// The command socket: other programs of the user connect to a Unix-domain stream socket in the
// runtime folder and send framed requests (CommandWire.h). Served from the event loop with
// non-blocking reads and writes, so a slow, silent, malformed or vanishing client never holds up
// the interface; any number of clients may be connected.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include "zantodesk/shell/CommandWire.h"

class QLocalServer;
class QLocalSocket;

namespace zanto::shell {

class CommandConnection;

// Serves one request; calls answer exactly once, now or later (the connection reads no further
// request of this client until then). The connection may be gone by the time answer is called.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual void HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                               std::function<void(uint32_t)> answer) = 0;
};

// One client. It stands for the client towards the windows: a "MxZantoCommandStatus" event sent or
// posted to it becomes a status message (tag 2) on its socket.
class CommandConnection : public QObject {
    Q_OBJECT
public:
    // A client that lets more than this many bytes of messages pile up unread is dropped.
    static constexpr qint64 kMaxUnreadOutput = 64 * 1024;

    CommandConnection(QLocalSocket* socket, CommandHandler& handler, QObject* parent);
    ~CommandConnection() override;

    void Send(const WireMessage& message);
    bool IsBusy() const { return busy_; }

protected:
    bool event(QEvent* event) override;

private:
    void ReadRequests();
    void Answer(uint32_t result);
    void Drop();

    QLocalSocket* socket_;
    CommandHandler& handler_;
    QByteArray input_;
    bool busy_ = false;
    bool dropped_ = false;
};

class CommandServer : public QObject {
    Q_OBJECT
public:
    CommandServer(CommandHandler& handler, QObject* parent = nullptr);
    ~CommandServer() override;

    // Listens at path (a stale socket file left by a crashed copy is replaced: the caller holds the
    // single-instance lock). The socket file gets mode 0600. False with ErrorText on failure.
    bool Listen(const QString& path);
    void Close();
    QString ErrorText() const { return error_; }
    int ConnectionCount() const;

private:
    void Accept();

    CommandHandler& handler_;
    QLocalServer* server_;
    QString path_;
    QString error_;
};

// The user id of the process at the other end of a Unix-domain socket, or -1 when unknown.
long PeerUid(qintptr socketDescriptor);

}  // namespace zanto::shell
