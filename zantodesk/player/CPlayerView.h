#pragma once
// The player: the main frame's client area, drawn from the skin, with fourteen buttons, the seek
// and volume sliders and the information area. The playback itself (load rule, play modes, end of
// item, questions) is its PlaybackController's, over a plug-in worker thread; the view keeps the
// widgets, the skin and the drops. Timers: 100 (playback, the controller's), 101 (control
// states), 102 (the first play of files from the command line).
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ui/CreateFrameRequest.h"
#include "zantodesk/player/InfoDisplay.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/player/PlaybackController.h"
#include "plugins/host/PluginHost.h"
#include "zantodesk/player/PluginWorker.h"
#include "zantodesk/player/WindowPrompt.h"

namespace zanto::ui {
class BitmapButton;
class BitmapSlider;
}  // namespace zanto::ui

namespace zanto::player {

class PlayerControl;

// What the program gives the player beyond its queue.
struct PlayerViewOptions {
    std::string pluginFolder = PluginHost::DefaultPluginFolder();
    // Where the player's questions and messages go; default: the skinned box, window-modal.
    PlaybackPrompt* prompt = nullptr;
    // The Options dialog (true: ended with OK, settings stored) and the help pages; the main
    // frame fills them, unset ones do nothing.
    std::function<bool(QWidget* owner)> runOptions;
    std::function<void(int context)> openHelp;
    // The windows the main frame opens by kind ("MxCreateFrame"), listed first in the context menu.
    struct FrameWindow {
        QString text;
        int kind;
    };
    std::vector<FrameWindow> frameWindows;
};

class CPlayerView : public QWidget {
    Q_OBJECT
public:
    using Options = PlayerViewOptions;
    using PlayState = PlaybackController::PlayState;
    static constexpr PlayState kPlaying = PlaybackController::kPlaying, kStopped = PlaybackController::kStopped,
                               kPaused = PlaybackController::kPaused;

    // Command identifiers.
    static constexpr int kIdPlay = 1008, kIdPause = 32771, kIdStop = 1009, kIdNext = 1010, kIdPrevious = 1011,
                         kIdMode = 1012, kIdOpen = 1054, kIdCd = 1004, kIdMemory = 1072, kIdPlaylist = 1005,
                         kIdAbout = 1068, kIdOptions = 1001, kIdHelp = 1071, kIdMinimize = 1017, kIdExit = 1016,
                         kIdFirstMode = 32772;
    static constexpr int kPlaybackTimerMs = PlaybackController::kPlaybackTimerMs, kControlsTimerMs = 100,
                         kQueuedStartMs = 1000;

    CPlayerView(PlayQueue& queue, QWidget* parent, PlayerViewOptions options = PlayerViewOptions());
    ~CPlayerView() override;

    // The steps after creation: mode, skin, sliders, timers; starts the command-line queue. The
    // host scans (and at the first start probes) the plug-ins on its own thread meanwhile.
    void InitialUpdate();
    void OnCommand(int id);
    // The start message: stop, then play from the first marked entry (when plug-ins exist).
    // Before the plug-ins are known it waits for them.
    void Start();
    // "MxPlayFiles" with files: the queue becomes these files (a playlist file adds its entries),
    // then the start message.
    void PlayFiles(const std::vector<std::string>& paths);
    void SetMode(PlayMode mode);

    // The three timers' ticks (tests call them directly).
    void TickPlayback();
    void UpdateControls();
    void StartQueued();
    // Display refresh; the position used for the end-of-item test (-1: unusable).
    int Refresh();
    // Moves to percent of the duration.
    void SeekPercent(int percent);
    void SeekMs(int64_t ms);
    void SetVolume(int volume);
    void ToggleTimeDisplay();

    PlayState State() const { return playback_->State(); }
    bool PluginsPresent() const { return playback_->PluginsPresent(); }
    // The plug-in host has answered its first scan (PluginsPresent holds from then on).
    bool PluginsKnown() const { return pluginsKnown_; }
    bool ShowElapsed() const { return playback_->ShowElapsed(); }
    int Volume() const { return playback_->Volume(); }
    PlayQueue& Queue() { return queue_; }
    PlaybackController& Playback() { return *playback_; }
    PluginWorker& Worker() { return worker_; }
    const InfoDisplay& Display() const { return display_; }
    ui::BitmapButton* Button(int id) const;
    ui::BitmapSlider* SeekSlider() const { return seek_; }
    ui::BitmapSlider* VolumeSlider() const { return volumeSlider_; }
    bool PlaybackTimerActive() const { return playback_->PlaybackTimerActive(); }
    bool QueuedStartPending() const { return timer102_.isActive(); }
    // The play button's command now (kIdPlay or kIdPause) and the mode button's.
    int PlayButtonId() const { return playActsAsPause_ ? kIdPause : kIdPlay; }
    int ModeButtonId() const { return kIdFirstMode + queue_.Mode(); }
    // The title without the duration, as shown (empty when nothing is loaded).
    QString CurrentTitle() const { return display_.Title(); }
    PlayerControl& Control();
    // The position of the open file in ms as the plug-in last told it (0 when none).
    int64_t PositionMs() const { return playback_->PositionMs(); }
    int64_t DurationMs() const { return playback_->DurationMs(); }

signals:
    void StateChanged();
    void TrackChanged();
    void VolumeChanged();
    void ModeChanged();
    void Seeked(qint64 ms);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void ApplySkin();
    void SetPlayButton(bool actsAsPause);
    void OnStateChanged();
    void OnControlsChanged();
    void OnSeekScrolled(int code, int position);
    void OnVolumeScrolled(int code, int position);
    void OpenFiles();
    // The Open dialog, and what it chose.
    void ChooseFiles();
    void PlayChosen(const QStringList& names);
    void OnPluginsScanned(bool hasPlugins, const QString& filterText);
    // Runs then now when the plug-ins are known, else once the host's first scan has answered.
    void WhenPluginsKnown(std::function<void()> then);
    void RunOptions();
    void PostCreateFrame(const ui::CreateFrameRequest& request);
    void DropPaths(const std::vector<std::string>& paths);
    // The queue becomes paths; playlist files add their entries.
    void ReplaceQueue(const std::vector<std::string>& paths);
    void UpdateParts(bool title, bool digits, bool texts);

    PlayQueue& queue_;
    Options options_;
    PluginWorker worker_;
    InfoDisplay display_;
    WindowPrompt windowPrompt_;
    PlaybackController* playback_ = nullptr;
    std::map<int, ui::BitmapButton*> buttons_;
    ui::BitmapButton* playButton_ = nullptr;
    ui::BitmapButton* modeButton_ = nullptr;
    ui::BitmapSlider* seek_ = nullptr;
    ui::BitmapSlider* volumeSlider_ = nullptr;
    QImage hitMask_;
    QTimer timer101_, timer102_;
    PlayerControl* control_ = nullptr;
    int lastVolumeSent_ = -1;
    bool dropAccepted_ = false;
    bool pluginsKnown_ = false;
    bool openPending_ = false;
    std::vector<std::function<void()>> whenPluginsKnown_;
    bool playActsAsPause_ = false;
};

}  // namespace zanto::player
