#pragma once
// The player: the main frame's client area, drawn from the skin, with fourteen buttons, the seek
// and volume sliders and the information area. It plays the process-wide queue one file at a time
// through its own plug-in host and applies the play modes; three timers drive it (100: playback,
// 101: control states, 102: the first play of files from the command line).
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zantodesk/player/InfoDisplay.h"
#include "zantodesk/player/PlayQueue.h"
#include "zantodesk/player/PluginHost.h"

namespace zanto::ui {
class BitmapButton;
class BitmapSlider;
}  // namespace zanto::ui

namespace zanto::player {

class PlayerControl;

// What the program gives the player beyond its queue.
struct PlayerViewOptions {
    // Shows a message with the system's message-box type; answers the button code.
    using MessageBoxFn = std::function<int(const QString& text, unsigned type)>;
    std::string pluginFolder = PluginHost::DefaultPluginFolder();
    MessageBoxFn messageBox;  // default: the skinned message box owned by the view
    // The Options dialog (true: ended with OK, settings stored) and the help pages; the main
    // frame fills them, unset ones do nothing.
    std::function<bool(QWidget* owner)> runOptions;
    std::function<void(int context)> openHelp;
};

class CPlayerView : public QWidget {
    Q_OBJECT
public:
    using MessageBoxFn = PlayerViewOptions::MessageBoxFn;
    using Options = PlayerViewOptions;

    enum PlayState : uint8_t { kPlaying = 0, kStopped = 1, kPaused = 2 };
    enum class StepKind { None, Forward, Backward };

    // Command identifiers.
    static constexpr int kIdPlay = 1008, kIdPause = 32771, kIdStop = 1009, kIdNext = 1010, kIdPrevious = 1011,
                         kIdMode = 1012, kIdOpen = 1054, kIdCd = 1004, kIdMemory = 1072, kIdPlaylist = 1005,
                         kIdAbout = 1068, kIdOptions = 1001, kIdHelp = 1071, kIdMinimize = 1017, kIdExit = 1016,
                         kIdFirstMode = 32772;
    static constexpr int kPlaybackTimerMs = 500, kControlsTimerMs = 100, kQueuedStartMs = 1000;

    CPlayerView(PlayQueue& queue, QWidget* parent, PlayerViewOptions options = PlayerViewOptions());
    ~CPlayerView() override;

    // The steps after creation: mode, skin, host, sliders, timers; starts the command-line queue.
    void InitialUpdate();
    void OnCommand(int id);
    // The start message: stop, then play from the first marked entry (when plug-ins exist).
    void Start();
    // "MxPlayFiles" with a file list: the queue becomes these files, then the start message.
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

    PlayState State() const { return state_; }
    bool PluginsPresent() const { return pluginsPresent_; }
    bool ShowElapsed() const { return showElapsed_; }
    int Volume() const { return volume_; }
    PlayQueue& Queue() { return queue_; }
    PluginHost& Host() { return host_; }
    const InfoDisplay& Display() const { return display_; }
    ui::BitmapButton* Button(int id) const;
    ui::BitmapSlider* SeekSlider() const { return seek_; }
    ui::BitmapSlider* VolumeSlider() const { return volumeSlider_; }
    bool PlaybackTimerActive() const { return timer100_.isActive(); }
    bool QueuedStartPending() const { return timer102_.isActive(); }
    // The play button's command now (kIdPlay or kIdPause) and the mode button's.
    int PlayButtonId() const { return playActsAsPause_ ? kIdPause : kIdPlay; }
    int ModeButtonId() const { return kIdFirstMode + queue_.Mode(); }
    // The title without the duration, as shown (empty when nothing is loaded).
    QString CurrentTitle() const { return display_.Title(); }
    PlayerControl& Control();
    // The position of the open file in ms (0 when none).
    int64_t PositionMs();
    int64_t DurationMs();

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
    int Load(StepKind step, PlayMode t);
    void Play();
    void Pause();
    void Stop();
    void StepAndPlay(StepKind step, PlayMode t);
    void ResetDisplay();
    void ShowLoaded(int entry, const std::string& path);
    void AskMissingInfo();
    void OnSeekScrolled(int code, int position);
    void OnVolumeScrolled(int code, int position);
    void SendVolume(int volume);
    void OpenFiles();
    void RunOptions();
    void PostCreateFrame(int kind, intptr_t lParam);
    void DropPaths(const std::vector<std::string>& paths);
    int Ask(const QString& text, unsigned type);
    void SetState(PlayState state);
    void UpdateParts(bool title, bool digits, bool texts);

    PlayQueue& queue_;
    Options options_;
    PluginHost host_;
    InfoDisplay display_;
    std::map<int, ui::BitmapButton*> buttons_;
    ui::BitmapButton* playButton_ = nullptr;
    ui::BitmapButton* modeButton_ = nullptr;
    ui::BitmapSlider* seek_ = nullptr;
    ui::BitmapSlider* volumeSlider_ = nullptr;
    QImage hitMask_;
    QTimer timer100_, timer101_, timer102_;
    PlayerControl* control_ = nullptr;
    bool pluginsPresent_ = false;
    PlayState state_ = kStopped;
    int volume_ = 50;
    int lastVolumeSent_ = -1;
    bool seekDragging_ = false;
    bool showElapsed_ = true;
    bool infoMissing_ = false;
    bool dropAccepted_ = false;
    bool playActsAsPause_ = false;
};

}  // namespace zanto::player
