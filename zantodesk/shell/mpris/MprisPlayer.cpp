/*
 * Adapts the player control to the MPRIS Player interface. Property reads query the control on
 * every call, turning milliseconds into microseconds and volume 0–100 into 0.0–1.0. Writes and
 * method calls become control commands, and bad values are answered with a bus error through the
 * host's FailCall. Each of the control's change signals runs AnnounceChanges, which rebuilds the
 * snapshot of announced properties and sends PropertiesChanged with only the entries that differ
 * from last_. The control's own Seeked is relayed in microseconds, and Position is left out of the
 * snapshot so clients read it when they need it.
 */
#include "zantodesk/shell/mpris/MprisPlayer.h"

#include <QDBusMessage>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "zantodesk/player/PlayerControl.h"
#include "zantodesk/shell/mpris/MprisModes.h"
#include "zantodesk/shell/mpris/MprisService.h"

namespace zanto::mpris {

namespace {

// Bus times are microseconds and the control's are milliseconds, so 4000 ms goes out as 4000000.
constexpr qlonglong kMicrosPerMs = 1000;
// Sent as the first argument of PropertiesChanged to name whose properties changed.
const QString kInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

}  // namespace

// host is dereferenced, so it must not be null. The adaptor is a child of the host, so registering
// the host with ExportAdaptors publishes this interface too.
MprisPlayer::MprisPlayer(MprisService* host, player::PlayerControl& control, QDBusConnection bus,
                         QString path)
    : QDBusAbstractAdaptor(host), host_(*host), control_(control), bus_(std::move(bus)), path_(std::move(path)) {
    // Seeked is the only signal of this interface; nothing else is relayed from the host.
    setAutoRelaySignals(false);
    using PC = player::PlayerControl;
    // Any of these signals causes a full recompute; the diff against last_ decides what is sent,
    // so a signal that changes nothing sends nothing.
    for (auto change : {&PC::StateChanged, &PC::TrackChanged, &PC::VolumeChanged,
                        &PC::ModeChanged, &PC::CapabilitiesChanged})
        connect(&control_, change, this, &MprisPlayer::AnnounceChanges);
    // For example, a control Seeked(4000) is emitted here as 4000000.
    connect(&control_, &PC::Seeked, this, [this](int64_t ms) { emit Seeked(ms * kMicrosPerMs); });
    // Baseline for the first diff: without it the first change would compare against an empty map
    // and announce every property.
    last_ = Announced();
}

// Any status other than Playing or Paused is reported as Stopped.
QString MprisPlayer::PlaybackStatus() const {
    switch (control_.State()) {
        case player::PlayerControl::Status::Playing: return QStringLiteral("Playing");
        case player::PlayerControl::Status::Paused: return QStringLiteral("Paused");
        default: return QStringLiteral("Stopped");
    }
}

QString MprisPlayer::LoopStatus() const { return LoopStatusOf(control_.Mode()); }

// An empty result means the text names no loop status, e.g. "Forever", and the call is answered
// with InvalidArgs.
void MprisPlayer::SetLoopStatus(const QString& status) {
    const auto mode = WithLoopStatus(control_.Mode(), status);
    if (!mode) {
        Fail(kInvalidArgs, QStringLiteral("LoopStatus is \"None\", \"Track\" or \"Playlist\", not \"%1\"").arg(status));
        return;
    }
    // SetMode is only called on a real change, so rewriting the current value emits no
    // ModeChanged.
    if (*mode != control_.Mode()) control_.SetMode(*mode);
}

void MprisPlayer::SetRate(double rate) {
    // Only normal speed exists; a rate of 0 asks for a pause.
    if (rate == 0.0) {
        control_.Pause();
        return;
    }
    // A comparison with NaN is false, so NaN lands in the error branch. Since both bounds are 1.0,
    // 1.0 is the only rate that passes, and it does nothing.
    if (!(rate >= MinimumRate() && rate <= MaximumRate()))  // NaN too
        Fail(kInvalidArgs, QStringLiteral("Rate lies between MinimumRate (%1) and MaximumRate (%2), or is 0 to "
                                          "pause; not %3")
                               .arg(MinimumRate())
                               .arg(MaximumRate())
                               .arg(rate));
}

bool MprisPlayer::Shuffle() const { return ShuffleOf(control_.Mode()); }

void MprisPlayer::SetShuffle(bool shuffle) {
    const player::PlayMode mode = WithShuffle(control_.Mode(), shuffle);
    if (mode != control_.Mode()) control_.SetMode(mode);
}

QDBusObjectPath MprisPlayer::TrackId() const {
    // A negative index means there is no current item.
    const int index = control_.Current().index;
    if (index < 0) return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // The id carries the queue index, e.g. index 1 gives /org/zanto/zantodesk/track/1; SetPosition
    // compares against it.
    return QDBusObjectPath(QStringLiteral("/org/zanto/zantodesk/track/%1").arg(index));
}

QVariantMap MprisPlayer::Metadata() const {
    const player::PlayerControl::Track track = control_.Current();
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    // With no item, only mpris:trackid is reported.
    if (track.index < 0) return m;
    if (!track.title.isEmpty()) m.insert(QStringLiteral("xesam:title"), track.title);
    if (!track.path.isEmpty())
        m.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(track.path).toString(QUrl::FullyEncoded));
    // A length of 0 or less is left out; 200000 ms is reported as 200000000.
    if (track.lengthMs > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthMs * kMicrosPerMs));
    // Sent as a one-element list because xesam:artist is a list of strings.
    if (!track.artist.isEmpty()) m.insert(QStringLiteral("xesam:artist"), QStringList{track.artist});
    if (!track.album.isEmpty()) m.insert(QStringLiteral("xesam:album"), track.album);
    return m;
}

// A control volume of 50 reads as 0.5.
double MprisPlayer::Volume() const { return control_.Volume() / 100.0; }

void MprisPlayer::SetVolume(double volume) {
    // NaN is refused first because clamp would pass it through and lround has no integer for it.
    if (std::isnan(volume)) {
        Fail(kInvalidArgs, QStringLiteral("Volume is a number, not NaN"));
        return;
    }
    // Beyond either end of the range is that end.
    const int v = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
    if (v != control_.Volume()) control_.SetVolume(v);
}

qlonglong MprisPlayer::Position() const { return control_.PositionMs() * kMicrosPerMs; }

bool MprisPlayer::CanGoNext() const { return control_.CanGoNext(); }
bool MprisPlayer::CanGoPrevious() const { return control_.CanGoPrevious(); }
bool MprisPlayer::CanPlay() const { return control_.CanPlay(); }
// What can play can also pause; the player has no item that plays without a pause.
bool MprisPlayer::CanPause() const { return control_.CanPlay(); }
bool MprisPlayer::CanSeek() const { return control_.CanSeek(); }

// Commands are forwarded as they are; any state they change comes back through the control's
// signals and AnnounceChanges.
void MprisPlayer::Play() { control_.Play(); }
void MprisPlayer::Pause() { control_.Pause(); }
void MprisPlayer::PlayPause() { control_.PlayPause(); }
void MprisPlayer::Stop() { control_.Stop(); }
void MprisPlayer::Next() { control_.Next(); }
void MprisPlayer::Previous() { control_.Previous(); }

// offset is relative, in microseconds. From 30000 ms with +5000000 the target is 35000000, which
// becomes SeekTo(35000).
void MprisPlayer::Seek(qlonglong offset) {
    if (!control_.CanSeek()) return;
    const player::PlayerControl::Track track = control_.Current();
    const qlonglong target = control_.PositionMs() * kMicrosPerMs + offset;
    // Past the end is the next item, as the desktop expects of a forward skip.
    if (track.lengthMs > 0 && target > track.lengthMs * kMicrosPerMs) {
        control_.Next();
        return;
    }
    // A negative target, such as 35000000 − 40000000, seeks to 0; integer division drops any part
    // below a millisecond.
    control_.SeekTo(std::max<qlonglong>(target, 0) / kMicrosPerMs);
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    // A stale track id (the item changed meanwhile) or a position outside the item is ignored.
    if (!control_.CanSeek() || trackId != TrackId() || position < 0) return;
    const int64_t lengthMs = control_.Current().lengthMs;
    // For example, 5000000000 on a 200000 ms item is past 200000000 and is ignored. Items with no
    // length skip this bound.
    if (lengthMs > 0 && position > lengthMs * kMicrosPerMs) return;
    control_.SeekTo(position / kMicrosPerMs);
}

void MprisPlayer::OpenUri(const QString& uri) {
    // StrictMode refuses malformed text; only file URLs get through, so an http URI fails with
    // NotSupported.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        Fail(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
             QStringLiteral("only local files (file://) can be opened: %1").arg(uri));
        return;
    }
    // The control's refusal, e.g. for a path that is not a file, becomes a Failed error.
    if (!control_.OpenFile(url.toLocalFile()))
        Fail(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
             QStringLiteral("the player did not take %1").arg(url.toLocalFile()));
}

// The host is the QDBusContext that knows which bus call is being served.
void MprisPlayer::Fail(const QString& name, const QString& message) { host_.FailCall(name, message); }

// Position is left out and is read when asked. Rate, MinimumRate, MaximumRate and CanControl
// return constants, so they have nothing to announce.
QVariantMap MprisPlayer::Announced() const {
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("LoopStatus"), LoopStatus()},
        {QStringLiteral("Shuffle"), Shuffle()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("Volume"), Volume()},
        {QStringLiteral("CanGoNext"), CanGoNext()},
        {QStringLiteral("CanGoPrevious"), CanGoPrevious()},
        {QStringLiteral("CanPlay"), CanPlay()},
        {QStringLiteral("CanPause"), CanPause()},
        {QStringLiteral("CanSeek"), CanSeek()},
    };
}

void MprisPlayer::AnnounceChanges() {
    const QVariantMap now = Announced();
    QVariantMap changed;
    // A key missing from last_ yields an invalid QVariant, which differs from any value, so it
    // counts as changed.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (last_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    last_ = now;
    // Nothing is sent when the recompute found no difference.
    if (changed.isEmpty()) return;
    // Built by hand because PropertiesChanged belongs to the Properties interface, not to this
    // adaptor's relayed signals.
    QDBusMessage signal = QDBusMessage::createSignal(
        path_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The third argument is the invalidated list; every changed value is sent in full, so it stays
    // empty.
    signal << kInterface << changed << QStringList();
    bus_.send(signal);
}

}  // namespace zanto::mpris
