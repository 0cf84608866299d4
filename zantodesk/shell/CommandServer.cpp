#include "zantodesk/shell/CommandServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "common/ui/MxEvent.h"

namespace zanto::shell {

long PeerUid(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

CommandConnection::CommandConnection(QLocalSocket* socket, CommandHandler& handler, Clock& clock, QObject* parent)
    : QObject(parent), socket_(socket), handler_(handler), clock_(clock), lastActive_(clock.Now()) {
    socket_->setParent(this);
    // Qt stops reading from the socket when this much waits unparsed, so a client that floods us
    // while a request is pending is held back by the kernel, not by our memory.
    socket_->setReadBufferSize(2 * (kRequestHeaderSize + kMaxRequestBody));
    connect(socket_, &QLocalSocket::readyRead, this, &CommandConnection::ScheduleRead);
    connect(socket_, &QLocalSocket::disconnected, this, &CommandConnection::Drop);
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError e) {
        if (e != QLocalSocket::SocketTimeoutError) Drop();
    });
    // Bytes that came with the connection were announced before anyone listened.
    ScheduleRead();
}

CommandConnection::~CommandConnection() = default;

void CommandConnection::Send(const WireMessage& message) {
    if (dropped_) return;
    lastActive_ = clock_.Now();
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

void CommandConnection::ScheduleRead() {
    // Never from within a handler of the socket: the request is served from the event loop, where
    // nothing of the socket is on the stack if the connection goes while it is served.
    if (readScheduled_ || dropped_) return;
    readScheduled_ = true;
    QMetaObject::invokeMethod(this, &CommandConnection::ReadRequest, Qt::QueuedConnection);
}

void CommandConnection::ReadRequest() {
    readScheduled_ = false;
    if (dropped_ || busy_) return;
    // At most one request's worth is taken in; the rest waits in the socket.
    const qsizetype room = static_cast<qsizetype>(kRequestHeaderSize + kMaxRequestBody) - input_.size();
    if (room > 0) {
        const QByteArray more = socket_->read(room);
        if (!more.isEmpty()) {
            if (input_.isEmpty()) incompleteSince_ = clock_.Now();
            input_ += more;
            lastActive_ = clock_.Now();
        }
    }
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
    incompleteSince_ = clock_.Now();
    busy_ = true;
    QPointer<CommandConnection> self(this);
    handler_.HandleRequest(this, kind, body, [self](uint32_t result) {
        if (self) self->Answer(result);
    });
}

void CommandConnection::Answer(uint32_t result) {
    if (!busy_) return;
    busy_ = false;
    Send({kTagAnswer, result, 0});
    // The next request, already buffered or yet to come, is served on a later turn of the loop.
    if (!input_.isEmpty() || socket_->bytesAvailable() > 0) ScheduleRead();
}

void CommandConnection::Drop() {
    if (dropped_) return;
    dropped_ = true;
    socket_->abort();
    deleteLater();
}

CommandServer::CommandServer(CommandHandler& handler, QObject* parent, Clock& clock)
    : QObject(parent), handler_(handler), clock_(clock) {
    sweep_.setInterval(kSweepMs);
    connect(&sweep_, &QTimer::timeout, this, &CommandServer::Sweep);
    acceptRest_.setSingleShot(true);
    acceptRest_.setInterval(kAcceptRestMs);
    connect(&acceptRest_, &QTimer::timeout, this, [this] {
        if (notifier_ != nullptr) notifier_->setEnabled(true);
        Accept();
    });
}

CommandServer::~CommandServer() { Close(); }

bool CommandServer::Listen(const QString& path) {
    Close();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path) {
        error_ = QStringLiteral("the socket path is too long: %1").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::unlink(name.constData());
    // Private from the first moment: nobody else can connect before the mode is set.
    const mode_t mask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(mask);
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    ::chmod(name.constData(), 0600);
    listenFd_ = fd;
    path_ = path;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CommandServer::Accept);
    sweep_.start();
    return true;
}

void CommandServer::Close() {
    if (listenFd_ < 0) return;
    sweep_.stop();
    acceptRest_.stop();
    delete notifier_;
    notifier_ = nullptr;
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
}

int CommandServer::ConnectionCount() const {
    int count = 0;
    for (const CommandConnection* c : findChildren<CommandConnection*>(Qt::FindDirectChildrenOnly))
        if (!c->IsDropped()) ++count;
    return count;
}

bool CommandServer::DropOldestIdle() {
    CommandConnection* oldest = nullptr;
    for (CommandConnection* c : findChildren<CommandConnection*>(Qt::FindDirectChildrenOnly)) {
        if (c->IsDropped() || c->IsBusy()) continue;
        if (oldest == nullptr || c->LastActive() < oldest->LastActive()) oldest = c;
    }
    if (oldest == nullptr) return false;
    oldest->Drop();
    return true;
}

void CommandServer::RestAccepting() {
    if (notifier_ != nullptr) notifier_->setEnabled(false);
    acceptRest_.start();
}

void CommandServer::Accept() {
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of descriptors or memory: the socket keeps listening. The client idle the
            // longest makes room, and accepting rests a moment instead of spinning on the error.
            DropOldestIdle();
            RestAccepting();
            return;
        }
        if (PeerUid(fd) != static_cast<long>(::getuid()) ||
            (ConnectionCount() >= kMaxConnections && !DropOldestIdle())) {
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;
            ::close(fd);
            continue;
        }
        new CommandConnection(socket, handler_, clock_, this);
    }
}

void CommandServer::Sweep() {
    const Clock::Duration now = clock_.Now();
    for (CommandConnection* c : findChildren<CommandConnection*>(Qt::FindDirectChildrenOnly)) {
        if (!c->IsDropped() && c->HasIncomplete() && now - c->IncompleteSince() >= kIncompleteLimit) c->Drop();
    }
}

}  // namespace zanto::shell
