/*
 * Starts dbus-daemon from a config written into a per-test temporary folder, then reads the bus
 * address the daemon prints. Connect hands out connections of this process under fresh names. The
 * destructor closes every connection made through Connect and then stops the daemon. Run starts a
 * client with DBUS_SESSION_BUS_ADDRESS pointing at this bus and spins a local event loop, so this
 * process can answer the client's calls while it waits.
 */
#pragma once
// A D-Bus daemon of one test's own, and running the desktop's command-line clients against it
// while this process keeps answering on the bus.
#include <QDBusConnection>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include "common/testing/TempDir.h"

namespace zanto::testkit {

class PrivateBus {
public:
    // If the config file cannot be written, construction stops here: no daemon starts and the
    // address stays empty.
    PrivateBus() {
        const QString dir = QString::fromStdString(folder_.Path());
        const QString config = dir + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        // The bus listens on a unix socket in the temporary folder, authenticates with EXTERNAL,
        // and lets any client send anywhere, own any name and eavesdrop.
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir)
                       .toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        // The limit only turns a daemon that never starts into a failure.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(30000)) {
        }
        // With --print-address, the daemon's first output line is its address; trimming drops the
        // newline. If no line came, the address is empty.
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Connections opened through Connect are closed by name before the daemon is stopped.
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(30000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& Address() const { return address_; }

    // A new connection of this process to the bus.
    QDBusConnection Connect() {
        // Qt reuses a connection that already carries a given name, so a new UUID name makes each
        // call open a separate connection.
        names_ << QUuid::createUuid().toString();
        return QDBusConnection::connectToBus(address_, names_.last());
    }

    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs a client program on the bus; events keep being served meanwhile.
    Result Run(const QString& program, const QStringList& args) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        process.setProcessEnvironment(env);
        QEventLoop loop;
        // The loop ends when the client finishes, when it fails to start or run, or when the guard
        // fires.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer guard;  // only turns a hang into a failure
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(60000);
        process.start(program, args);
        loop.exec();
        Result r;
        // A process still running means the guard fired. It is killed, and the default Result with
        // exitCode -1 and empty output is returned.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return r;
        }
        // A crashed client reports -1 instead of an exit code.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        r.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return r;
    }

private:
    TempDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace zanto::testkit
