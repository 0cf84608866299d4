/*
 * Maps the controller interface onto the player view. Commands go through the view's OnCommand
 * with the ids its buttons use, and queries read the view and its queue. The view's signals are
 * forwarded, some with extra signals the view does not send itself. The view is the QObject
 * parent, so it owns the adapter.
 */
#include "zantodesk/player/PlayerControlAdapter.h"

#include <QFileInfo>

#include "zantodesk/player/CPlayerView.h"

namespace zanto::player {

PlayerControlAdapter::PlayerControlAdapter(CPlayerView& view) : PlayerControl(&view), view_(view) {
    // Playing, pausing or stopping changes what CanPlay and CanSeek answer, so the capabilities
    // are announced with every state change.
    connect(&view, &CPlayerView::StateChanged, this, [this] {
        emit StateChanged();
        emit CapabilitiesChanged();
    });
    // A new item starts at 0, which controllers see as a jump of position.
    connect(&view, &CPlayerView::TrackChanged, this, [this] {
        emit TrackChanged();
        emit Seeked(0);
    });
    connect(&view, &CPlayerView::VolumeChanged, this, &PlayerControl::VolumeChanged);
    connect(&view, &CPlayerView::ModeChanged, this, &PlayerControl::ModeChanged);
    connect(&view, &CPlayerView::Seeked, this, [this](qint64 ms) { emit Seeked(ms); });
}

void PlayerControlAdapter::Play() {
    // The guard keeps the play command from reaching the view while it plays. Pause below likewise
    // acts only while playing, so from Paused or Stopped it does nothing.
    if (view_.State() != CPlayerView::kPlaying) view_.OnCommand(CPlayerView::kIdPlay);
}

void PlayerControlAdapter::Pause() {
    if (view_.State() == CPlayerView::kPlaying) view_.OnCommand(CPlayerView::kIdPause);
}

// PlayButtonId is the command the play button stands for now, so this toggles as a click on the
// button would.
void PlayerControlAdapter::PlayPause() { view_.OnCommand(view_.PlayButtonId()); }
void PlayerControlAdapter::Stop() { view_.OnCommand(CPlayerView::kIdStop); }
void PlayerControlAdapter::Next() { view_.OnCommand(CPlayerView::kIdNext); }
void PlayerControlAdapter::Previous() { view_.OnCommand(CPlayerView::kIdPrevious); }
void PlayerControlAdapter::SeekTo(int64_t ms) { view_.SeekMs(ms); }

bool PlayerControlAdapter::OpenFile(const QString& path) {
    const QFileInfo info(path);
    // Before the plug-ins are known the file is taken; it plays once they are, if any is there.
    if (!info.isFile() || (view_.PluginsKnown() && !view_.PluginsPresent())) return false;
    // canonicalFilePath gives the absolute path with links resolved.
    view_.PlayFiles({info.canonicalFilePath().toStdString()});
    return true;
}

int PlayerControlAdapter::Volume() const { return view_.Volume(); }
void PlayerControlAdapter::SetVolume(int volume) { view_.SetVolume(volume); }
PlayMode PlayerControlAdapter::Mode() const { return view_.Queue().Mode(); }
void PlayerControlAdapter::SetMode(PlayMode mode) { view_.SetMode(mode); }

PlayerControl::Status PlayerControlAdapter::State() const {
    switch (view_.State()) {
    case CPlayerView::kPlaying:
        return Status::Playing;
    case CPlayerView::kPaused:
        return Status::Paused;
    default:
        return Status::Stopped;
    }
}

PlayerControl::Track PlayerControlAdapter::Current() const {
    Track track;
    PlayQueue& queue = view_.Queue();
    track.index = queue.CurrentEntry();
    // With no current entry the track keeps its defaults. Artist and album are never filled here.
    if (track.index < 0) return track;
    track.path = QString::fromStdString(queue.CurrentPath());
    track.title = view_.CurrentTitle();
    track.lengthMs = view_.DurationMs();
    return track;
}

int64_t PlayerControlAdapter::PositionMs() const { return view_.PositionMs(); }
bool PlayerControlAdapter::CanGoNext() const { return view_.PluginsPresent() && view_.Queue().CountMarked() > 0; }
bool PlayerControlAdapter::CanGoPrevious() const { return CanGoNext(); }
bool PlayerControlAdapter::CanPlay() const { return view_.State() != CPlayerView::kStopped || CanGoNext(); }
bool PlayerControlAdapter::CanSeek() const { return view_.State() != CPlayerView::kStopped; }

void PlayerControlAdapter::Raise() {
    QWidget* frame = view_.window();
    frame->showNormal();
    frame->raise();
    frame->activateWindow();
}

void PlayerControlAdapter::Quit() { view_.OnCommand(CPlayerView::kIdExit); }

}  // namespace zanto::player
