/*
 * Checks that attaching the desktop integration to a player publishes the MPRIS name on the
 * session bus, and that destroying the player removes it. A private bus is made the session bus
 * before anything looks the session bus up.
 */
#include <QDBusConnectionInterface>

#include "zantodesk/shell/mpris/DesktopIntegration.h"
#include "zantodesk/shell/mpris/tests/MprisBusFixture.h"

namespace zanto::testkit {
namespace {

TEST(DesktopIntegration, PublishesThePlayerOnTheSessionBusForAsLongAsItLives) {
    QtApp();
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    // The session bus is looked up once per process: this test owns it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    QDBusConnection client = bus.Connect();
    const QString name = QString::fromLatin1(mpris::kServiceName);
    auto player = std::make_unique<FakePlayerControl>();
    shell::AttachDesktopIntegration(*player);
    EXPECT_TRUE(client.interface()->isServiceRegistered(name).value());
    player.reset();
    // The name disappears asynchronously, so events are served until the bus no longer reports it.
    EXPECT_TRUE(ServeUntil([&] { return !client.interface()->isServiceRegistered(name).value(); }));
}

}  // namespace
}  // namespace zanto::testkit
