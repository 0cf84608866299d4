#pragma once
// What the player window offers to outside controllers (the desktop's media controls): every call
// goes through the player's own commands, so its load rule, play modes and messages hold, and
// every change of state is announced by a signal when it happens, not found by polling.
#include <QObject>
#include <QString>
#include <cstdint>

#include "zantodesk/queue/PlayQueue.h"

namespace zanto::player {

class PlayerControl : public QObject {
    Q_OBJECT
public:
    enum class Status { Stopped, Playing, Paused };
    struct Track {
        int index = -1;         // queue index of the current entry, -1 when none
        QString path;           // file path (or track file) of the entry
        QString title;          // title as the player shows it
        QString artist;         // empty when not known
        QString album;          // empty when not known
        int64_t lengthMs = 0;   // 0 when not known
    };

    using QObject::QObject;
    ~PlayerControl() override = default;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void PlayPause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    // Moves the position to ms within the current item (clamped to it).
    virtual void SeekTo(int64_t ms) = 0;
    // Queues a local file and plays it as the player does for a dropped file.
    virtual bool OpenFile(const QString& path) = 0;
    virtual int Volume() const = 0;            // 0..100
    virtual void SetVolume(int volume) = 0;
    virtual PlayMode Mode() const = 0;
    virtual void SetMode(PlayMode mode) = 0;
    virtual Status State() const = 0;
    virtual Track Current() const = 0;
    virtual int64_t PositionMs() const = 0;
    virtual bool CanGoNext() const = 0;
    virtual bool CanGoPrevious() const = 0;
    virtual bool CanPlay() const = 0;
    virtual bool CanSeek() const = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;

signals:
    void StateChanged();
    void TrackChanged();
    void VolumeChanged();
    void ModeChanged();
    // The position jumped (a seek, or a new item started) to ms.
    void Seeked(int64_t ms);
    void CapabilitiesChanged();
};

}  // namespace zanto::player
