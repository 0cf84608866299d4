/*
 * Gives each test a private bus with a fake player of three items published on it, plus a separate
 * client connection. Call, Get and Set send real method calls to the published object. Ctl runs
 * the command-line client against the same bus. Because the service and client share the test's
 * thread, every blocking call must keep serving events.
 */
#pragma once
// A fake player published as an MPRIS player on a bus of the test's own, a client connection to
// the same bus, and the helpers to talk to the player through it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>
#include <memory>

#include "common/testing/QtApp.h"
#include "zantodesk/shell/mpris/MprisService.h"
#include "zantodesk/shell/mpris/tests/FakePlayerControl.h"
#include "zantodesk/shell/mpris/tests/PrivateBus.h"

namespace zanto::testkit {

inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");

// Serves events until done holds; the limit only turns a hang into a failure.
template <class Predicate>
bool ServeUntil(Predicate done) {
    // Up to 30000 rounds of at most 1 ms of event processing and a 1 ms sleep, so a hang fails
    // after roughly 30 seconds or more.
    for (int i = 0; i < 30000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!done()) QThread::msleep(1);
    }
    // Checked once more, so a condition met during the last round still counts.
    return done();
}

class MprisBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        // The private bus needs a running dbus-daemon; without one there is no address.
        ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
        // Lengths are 200000, 100000 and 60000 ms; only the first item has an artist and album.
        // Add makes item 0 current.
        player.Add(QStringLiteral("/music/one.mp3"), QStringLiteral("One"), 200000,
                   QStringLiteral("Band"), QStringLiteral("Album"));
        player.Add(QStringLiteral("/music/two.wav"), QStringLiteral("Two"), 100000);
        player.Add(QStringLiteral("/music/three.mid"), QStringLiteral("Three"), 60000);
        // The service gets its own connection, separate from the client's, as a desktop client
        // would have.
        service = std::make_unique<mpris::MprisService>(player, bus.Connect());
        ASSERT_TRUE(service->Start());
        // With no other player on the private bus, the plain name is expected.
        ASSERT_EQ(service->ServiceName(), QString::fromLatin1(mpris::kServiceName));
        client = bus.Connect();
        ASSERT_TRUE(client.isConnected());
    }

    // playerctl aimed at this player.
    PrivateBus::Result Ctl(QStringList args) {
        // Selects this player by the last part of its bus name.
        args.prepend(QStringLiteral("--player=zantodesk"));
        return bus.Run(QStringLiteral("playerctl"), args);
    }

    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(mpris::kServiceName),
                                                        QString::fromLatin1(mpris::kObjectPath), interface, method);
        m.setArguments(args);
        // BlockWithGui keeps serving events while it waits, so the service in this same thread can
        // answer.
        return client.call(m, QDBus::BlockWithGui);
    }
    QVariant Get(const QString& property, const QString& interface = kPlayerInterface) {
        const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, property});
        // An error reply or an empty reply gives an invalid QVariant.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QDBusMessage Set(const QString& property, const QVariant& value,
                     const QString& interface = kPlayerInterface) {
        return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {interface, property, QVariant::fromValue(QDBusVariant(value))});
    }

    // Members are destroyed in reverse order, so the service goes before the bus and the player it
    // refers to.
    FakePlayerControl player;
    PrivateBus bus;
    std::unique_ptr<mpris::MprisService> service;
    // An unconnected placeholder until SetUp connects it.
    QDBusConnection client{QString()};
};

}  // namespace zanto::testkit

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
