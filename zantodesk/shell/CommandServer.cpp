#include "zantodesk/shell/CommandServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "common/ui/ZantoCommandRequest.h"

namespace zanto::shell {

long PeerUid(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

CommandConnection::CommandConnection(int fd, CommandHandler& handler, Clock& clock, QObject* parent)
    : QObject(parent),
      fd_(fd),
      readable_(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
      writable_(new QSocketNotifier(fd, QSocketNotifier::Write, this)),
      handler_(handler),
      clock_(clock),
      lastActive_(clock.Now()) {
    // Reading waits for ReadRequest to ask for more: while a request is served nothing is read,
    // so a client that floods us meanwhile is held back by the kernel, not by our memory.
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    connect(readable_, &QSocketNotifier::activated, this, [this] {
        readable_->setEnabled(false);
        if (!busy_) {
            ScheduleRead();
            return;
        }
        // While a request is served, only a client that left is noticed; its next request waits.
        char c;
        const ssize_t got = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Drop();
    });
    connect(writable_, &QSocketNotifier::activated, this, &CommandConnection::Flush);
    // Bytes that came with the connection were announced before anyone listened.
    ScheduleRead();
}

CommandConnection::~CommandConnection() {
    if (fd_ < 0) return;
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    ::close(fd_);
}

void CommandConnection::Send(const WireMessage& message) {
    if (dropped_) return;
    lastActive_ = clock_.Now();
    const auto bytes = EncodeMessage(message);
    output_.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    Flush();
}

void CommandConnection::Flush() {
    while (!dropped_ && !output_.isEmpty()) {
        const ssize_t sent = ::send(fd_, output_.constData(), static_cast<size_t>(output_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            output_.remove(0, static_cast<qsizetype>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Drop();  // The client is gone.
        return;
    }
    if (dropped_) return;
    if (output_.size() > kMaxUnreadOutput) {
        Drop();
        return;
    }
    writable_->setEnabled(!output_.isEmpty());
}

bool CommandConnection::event(QEvent* event) {
    // Only the typed messages: bare words under one of these names are not taken for one.
    if (auto* status = ui::MxZantoCommandStatusEvent::As(event, ui::kMxZantoCommandStatus)) {
        Send({kTagCommandStatus, status->request.word, 0});
        return true;
    }
    if (auto* later = ui::MxZantoCommandAnswerEvent::As(event, ui::kMxZantoCommandAnswer)) {
        Answer(later->request.word);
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
        const qsizetype had = input_.size();
        input_.resize(had + room);
        ssize_t got;
        do {
            got = ::recv(fd_, input_.data() + had, static_cast<size_t>(room), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        input_.resize(had + (got > 0 ? static_cast<qsizetype>(got) : 0));
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            Drop();  // End of stream or a broken connection.
            return;
        }
        if (got > 0) {
            if (had == 0) incompleteSince_ = clock_.Now();
            lastActive_ = clock_.Now();
        }
    }
    if (input_.size() < static_cast<qsizetype>(kRequestHeaderSize)) {
        readable_->setEnabled(true);
        return;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(input_.constData());
    const uint32_t kind = GetWord(head);
    const uint32_t size = GetWord(head + 4);
    if (size > kMaxRequestBody) {
        Drop();
        return;
    }
    const qsizetype total = static_cast<qsizetype>(kRequestHeaderSize + size);
    if (input_.size() < total) {
        readable_->setEnabled(true);
        return;
    }
    const QByteArray body = input_.mid(static_cast<qsizetype>(kRequestHeaderSize), size);
    input_.remove(0, total);
    incompleteSince_ = clock_.Now();
    busy_ = true;
    readable_->setEnabled(true);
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
    ScheduleRead();
}

void CommandConnection::Drop() {
    if (dropped_) return;
    dropped_ = true;
    // Notifiers are told before their descriptor goes; they go with the connection.
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    output_.clear();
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
        new CommandConnection(fd, handler_, clock_, this);
    }
}

void CommandServer::Sweep() {
    const Clock::Duration now = clock_.Now();
    for (CommandConnection* c : findChildren<CommandConnection*>(Qt::FindDirectChildrenOnly)) {
        if (!c->IsDropped() && c->HasIncomplete() && now - c->IncompleteSince() >= kIncompleteLimit) c->Drop();
    }
}

}  // namespace zanto::shell
