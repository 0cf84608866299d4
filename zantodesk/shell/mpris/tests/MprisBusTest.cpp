/*
 * Drives the published fake player over a private bus with the command-line client and raw method
 * calls. The tests check the effects both on the fake's fields and in the signals recorded on the
 * client. The fixture's queue, with lengths 200000, 100000 and 60000 ms, is the basis of the
 * numbers below.
 */
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QFile>
#include <QUrl>

#include "common/testing/TempDir.h"
#include "zantodesk/shell/mpris/tests/MprisBusFixture.h"
#include "zantodesk/shell/mpris/tests/SignalRecorder.h"

namespace zanto::testkit {
namespace {

using Status = player::PlayerControl::Status;

TEST_F(MprisBusTest, PlayerctlPlaysPausesSkipsAndStops) {
    // A new fixture player is stopped, and PlaybackStatus says so.
    EXPECT_EQ(Ctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
    Ctl({QStringLiteral("play")});
    EXPECT_EQ(player.state, Status::Playing);
    EXPECT_EQ(Ctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
    Ctl({QStringLiteral("pause")});
    EXPECT_EQ(player.state, Status::Paused);
    Ctl({QStringLiteral("play-pause")});
    EXPECT_EQ(player.state, Status::Playing);
    Ctl({QStringLiteral("next")});
    Ctl({QStringLiteral("next")});
    EXPECT_EQ(player.current, 2);
    // With current at 2 of 3 items, CanGoNext is false and Next changes nothing.
    Ctl({QStringLiteral("next")});  // at the end: nothing further
    EXPECT_EQ(player.current, 2);
    Ctl({QStringLiteral("previous")});
    EXPECT_EQ(player.current, 1);
    Ctl({QStringLiteral("stop")});
    EXPECT_EQ(player.state, Status::Stopped);
}

TEST_F(MprisBusTest, PlayerctlSeeksWithinTheItemAndPastItsEndToTheNext) {
    Ctl({QStringLiteral("play")});
    struct Row {
        const char* arg;
        int64_t positionMs;
        int current;
    };
    // The rows run in order, each starting where the last one ended: 30 s is 30000 ms, plus 5 s is
    // 35000, and minus 40 s clamps to 0. 5000 s is 5000000000 µs, past item 0's 200000000, so it
    // is ignored. 500 s forward passes the end, so the player goes to item 1 at 0.
    const Row rows[] = {
        {"30", 30000, 0},     // SetPosition on the current track
        {"5+", 35000, 0},     // Seek forward
        {"40-", 0, 0},        // Seek before the start stops at the start
        {"5000", 0, 0},       // beyond the item's length: ignored
        {"500+", 0, 1},       // past the end: the next item
    };
    for (const Row& r : rows) {
        Ctl({QStringLiteral("position"), QString::fromLatin1(r.arg)});
        EXPECT_EQ(player.positionMs, r.positionMs) << r.arg;
        EXPECT_EQ(player.current, r.current) << r.arg;
    }
}

TEST_F(MprisBusTest, PlayerctlReadsMetadataPositionVolumeAndModes) {
    player.state = Status::Paused;  // playerctl shows a stopped player at 0
    player.positionMs = 12500;  // the position is read when asked, never announced
    // The url comes from the path, and the length of 200000 ms is reported as 200000000 µs.
    EXPECT_EQ(Ctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                   QStringLiteral("{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|"
                                  "{{xesam:url}}|{{mpris:length}}")})
                  .out,
              QStringLiteral("'/org/zanto/zantodesk/track/0'|One|Band|Album|file:///music/one.mp3|200000000"));
    // 12500 ms reads back as 12.5 seconds.
    EXPECT_EQ(Ctl({QStringLiteral("position")}).out.toDouble(), 12.5);
    // The fixture's volume of 50 reads as 0.5.
    EXPECT_EQ(Ctl({QStringLiteral("volume")}).out.toDouble(), 0.5);
    EXPECT_EQ(Ctl({QStringLiteral("loop")}).out, QStringLiteral("None"));
    EXPECT_EQ(Ctl({QStringLiteral("shuffle")}).out, QStringLiteral("Off"));

    // Each write changes only its own half of the mode, so setting loop to None after shuffle On
    // still leaves shuffle on.
    Ctl({QStringLiteral("loop"), QStringLiteral("Track")});
    EXPECT_EQ(player.mode, player::kPlayRepeat);
    Ctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    EXPECT_EQ(player.mode, player::kPlayRandomRepeat);
    Ctl({QStringLiteral("loop"), QStringLiteral("None")});
    EXPECT_EQ(player.mode, player::kPlayRandom);
    EXPECT_EQ(Ctl({QStringLiteral("shuffle")}).out, QStringLiteral("On"));
    // 0.8 is scaled and rounded to 80.
    Ctl({QStringLiteral("volume"), QStringLiteral("0.8")});
    EXPECT_EQ(player.volume, 80);

    // An item the plug-ins know nothing more of carries only what is known.
    player.Next();
    player.Next();
    const QVariantMap m = qdbus_cast<QVariantMap>(Get(QStringLiteral("Metadata")));
    EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Three"));
    EXPECT_FALSE(m.contains(QStringLiteral("xesam:artist")));
    EXPECT_FALSE(m.contains(QStringLiteral("xesam:album")));
}

TEST_F(MprisBusTest, ThePlayersOwnChangesReachTheBusAsTheyHappen) {
    SignalRecorder seen;
    ASSERT_TRUE(seen.Listen(client, QString::fromLatin1(mpris::kServiceName),
                            QString::fromLatin1(mpris::kObjectPath)));
    // A press of the window's own Play button.
    player.Play();
    ASSERT_TRUE(ServeUntil([&] { return !seen.changes.empty(); }));
    // Only PlaybackStatus differs from the last snapshot, so the map holds just that.
    EXPECT_EQ(seen.changes.back(), (QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}}));

    player.Next();
    // The fake updates current before emitting TrackChanged, so Metadata and CanGoPrevious change
    // in one announcement. The CapabilitiesChanged that follows finds no difference and sends
    // nothing.
    ASSERT_TRUE(ServeUntil([&] { return seen.changes.size() >= 2 && !seen.seeks.empty(); }));
    const QVariantMap changed = seen.changes.back();
    EXPECT_TRUE(changed.value(QStringLiteral("CanGoPrevious")).toBool());
    const QVariantMap metadata = qdbus_cast<QVariantMap>(changed.value(QStringLiteral("Metadata")));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid"))).path(),
              QStringLiteral("/org/zanto/zantodesk/track/1"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 100000000);
    // Unchanged properties are left out of the announcement.
    EXPECT_FALSE(changed.contains(QStringLiteral("Volume")));
    EXPECT_EQ(seen.seeks.back(), 0);

    player.SeekTo(4000);
    ASSERT_TRUE(ServeUntil([&] { return seen.seeks.size() >= 2; }));
    // 4000 ms goes out as 4000000 µs.
    EXPECT_EQ(seen.seeks.back(), 4000000);

    // Counted first, so the wait looks only for a new announcement.
    const size_t before = seen.changes.size();
    player.SetVolume(20);
    ASSERT_TRUE(ServeUntil([&] { return seen.changes.size() > before; }));
    // A volume of 20 is announced as 0.2.
    EXPECT_EQ(seen.changes.back(), (QVariantMap{{QStringLiteral("Volume"), 0.2}}));
}

TEST_F(MprisBusTest, RequestsOutsideWhatThePlayerTakesAreRefusedOrIgnored) {
    TempDir dir;
    const QString song = QString::fromStdString(dir / "song.mp3");
    // An empty file is enough, because the fake only checks that the path is a file.
    QFile(song).open(QIODevice::WriteOnly);

    const QDBusMessage web = Call(kPlayerInterface, QStringLiteral("OpenUri"), {QStringLiteral("http://example.org/a.mp3")});
    // A non-file URI is refused before the player is asked.
    EXPECT_EQ(web.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    const QDBusMessage missing = Call(kPlayerInterface, QStringLiteral("OpenUri"),
                                      {QUrl::fromLocalFile(QString::fromStdString(dir / "none.mp3")).toString()});
    // A missing file is refused by the player, so the call gets Failed and nothing is recorded as
    // opened.
    EXPECT_EQ(missing.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    EXPECT_TRUE(player.opened.isEmpty());
    const QDBusMessage local = Call(kPlayerInterface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(song).toString()});
    EXPECT_EQ(local.type(), QDBusMessage::ReplyMessage) << local.errorMessage().toStdString();
    EXPECT_EQ(player.opened, QStringList{song});
    // The opened file is appended as item 3 and made current.
    EXPECT_EQ(player.current, 3);

    // A position for an item that is no longer current changes nothing.
    player.positionMs = 0;
    // Track id 0 no longer names the current item, so SetPosition is ignored.
    Call(kPlayerInterface, QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/zanto/zantodesk/track/0"))), qlonglong(5000000)});
    EXPECT_EQ(player.positionMs, 0);

    // "Forever" names no loop status; the InvalidArgs reply leaves the mode unchanged.
    Set(QStringLiteral("LoopStatus"), QStringLiteral("Forever"));
    EXPECT_EQ(player.mode, player::kPlayNormal);
    // 1.7 is clamped to 100, and -0.5 to 0.
    Set(QStringLiteral("Volume"), 1.7);
    EXPECT_EQ(player.volume, 100);
    Set(QStringLiteral("Volume"), -0.5);
    EXPECT_EQ(player.volume, 0);
    // A rate of 0 pauses; the player has been playing since OpenUri.
    Set(QStringLiteral("Rate"), 0.0);
    EXPECT_EQ(player.state, Status::Paused);
}

TEST_F(MprisBusTest, TheRootInterfaceNamesTheEntryRaisesAndQuits) {
    // Root properties are read through the same Properties adaptor by naming the root interface.
    EXPECT_EQ(Get(QStringLiteral("Identity"), kRootInterface).toString(), QStringLiteral("Zanto"));
    EXPECT_EQ(Get(QStringLiteral("DesktopEntry"), kRootInterface).toString(), QStringLiteral("zantodesk"));
    EXPECT_TRUE(Get(QStringLiteral("CanRaise"), kRootInterface).toBool());
    Call(kRootInterface, QStringLiteral("Raise"));
    EXPECT_EQ(player.raised, 1);
    Call(kRootInterface, QStringLiteral("Quit"));
    EXPECT_EQ(player.quits, 1);
}

TEST_F(MprisBusTest, ASecondPlayerOnTheBusTakesAnInstanceName) {
    FakePlayerControl other;
    mpris::MprisService second(other, bus.Connect());
    // The fixture's service already holds the plain name, so this one falls back to the instance
    // name.
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.ServiceName().startsWith(QStringLiteral("org.mpris.MediaPlayer2.zantodesk.instance")))
        << second.ServiceName().toStdString();
}

TEST(MprisService, WithoutABusNothingIsPublished) {
    QtApp();
    FakePlayerControl player;
    // The socket path does not exist, so the connection never connects and Start stops at its
    // connection check.
    mpris::MprisService service(player, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                      QStringLiteral("no-bus")));
    EXPECT_FALSE(service.Start());
    EXPECT_TRUE(service.ServiceName().isEmpty());
    // Removes the named connection so a later connectToBus with this name starts fresh.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace zanto::testkit
