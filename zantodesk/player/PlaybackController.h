#pragma once
// The player's playback: the load rule, play, pause, stop, the steps, the end of an item, seeking
// and the volume, over the play queue and a plug-in worker. Nothing here waits: the plug-in
// answers arrive as signals and a question goes on in its answer's continuation. A question names
// the queue entry it is about by the entry's id; at most one is up at a time.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <string>

#include "zantodesk/player/InfoDisplay.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/player/PlaybackPrompt.h"
#include "zantodesk/player/PluginWorker.h"

namespace zanto::player {

class PlaybackController : public QObject {
    Q_OBJECT
public:
    enum PlayState : uint8_t { kPlaying = 0, kStopped = 1, kPaused = 2 };
    enum class StepKind { None, Forward, Backward };
    static constexpr int kPlaybackTimerMs = 500;

    PlaybackController(PlayQueue& queue, PluginWorker& worker, InfoDisplay& display, PlaybackPrompt& prompt,
                       QObject* parent = nullptr);

    // The Play/Pause button acting as Play: resume when paused, else load the current entry and play.
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    // The start message: stop, then play from the first marked entry (when plug-ins exist).
    void Start();
    // Timer 100's tick: the title scroll, then a poll of the plug-in (its answer does the rest).
    void TickPlayback();
    void SeekPercent(int percent);
    void SeekMs(int64_t ms);
    // Stores the volume and sends it to the open item.
    void SetVolume(int volume);
    void ToggleTimeDisplay();
    void SetPluginsPresent(bool present) { pluginsPresent_ = present; }
    // The seek thumb is being dragged: refreshes leave the seek position alone.
    void SetSeekDragging(bool dragging) { seekDragging_ = dragging; }

    PlayState State() const { return state_; }
    bool PluginsPresent() const { return pluginsPresent_; }
    bool ShowElapsed() const { return showElapsed_; }
    int Volume() const { return volume_; }
    bool VolumeReadable() const { return volumeReadable_; }
    bool ItemOpen() const { return itemOpen_; }
    bool Loading() const { return loadToken_ != 0; }
    bool QuestionUp() const { return questionUp_; }
    bool PlaybackTimerActive() const { return timer100_.isActive(); }
    // Where the seek thumb belongs, in percent.
    int SeekPosition() const { return seekPercent_; }
    // The open item's position and duration as the plug-in last told them (0 when none).
    int64_t PositionMs() const { return itemOpen_ ? position_ : 0; }
    int64_t DurationMs() const { return itemOpen_ ? duration_ : 0; }
    // Display refresh from the last answer; the position used for the end-of-item test (-1: unusable).
    int Refresh();

signals:
    void StateChanged();
    void TrackChanged();
    void VolumeChanged();
    void Seeked(qint64 ms);
    // Parts of the display to draw again.
    void DisplayChanged(bool title, bool digits, bool texts);
    // The seek thumb moved, or the sliders' enabled states changed.
    void ControlsChanged();

private:
    struct Question {
        uint32_t entryId;
        QString text;
        uint64_t generation;  // the load it belongs to
        StepKind step;
        PlayMode t;
    };
    void BeginLoad(StepKind step, PlayMode t);
    void OnOpened(const PluginOpenResult& result);
    void OnPolled(const PluginStatus& status);
    void Ask(Question question);
    void ShowNextQuestion();
    void Answered(const Question& question, int answer);
    void Message(const QString& text);
    // Play after a load (the worker already started the item) or a resume (send: tell it now).
    void StartPlaying(bool send);
    void StepAndPlay(StepKind step, PlayMode t);
    void ResetDisplay();
    void ShowLoaded(int entry, const std::string& path, const PluginOpenResult& result);
    void SetState(PlayState state);
    void SetRates(const PluginItemInfo& info);

    PlayQueue& queue_;
    PluginWorker& worker_;
    InfoDisplay& display_;
    PlaybackPrompt& prompt_;
    QTimer timer100_;
    PlayState state_ = kStopped;
    bool pluginsPresent_ = false;
    bool showElapsed_ = true;
    bool infoMissing_ = false;
    bool seekDragging_ = false;
    bool volumeReadable_ = false;
    bool itemOpen_ = false;
    bool pollPending_ = false;
    int volume_ = 50;
    int seekPercent_ = 0;
    int32_t position_ = 0;
    int32_t duration_ = 0;
    // The open request being waited for (0: none) and what it is for.
    uint64_t loadToken_ = 0;
    uint32_t loadEntryId_ = 0;
    std::string loadPath_;
    StepKind loadStep_ = StepKind::None;
    PlayMode loadT_ = kPlayNormal;
    // The request the open item came from.
    uint64_t itemToken_ = 0;
    // Counts the commands that start or end playback; a question's continuation runs only when
    // nothing happened since it was asked.
    uint64_t generation_ = 0;
    bool questionUp_ = false;
    std::deque<Question> waiting_;
};

}  // namespace zanto::player
