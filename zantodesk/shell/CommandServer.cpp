#include "zantodesk/shell/CommandServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "common/ui/MxEvent.h"

namespace zanto::shell {

long PeerUid(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

CommandConnection::CommandConnection(QLocalSocket* socket, CommandHandler& handler, QObject* parent)
    : QObject(parent), socket_(socket), handler_(handler) {
    socket_->setParent(this);
    // Qt stops reading from the socket when this much waits unparsed, so a client that floods us
    // while a request is pending is held back by the kernel, not by our memory.
    socket_->setReadBufferSize(2 * (kRequestHeaderSize + kMaxRequestBody));
    connect(socket_, &QLocalSocket::readyRead, this, &CommandConnection::ReadRequests);
    connect(socket_, &QLocalSocket::disconnected, this, &CommandConnection::Drop);
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError e) {
        if (e != QLocalSocket::SocketTimeoutError) Drop();
    });
    // Bytes that came with the connection were announced before anyone listened.
    QMetaObject::invokeMethod(this, &CommandConnection::ReadRequests, Qt::QueuedConnection);
}

CommandConnection::~CommandConnection() = default;

void CommandConnection::Send(const WireMessage& message) {
    if (dropped_) return;
    const auto bytes = EncodeMessage(message);
    socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Hand the bytes to the kernel now (never blocks); what it cannot take yet waits in Qt's buffer.
    socket_->flush();
    if (socket_->bytesToWrite() > kMaxUnreadOutput) Drop();
}

bool CommandConnection::event(QEvent* event) {
    if (ui::MxEvent::Is(event, ui::kMxZantoCommandStatus)) {
        auto* mx = static_cast<ui::MxEvent*>(event);
        Send({kTagCommandStatus, static_cast<uint32_t>(mx->wParam), static_cast<uint32_t>(mx->lParam)});
        mx->result = 1;
        return true;
    }
    return QObject::event(event);
}

void CommandConnection::ReadRequests() {
    while (!dropped_ && !busy_) {
        input_ += socket_->readAll();
        if (input_.size() < static_cast<qsizetype>(kRequestHeaderSize)) return;
        const auto* head = reinterpret_cast<const uint8_t*>(input_.constData());
        const uint32_t kind = GetWord(head);
        const uint32_t size = GetWord(head + 4);
        if (size > kMaxRequestBody) {
            Drop();
            return;
        }
        const qsizetype total = static_cast<qsizetype>(kRequestHeaderSize + size);
        if (input_.size() < total) return;
        const QByteArray body = input_.mid(static_cast<qsizetype>(kRequestHeaderSize), size);
        input_.remove(0, total);
        busy_ = true;
        QPointer<CommandConnection> self(this);
        handler_.HandleRequest(this, kind, body, [self](uint32_t result) {
            if (self) self->Answer(result);
        });
        if (!self) return;
    }
}

void CommandConnection::Answer(uint32_t result) {
    if (!busy_) return;
    busy_ = false;
    Send({kTagAnswer, result, 0});
    // Requests that arrived while this one was served are already buffered.
    if (!dropped_) QMetaObject::invokeMethod(this, &CommandConnection::ReadRequests, Qt::QueuedConnection);
}

void CommandConnection::Drop() {
    if (dropped_) return;
    dropped_ = true;
    socket_->abort();
    deleteLater();
}

CommandServer::CommandServer(CommandHandler& handler, QObject* parent)
    : QObject(parent), handler_(handler), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &CommandServer::Accept);
}

CommandServer::~CommandServer() { Close(); }

bool CommandServer::Listen(const QString& path) {
    Close();
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        error_ = server_->errorString();
        return false;
    }
    path_ = path;
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return true;
}

void CommandServer::Close() {
    if (!server_->isListening()) return;
    server_->close();
    path_.clear();
}

int CommandServer::ConnectionCount() const { return static_cast<int>(findChildren<CommandConnection*>(Qt::FindDirectChildrenOnly).size()); }

void CommandServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (PeerUid(socket->socketDescriptor()) != static_cast<long>(::getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new CommandConnection(socket, handler_, this);
    }
}

}  // namespace zanto::shell
