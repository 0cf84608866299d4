/*
 * Keeps the player's state in public fields that tests set and inspect directly. Writing a field
 * directly emits nothing, while the commands emit the same change signals the adaptor listens to.
 * Go, used by Next, Previous and OpenFile, resets the position and emits Seeked(0), so a track
 * change also reaches the bus as a seek to the start.
 */
#pragma once
// A player that keeps its state in memory and announces every change as the player window does.
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "zantodesk/player/PlayerControl.h"

namespace zanto::testkit {

class FakePlayerControl : public player::PlayerControl {
public:
    std::vector<Track> queue;
    // -1 means the queue is empty and nothing is current.
    int current = -1;
    Status state = Status::Stopped;
    int64_t positionMs = 0;
    int volume = 50;
    player::PlayMode mode = player::kPlayNormal;
    int raised = 0;
    int quits = 0;
    QStringList opened;

    // Adds an item of the given length at the end of the queue.
    void Add(const QString& path, const QString& title, int64_t lengthMs, const QString& artist = {},
             const QString& album = {}) {
        Track t;
        // The index equals the item's position in the queue, which TrackId puts into the track's
        // path.
        t.index = static_cast<int>(queue.size());
        t.path = path;
        t.title = title;
        t.artist = artist;
        t.album = album;
        t.lengthMs = lengthMs;
        queue.push_back(t);
        // The first item added becomes current; later ones leave current alone.
        if (current < 0) current = 0;
        emit TrackChanged();
        emit CapabilitiesChanged();
    }

    void Play() override {
        if (current < 0) return;
        SetState(Status::Playing);
    }
    void Pause() override {
        // Only a playing player pauses; from Stopped this does nothing.
        if (state == Status::Playing) SetState(Status::Paused);
    }
    void PlayPause() override { state == Status::Playing ? Pause() : Play(); }
    void Stop() override {
        // The position resets even when already stopped; SetState emits only on a real change.
        positionMs = 0;
        SetState(Status::Stopped);
    }
    void Next() override {
        if (CanGoNext()) Go(current + 1);
    }
    void Previous() override {
        if (CanGoPrevious()) Go(current - 1);
    }
    void SeekTo(int64_t ms) override {
        // Clamped to 0 through the item's length, so an item with length 0 stays at 0. Seeked is
        // emitted even when the position is unchanged.
        positionMs = std::clamp<int64_t>(ms, 0, Current().lengthMs);
        emit Seeked(positionMs);
    }
    bool OpenFile(const QString& path) override {
        // Paths that are not existing files are refused, which the adaptor turns into a Failed
        // error.
        if (!QFileInfo(path).isFile()) return false;
        opened << path;
        // Opened items get length 0, so CanSeek is false for them.
        Add(path, QFileInfo(path).completeBaseName(), 0);
        Go(static_cast<int>(queue.size()) - 1);
        Play();
        return true;
    }
    int Volume() const override { return volume; }
    void SetVolume(int v) override {
        // Stored without a range check and announced on every call.
        volume = v;
        emit VolumeChanged();
    }
    player::PlayMode Mode() const override { return mode; }
    void SetMode(player::PlayMode m) override {
        mode = m;
        emit ModeChanged();
    }
    Status State() const override { return state; }
    Track Current() const override { return current < 0 ? Track{} : queue[current]; }
    int64_t PositionMs() const override { return positionMs; }
    bool CanGoNext() const override { return current + 1 < static_cast<int>(queue.size()); }
    bool CanGoPrevious() const override { return current > 0; }
    bool CanPlay() const override { return current >= 0; }
    // Seeking needs a current item with a positive length.
    bool CanSeek() const override { return current >= 0 && Current().lengthMs > 0; }
    void Raise() override { ++raised; }
    void Quit() override { ++quits; }

private:
    void SetState(Status s) {
        // Keeps a repeated state from sending a duplicate StateChanged.
        if (s == state) return;
        state = s;
        emit StateChanged();
    }
    void Go(int index) {
        current = index;
        positionMs = 0;
        emit TrackChanged();
        emit Seeked(0);
        emit CapabilitiesChanged();
    }
};

}  // namespace zanto::testkit
