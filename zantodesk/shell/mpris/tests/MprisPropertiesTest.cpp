/*
 * Drives the player object over a test bus through the Properties interface's Set, Get and GetAll
 * and through Introspect, using the MprisBusTest fixture's player and bus helpers. A refused write
 * is checked for its exact D-Bus error name, a non-empty message and a player left untouched. An
 * accepted write is checked for a plain reply and for the PropertiesChanged payload that
 * SignalRecorder captures. Reads check values scaled from player state; for example, a volume of
 * 25 reads as 0.25.
 */
#include <QDBusArgument>
#include <cmath>
#include <limits>

#include "zantodesk/shell/mpris/tests/MprisBusFixture.h"
#include "zantodesk/shell/mpris/tests/SignalRecorder.h"

namespace zanto::testkit {
namespace {

using Status = player::PlayerControl::Status;

// D-Bus error names the service must answer with; each row of the write tests names one of them.
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
const QString kUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

TEST_F(MprisBusTest, AWriteOfTheWrongTypeOrValueIsRefusedAndChangesNothing) {
    // A known playing state, repeat-all mode and volume 40 let the checks in the loop notice any
    // partial write from a refused row.
    player.Play();
    player.mode = player::kPlayRepeatAll;
    player.volume = 40;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* property;
        QVariant value;
        QString error;
        // Rows about the root interface override this; every other row writes to the Player
        // interface.
        const QString& interface = kPlayerInterface;
    };
    // Values are refused both for being out of range and for having the wrong D-Bus type, such as
    // an integer Volume or a string Rate. Of the rates tried, only 1.0 and 0.0 pass, as the next
    // test shows. An unknown name on a known interface gives UnknownProperty; a Volume write to
    // the Root interface is UnknownProperty, while the same write to an unserved interface is
    // UnknownInterface.
    const Row rows[] = {
        {"Volume", QStringLiteral("loud"), kInvalidArgs},
        {"Volume", 1, kInvalidArgs},  // an integer, not a double
        {"Volume", nan, kInvalidArgs},
        {"LoopStatus", QStringLiteral("Forever"), kInvalidArgs},
        {"LoopStatus", QStringLiteral("track"), kInvalidArgs},
        {"LoopStatus", QString(), kInvalidArgs},
        {"LoopStatus", true, kInvalidArgs},
        {"Rate", 0.5, kInvalidArgs},
        {"Rate", 2.0, kInvalidArgs},
        {"Rate", -1.0, kInvalidArgs},
        {"Rate", nan, kInvalidArgs},
        {"Rate", std::numeric_limits<double>::infinity(), kInvalidArgs},
        {"Rate", QStringLiteral("1"), kInvalidArgs},
        {"Shuffle", QStringLiteral("true"), kInvalidArgs},
        {"Shuffle", 1, kInvalidArgs},
        {"Shuffle", QStringList{QStringLiteral("on")}, kInvalidArgs},
        {"PlaybackStatus", QStringLiteral("Paused"), kReadOnly},
        {"Position", qlonglong(5000000), kReadOnly},
        {"MinimumRate", 0.5, kReadOnly},
        {"Metadata", QVariantMap{}, kReadOnly},
        {"Fullscreen", true, kReadOnly, kRootInterface},
        {"Identity", QStringLiteral("Other"), kReadOnly, kRootInterface},
        {"Loudness", 0.5, kUnknownProperty},
        {"Volume", 0.5, kUnknownProperty, kRootInterface},
        {"Volume", 0.5, kUnknownInterface, QStringLiteral("org.mpris.MediaPlayer2.Playlists")},
    };
    for (const Row& r : rows) {
        const QDBusMessage reply = Set(QString::fromLatin1(r.property), r.value, r.interface);
        // Labels each failure with the property and the value tried.
        const std::string what = std::string(r.property) + " = " + r.value.toString().toStdString();
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << what;
        EXPECT_EQ(reply.errorName(), r.error) << what << ": " << reply.errorMessage().toStdString();
        // The reply must carry a message as well as an error name.
        EXPECT_FALSE(reply.errorMessage().isEmpty()) << what;
        EXPECT_EQ(player.mode, player::kPlayRepeatAll) << what;
        EXPECT_EQ(player.volume, 40) << what;
        EXPECT_EQ(player.state, Status::Playing) << what;
    }
}

TEST_F(MprisBusTest, AGoodWriteIsTakenAnsweredAndAnnounced) {
    // The listener is connected before Play, so the signal that Play causes can be awaited.
    SignalRecorder seen;
    ASSERT_TRUE(seen.Listen(client, QString::fromLatin1(mpris::kServiceName),
                            QString::fromLatin1(mpris::kObjectPath)));
    player.Play();
    // Waits for the announcement caused by Play, so that it is not taken for the first row's
    // announcement.
    ASSERT_TRUE(ServeUntil([&] { return !seen.changes.empty(); }));
    struct Row {
        const char* property;
        QVariant value;
        QVariantMap announced;  // empty: nothing changes
    };
    // Rows run in order and build on one another. After Shuffle is set true, setting LoopStatus
    // Track must also announce Shuffle false. Volume values outside 0 to 1 are announced clamped.
    const Row rows[] = {
        {"Volume", 0.3, {{QStringLiteral("Volume"), 0.3}}},
        {"Volume", 1.7, {{QStringLiteral("Volume"), 1.0}}},  // beyond the range: its end
        {"Volume", -0.5, {{QStringLiteral("Volume"), 0.0}}},
        {"LoopStatus", QStringLiteral("Playlist"), {{QStringLiteral("LoopStatus"), QStringLiteral("Playlist")}}},
        {"Shuffle", true, {{QStringLiteral("Shuffle"), true}}},
        {"LoopStatus", QStringLiteral("Track"),
         {{QStringLiteral("LoopStatus"), QStringLiteral("Track")}, {QStringLiteral("Shuffle"), false}}},
        {"Rate", 1.0, {}},
        {"Rate", 0.0, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}},  // a pause
    };
    for (const Row& r : rows) {
        const size_t before = seen.changes.size();
        const QDBusMessage reply = Set(QString::fromLatin1(r.property), r.value);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << r.property << ": " << reply.errorMessage().toStdString();
        // Rate 1.0 while playing changes nothing, so no signal is awaited and the next row
        // measures from the same count.
        if (r.announced.isEmpty()) continue;
        ASSERT_TRUE(ServeUntil([&] { return seen.changes.size() > before; })) << r.property;
        // The whole changed map is compared, so any extra property announced with the expected
        // ones fails the row.
        EXPECT_EQ(seen.changes.back(), r.announced) << r.property;
    }
    // Follows from the last rows: -0.5 clamps to volume 0, LoopStatus Track with Shuffle off is
    // kPlayRepeat, and Rate 0 paused playback.
    EXPECT_EQ(player.volume, 0);
    EXPECT_EQ(player.mode, player::kPlayRepeat);
    EXPECT_EQ(player.state, Status::Paused);
}

TEST_F(MprisBusTest, PropertiesAreReadOneByOneOrAllTogether) {
    player.volume = 25;
    // The player's 0 to 100 volume reads as a 0 to 1 double: 25 becomes 0.25.
    EXPECT_EQ(Get(QStringLiteral("Volume")).toDouble(), 0.25);
    // Without an interface name the property is looked up in every interface.
    EXPECT_EQ(Get(QStringLiteral("Identity"), QString()).toString(), QStringLiteral("Zanto"));

    // GetAll returns only the named interface's properties, so the root interface's Identity is
    // absent from the map.
    const QDBusMessage all = Call(kProperties, QStringLiteral("GetAll"), {kPlayerInterface});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(values.value(QStringLiteral("Volume")).toDouble(), 0.25);
    EXPECT_EQ(values.value(QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    EXPECT_EQ(values.value(QStringLiteral("MaximumRate")).toDouble(), 1.0);
    EXPECT_TRUE(values.value(QStringLiteral("CanControl")).toBool());
    EXPECT_FALSE(values.contains(QStringLiteral("Identity")));

    struct Row {
        const char* method;
        QVariantList args;
        QString error;
    };
    // An unknown property on a served interface, and any call naming an unserved interface, must
    // be told apart by error name.
    const Row rows[] = {
        {"Get", {kPlayerInterface, QStringLiteral("Loudness")}, kUnknownProperty},
        {"Get", {QStringLiteral("org.mpris.MediaPlayer2.Playlists"), QStringLiteral("Volume")}, kUnknownInterface},
        {"GetAll", {QStringLiteral("org.mpris.MediaPlayer2.Playlists")}, kUnknownInterface},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Call(kProperties, QString::fromLatin1(r.method), r.args).errorName(), r.error) << r.method;
}

TEST_F(MprisBusTest, IntrospectionDescribesEachInterfaceOnceWithItsWritableProperties) {
    const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    const QString xml = reply.arguments().value(0).toString();
    // Each interface element must appear exactly once in the introspection XML.
    for (const QString& interface : {kProperties, kPlayerInterface, kRootInterface})
        EXPECT_EQ(xml.count(QStringLiteral("<interface name=\"%1\">").arg(interface)), 1) << interface.toStdString();
    // Matched as exact XML text, so the type signature and the access value are both checked.
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"Position\" type=\"x\" access=\"read\"/>")));
}

}  // namespace
}  // namespace zanto::testkit
