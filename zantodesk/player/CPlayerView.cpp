/*
 * Builds the player's skinned client area and routes its input to a PlaybackController. The
 * constructor creates the buttons and sliders and connects the controller's signals. InitialUpdate
 * then sets the mode and skin, starts the plug-in scan and starts the controls timer. Every button
 * click, menu item and key ends in OnCommand, which either calls the controller or posts a
 * create-frame request to the enclosing window. Work that needs the plug-ins' answer is queued
 * through WhenPluginsKnown until OnPluginsScanned runs. Drops, the Open dialog and play-file
 * events all replace the queue and then call Start, mostly through a queued call.
 */
#include "zantodesk/player/CPlayerView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <optional>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "common/ui/DropAction.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "common/ui/FileFilter.h"
#include "common/ui/KeyboardNavigation.h"
#include "zantodesk/player/PlayerControlAdapter.h"
#include "zantodesk/player/PlayerKeys.h"
#include "zantodesk/player/PlayerReader.h"
#include "zantodesk/player/PlayerStrings.h"
#include "zantodesk/player/TimeText.h"
#include "zantodesk/playlist/PlaylistFiles.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/layout/SkinLayout.h"
#include "skin/SkinMessageBox.h"
#include "skin/SkinStore.h"

namespace zanto::player {

namespace {

using resources::Number;
using resources::Slot;

// Each button's command and skin picture; the mode and play buttons change theirs.
struct ButtonSkin {
    // Command passed to OnCommand; for kIdPlay and kIdMode the click handler replaces it with
    // PlayButtonId or ModeButtonId at click time.
    int id;
    // Skin slot number; ApplySkin overrides it for the mode and play buttons from the current mode
    // and play state.
    int bitmap;
    // An empty tip sets no tooltip here; SetMode and SetPlayButton set those two tooltips instead.
    const char* tip;
};
// CreateControls and ApplySkin both walk this table, and buttons_ is keyed by id, so a repeated id
// would overwrite the earlier button's map entry.
constexpr ButtonSkin kButtons[] = {
    {CPlayerView::kIdMemory, Number(Slot::PlayerMemory), "View ZANTO memory"},
    {CPlayerView::kIdAbout, Number(Slot::PlayerAbout), "About"},
    {CPlayerView::kIdHelp, Number(Slot::PlayerHelp), "Help"},
    {CPlayerView::kIdOpen, Number(Slot::PlayerOpen), "Open"},
    {CPlayerView::kIdCd, Number(Slot::PlayerCd), "View CD track information"},
    {CPlayerView::kIdExit, Number(Slot::PlayerExit), "Exit"},
    {CPlayerView::kIdPlaylist, Number(Slot::PlayerPlaylist), "View playlist editor"},
    {CPlayerView::kIdOptions, Number(Slot::PlayerOptions), "User Options"},
    {CPlayerView::kIdMinimize, Number(Slot::PlayerMinimize), "Minimize"},
    {CPlayerView::kIdMode, Number(Slot::PlayerFirstMode), ""},
    {CPlayerView::kIdNext, Number(Slot::PlayerNext), "Select next track"},
    {CPlayerView::kIdPlay, Number(Slot::PlayerPlay), ""},
    {CPlayerView::kIdPrevious, Number(Slot::PlayerPrevious), "Select previous track"},
    {CPlayerView::kIdStop, Number(Slot::PlayerStop), "Stop playing current selection"},
};
// Mode pictures are found as kFirstModeBitmap plus the mode number (mode 3 gives kFirstModeBitmap
// + 3), so the five mode slots must follow one another.
constexpr int kPauseBitmap = Number(Slot::PlayerPause), kPlayBitmap = Number(Slot::PlayerPlay),
              kFirstModeBitmap = Number(Slot::PlayerFirstMode), kSeekBitmap = Number(Slot::PlayerSeek),
              kVolumeBitmap = Number(Slot::PlayerVolume), kHitMaskBitmap = Number(Slot::PlayerHitMask),
              kBackgroundBitmap = Number(Slot::PlayerBackground);

// The process-wide file-dialog filter text (read from "sfmt", completed by the host).
std::string& FilterText() {
    // One text shared by every view: OnPluginsScanned writes it on each scan and ChooseFiles reads
    // it, so it stays empty until the first scan answers.
    static std::string text;
    return text;
}

// Reports of playlist files read for a drop or a play request: shown without waiting (they only
// have an OK button), so the drop or the request is done at once.
class PromptMessages : public playlist::PlaylistMessages {
public:
    // Keeps only a reference, so the prompt must outlive this object; ReplaceQueue uses it only
    // inside its own scope.
    explicit PromptMessages(PlaybackPrompt& prompt) : prompt_(prompt) {}
    int Show(const std::string& text, unsigned type) override {
        // The answer callback is ignored and kAnswerOk is returned at once, so PlaylistFiles
        // carries on without waiting for the user.
        prompt_.Ask(QString::fromStdString(text), type, [](int) {});
        return playlist::kAnswerOk;
    }

private:
    PlaybackPrompt& prompt_;
};

}  // namespace

// worker_ is built from options_.pluginFolder, so options_ must stay declared before worker_ for
// member initialisation to see the moved-in options.
CPlayerView::CPlayerView(PlayQueue& queue, QWidget* parent, Options options)
    : QWidget(parent), queue_(queue), options_(std::move(options)), worker_(options_.pluginFolder),
      display_(&skin::GetSkinBitmap, &skin::GetSkinFont), windowPrompt_(this) {
    // paintEvent draws the background over the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // A prompt given in the options wins; otherwise the view's own windowPrompt_ member takes the
    // questions.
    PlaybackPrompt& prompt = options_.prompt != nullptr ? *options_.prompt : windowPrompt_;
    // Parented to the view, so Qt deletes the controller with it; the destructor body still uses
    // it because children are deleted later, in the QObject destructor.
    playback_ = new PlaybackController(queue_, worker_, display_, prompt, this);
    // The stored volume is clamped before use: a stored 150 becomes 100, and -5 becomes 0.
    playback_->SetVolume(std::clamp<int32_t>(settings::ReadVolume(), 0, 100));
    // The widgets must exist before the signals below are connected, since OnStateChanged and
    // OnControlsChanged dereference playButton_, seek_ and volumeSlider_.
    CreateControls();
    control_ = new PlayerControlAdapter(*this);
    connect(playback_, &PlaybackController::StateChanged, this, &CPlayerView::OnStateChanged);
    connect(playback_, &PlaybackController::TrackChanged, this, &CPlayerView::TrackChanged);
    connect(playback_, &PlaybackController::VolumeChanged, this, &CPlayerView::VolumeChanged);
    connect(playback_, &PlaybackController::Seeked, this, &CPlayerView::Seeked);
    connect(playback_, &PlaybackController::DisplayChanged, this, &CPlayerView::UpdateParts);
    connect(playback_, &PlaybackController::ControlsChanged, this, &CPlayerView::OnControlsChanged);
    // The scan's answer arrives here; OnPluginsScanned releases everything queued by
    // WhenPluginsKnown.
    connect(&worker_, &PluginWorker::Initialised, this, &CPlayerView::OnPluginsScanned);
    // timer101_ repeats every kControlsTimerMs (100 ms) to refresh enabled states; timer102_ fires
    // once after kQueuedStartMs (1000 ms).
    timer101_.setInterval(kControlsTimerMs);
    timer102_.setInterval(kQueuedStartMs);
    timer102_.setSingleShot(true);
    connect(&timer101_, &QTimer::timeout, this, &CPlayerView::UpdateControls);
    connect(&timer102_, &QTimer::timeout, this, &CPlayerView::StartQueued);
}

// The controls timer is stopped first so UpdateControls cannot run during teardown; the volume
// written is the controller's current one.
CPlayerView::~CPlayerView() {
    timer101_.stop();
    playback_->Stop();
    settings::WriteVolume(playback_->Volume());
}

PlayerControl& CPlayerView::Control() { return *control_; }

// Returns nullptr for ids without a button, such as kIdPause or the mode identifiers from
// kIdFirstMode up.
ui::BitmapButton* CPlayerView::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void CPlayerView::CreateControls() {
    for (const ButtonSkin& b : kButtons) {
        auto* button = new ui::BitmapButton(this);
        button->SetKeyboardFocusOnly();
        // The mode and play entries have empty tips and are skipped here.
        if (*b.tip != '\0') button->setToolTip(QString::fromLatin1(b.tip));
        buttons_[b.id] = button;
        const int id = b.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            // Play and mode commands change with the play state and the mode, so they are looked
            // up when the click arrives, not when it is connected.
            if (id == kIdPlay)
                OnCommand(PlayButtonId());
            else if (id == kIdMode)
                OnCommand(ModeButtonId());
            else
                OnCommand(id);
        });
    }
    // Both ids are in kButtons, so these lookups find the buttons just created.
    playButton_ = buttons_[kIdPlay];
    modeButton_ = buttons_[kIdMode];
    seek_ = new ui::BitmapSlider(this);
    volumeSlider_ = new ui::BitmapSlider(this);
    seek_->setObjectName(QStringLiteral("Slider"));
    volumeSlider_->setObjectName(QStringLiteral("Slider"));
    connect(seek_, &ui::BitmapSlider::Scrolled, this, &CPlayerView::OnSeekScrolled);
    connect(volumeSlider_, &ui::BitmapSlider::Scrolled, this, &CPlayerView::OnVolumeScrolled);
    // contextMenuEvent finds this PlayerKeys object again with findChild; if none is found, the
    // menu just lacks the media commands.
    new PlayerKeys(*this);
    new PlayerReader(*this);
    // The navigation helper gets a callback that runs the Exit command.
    new ui::KeyboardNavigation(this, [this] { OnCommand(kIdExit); });
}

void CPlayerView::InitialUpdate() {
    // ApplySkin chooses the mode picture from queue_.Mode(), so the mode is set first; SetMode
    // emits ModeChanged only when the queue's mode differs.
    SetMode(kPlayNormal);
    ApplySkin();
    // The window shows at once; what needs the plug-ins' answers waits for them (WhenPluginsKnown).
    worker_.Initialise();
    playback_->SetSeekDragging(false);
    // Both sliders start at range 0 to 100 and disabled; OnControlsChanged and UpdateControls
    // enable them later.
    for (ui::BitmapSlider* s : {seek_, volumeSlider_}) {
        s->SetRange(0, 100, false);
        s->setEnabled(false);
    }
    SetPlayButton(false);
    timer101_.start();
    // Runs once now so the buttons are right before the first timer tick.
    UpdateControls();
    // A non-empty queue at this point is played after the single-shot delay; the whole view stays
    // disabled until StartQueued enables it.
    if (queue_.Count() > 0) {
        setEnabled(false);
        timer102_.start();
    }
}

void CPlayerView::ApplySkin() {
    // window() returns the view itself when it is top-level; only an enclosing frame gets the
    // skin's shape.
    if (QWidget* frame = window(); frame != this) {
        ui::ApplySkinShape(frame, Number(resources::Region::Player), kBackgroundBitmap, &skin::GetSkinRegion, &skin::GetSkinBitmap);
    }
    const QPixmap* background = nullptr;
    skin::GetSkinBitmap(kBackgroundBitmap, &background, nullptr, nullptr);
    // Without a background picture the view keeps its current size.
    if (background != nullptr) setFixedSize(background->size());
    const QPixmap* mask = nullptr;
    skin::GetSkinBitmap(kHitMaskBitmap, &mask, nullptr, nullptr);
    // With no mask picture the hit mask is an empty image.
    hitMask_ = mask != nullptr ? mask->toImage() : QImage();
    for (const ButtonSkin& b : kButtons) {
        int bitmap = b.bitmap;
        // For mode 2 this gives kFirstModeBitmap + 2; the play button shows Pause while
        // playActsAsPause_ is set.
        if (b.id == kIdMode) bitmap = kFirstModeBitmap + queue_.Mode();
        if (b.id == kIdPlay) bitmap = playActsAsPause_ ? kPauseBitmap : kPlayBitmap;
        ui::ApplySkinButton(buttons_[b.id], bitmap, &skin::GetSkinBitmap);
    }
    // The mode button sits where the first mode picture is placed, whichever mode shows.
    uint32_t words[2] = {0, 0};
    skin::GetSkinBitmap(kFirstModeBitmap, nullptr, nullptr, words);
    // The low 16 bits of each word are the x and y: a first word of 0x00010020 gives x = 32.
    modeButton_->MoveTo(static_cast<int>(words[0] & 0xFFFF), static_cast<int>(words[1] & 0xFFFF));
    ui::ApplySkinSlider(seek_, kSeekBitmap, &skin::GetSkinBitmap);
    ui::ApplySkinSlider(volumeSlider_, kVolumeBitmap, &skin::GetSkinBitmap);
    update();
}

void CPlayerView::SetMode(PlayMode mode) {
    // Compared before the set, so ModeChanged fires only on a real change; the tip and picture
    // below use the mode the queue stored, not the argument.
    const bool changed = mode != queue_.Mode();
    queue_.SetMode(mode);
    // kModeTips is indexed by the mode, so the queue's mode must lie inside that table.
    modeButton_->setToolTip(QString::fromLatin1(kModeTips[queue_.Mode()]));
    const QPixmap* picture = nullptr;
    const ui::SkinPalette* palette = nullptr;
    skin::GetSkinBitmap(kFirstModeBitmap + queue_.Mode(), &picture, &palette, nullptr);
    modeButton_->SetPictures(picture, palette, true);
    modeButton_->update();
    if (changed) emit ModeChanged();
}

void CPlayerView::SetPlayButton(bool actsAsPause) {
    // The flag is read later by PlayButtonId and by ApplySkin.
    playActsAsPause_ = actsAsPause;
    playButton_->setToolTip(QString::fromLatin1(actsAsPause ? kPauseTip : kPlayTip));
    const QPixmap* picture = nullptr;
    const ui::SkinPalette* palette = nullptr;
    skin::GetSkinBitmap(actsAsPause ? kPauseBitmap : kPlayBitmap, &picture, &palette, nullptr);
    playButton_->SetPictures(picture, palette, true);
    playButton_->update();
}

void CPlayerView::OnStateChanged() {
    // Only the playing state turns the button into Pause; paused and stopped both show Play.
    SetPlayButton(playback_->State() == kPlaying);
    emit StateChanged();
}

void CPlayerView::OnControlsChanged() {
    // The slider takes the controller's volume only when it goes from disabled to readable, so
    // later changes do not overwrite the user's slider.
    if (!volumeSlider_->isEnabled() && playback_->VolumeReadable()) volumeSlider_->SetPosition(playback_->Volume());
    volumeSlider_->setEnabled(playback_->VolumeReadable());
    seek_->SetPosition(playback_->SeekPosition());
    // This handler only enables the seek slider; UpdateControls disables it when playback is
    // stopped.
    if (playback_->ItemOpen()) seek_->setEnabled(true);
}

void CPlayerView::OnCommand(int id) {
    // Mode identifiers run from kIdFirstMode to kIdFirstMode + 4; offset 1 selects mode 2, and
    // offset 4 wraps to mode 0.
    if (id >= kIdFirstMode && id < kIdFirstMode + 5) {
        // The button carries the identifier that selects the next mode.
        SetMode(static_cast<PlayMode>((id - kIdFirstMode + 1) % 5));
        return;
    }
    switch (id) {
    case kIdPlay:
        playback_->Play();
        break;
    case kIdPause:
        playback_->Pause();
        break;
    case kIdStop:
        playback_->Stop();
        break;
    case kIdNext:
        playback_->Next();
        break;
    case kIdPrevious:
        playback_->Previous();
        break;
    case kIdOpen:
        OpenFiles();
        break;
    case kIdCd:
        PostCreateFrame({.kind = shell::kFrameCd});
        break;
    case kIdMemory:
        PostCreateFrame({.kind = shell::kFrameMemory, .openFlags = 7});
        break;
    case kIdPlaylist:
        PostCreateFrame({.kind = shell::kFramePlaylist});
        break;
    case kIdAbout:
        PostCreateFrame({.kind = shell::kFrameAbout, .owner = this});
        break;
    case kIdOptions:
        RunOptions();
        break;
    case kIdHelp:
        if (options_.openHelp) options_.openHelp(shell::kHelpPlayer);
        break;
    case kIdMinimize:
        window()->showMinimized();
        break;
    case kIdExit:
        // Playback stops before closing. The close is queued, so it runs after the click handler
        // returns; a top-level view closes nothing.
        playback_->Stop();
        if (window() != this) QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void CPlayerView::PostCreateFrame(const ui::CreateFrameRequest& request) {
    QWidget* frame = window();
    // A top-level view has no frame to ask, so the request is dropped.
    if (frame == this) return;
    QCoreApplication::postEvent(frame, new ui::MxCreateFrameEvent(ui::kMxCreateFrame, request));
}

void CPlayerView::OnPluginsScanned(bool hasPlugins, const QString& filterText) {
    // The filter text is replaced on every scan, including rescans after the Options dialog.
    FilterText() = filterText.toStdString();
    playback_->SetPluginsPresent(hasPlugins);
    // pluginsKnown_ is never reset, so the waiting list runs only once, after the first scan.
    if (pluginsKnown_) return;  // a rescan after the Options dialog
    pluginsKnown_ = true;
    UpdateControls();
    // The list is moved out before it runs, so whenPluginsKnown_ is left empty; later
    // WhenPluginsKnown calls run at once because pluginsKnown_ is already set.
    std::vector<std::function<void()>> waiting;
    waiting.swap(whenPluginsKnown_);
    for (const std::function<void()>& then : waiting) then();
}

// Callbacks queued before the first scan run in the order they were added.
void CPlayerView::WhenPluginsKnown(std::function<void()> then) {
    if (pluginsKnown_)
        then();
    else
        whenPluginsKnown_.push_back(std::move(then));
}

void CPlayerView::Start() {
    WhenPluginsKnown([this] { playback_->Start(); });
}

void CPlayerView::PlayFiles(const std::vector<std::string>& paths) {
    ReplaceQueue(paths);
    Start();
}

void CPlayerView::ReplaceQueue(const std::vector<std::string>& paths) {
    // Playlist files go through PlaylistFiles, which may add their entries, and their reports are
    // shown without waiting.
    queue_.Clear();
    PromptMessages messages(options_.prompt != nullptr ? *options_.prompt : windowPrompt_);
    playlist::PlaylistFiles files(queue_, messages);
    for (const std::string& path : paths) files.AddPath(path, -1);
}

void CPlayerView::TickPlayback() { playback_->TickPlayback(); }

void CPlayerView::UpdateControls() {
    // Play is enabled unless playback is stopped with nothing to play: stopped with 0 marked
    // disables it, stopped with 3 marked enables it.
    const bool stopped = State() == kStopped;
    const bool marked = PluginsPresent() && queue_.CountMarked() > 0;
    playButton_->setEnabled(!stopped || marked);
    buttons_[kIdStop]->setEnabled(!stopped);
    // Next and Previous need marked entries and plug-ins whatever the state; the mode button is
    // always enabled.
    buttons_[kIdNext]->setEnabled(marked);
    buttons_[kIdPrevious]->setEnabled(marked);
    seek_->setEnabled(!stopped);
    modeButton_->setEnabled(true);
}

void CPlayerView::StartQueued() {
    // Stopped explicitly too, because tests may call this while the timer is still pending.
    timer102_.stop();
    setEnabled(true);
    display_.SetTitle(QString::fromLatin1(kLoadingText));
    // Only the title area is repainted, to show the loading text.
    UpdateParts(true, false, false);
    // Plays through OnCommand, not Start: the controller's Play runs once the plug-ins are known.
    WhenPluginsKnown([this] { OnCommand(kIdPlay); });
}

int CPlayerView::Refresh() { return playback_->Refresh(); }

void CPlayerView::UpdateParts(bool title, bool digits, bool texts) {
    // Each flag repaints only its own rectangles; the texts flag also covers the marks area.
    if (title) update(display_.TitleRect());
    if (digits) update(display_.DigitsRect());
    if (texts) {
        update(display_.TextsRect());
        update(display_.MarksRect());
    }
}

void CPlayerView::SeekPercent(int percent) { playback_->SeekPercent(percent); }
void CPlayerView::SeekMs(int64_t ms) { playback_->SeekMs(ms); }

namespace {

// The value a slider's scroll code names, alike for both sliders: a page step takes the slider's
// own position, a released thumb the position it reports, the ends 0 and 100; other codes none.
std::optional<int> ScrolledValue(int code, int position, const ui::BitmapSlider& slider) {
    // For both sliders, kLeftEnd gives 0 and kRightEnd gives 100, while kThumbTrack falls to the
    // default and yields no value; callers handle it first.
    switch (code) {
    case ui::BitmapSlider::kPageLeft:
    case ui::BitmapSlider::kPageRight:
        return slider.Position();
    case ui::BitmapSlider::kThumbPosition:
        return position;
    case ui::BitmapSlider::kLeftEnd:
        return 0;
    case ui::BitmapSlider::kRightEnd:
        return 100;
    default:
        return std::nullopt;
    }
}

}  // namespace

void CPlayerView::OnSeekScrolled(int code, int position) {
    // While the thumb is dragged the position is left alone; it is taken when the thumb is let go.
    if (code == ui::BitmapSlider::kThumbTrack) {
        playback_->SetSeekDragging(true);
        return;
    }
    // Any other code seeks without touching the dragging flag; only the release of the thumb
    // clears it, just before the seek.
    if (code == ui::BitmapSlider::kThumbPosition) playback_->SetSeekDragging(false);
    if (const std::optional<int> percent = ScrolledValue(code, position, *seek_)) SeekPercent(*percent);
}

void CPlayerView::OnVolumeScrolled(int code, int position) {
    if (code == ui::BitmapSlider::kThumbTrack) {
        // Dragging sends only changes.
        if (position != lastVolumeSent_) {
            playback_->SetVolume(position);
            lastVolumeSent_ = position;
        }
        return;
    }
    // The release, page steps and both ends set the volume through ScrolledValue.
    if (const std::optional<int> volume = ScrolledValue(code, position, *volumeSlider_)) playback_->SetVolume(*volume);
}

void CPlayerView::SetVolume(int volume) {
    playback_->SetVolume(volume);
    // The slider shows the volume the controller holds after the call.
    volumeSlider_->SetPosition(playback_->Volume());
}

void CPlayerView::ToggleTimeDisplay() { playback_->ToggleTimeDisplay(); }

void CPlayerView::OpenFiles() {
    // The dialog lists the plug-ins' file kinds: at the first start it opens once they are known.
    if (openPending_) return;
    openPending_ = true;
    WhenPluginsKnown([this] {
        openPending_ = false;
        ChooseFiles();
    });
}

void CPlayerView::ChooseFiles() {
    // Window-modal without a loop of its own: it may open from the plug-in thread's answer.
    auto* dialog = new QFileDialog(window(), QString(), QString::fromStdString(settings::ReadLodir()));
    // The dialog is deleted when it closes, since it is heap-made and not waited on.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(zanto::ui::DialogNameFilters(FilterText()));
    connect(dialog, &QFileDialog::filesSelected, this, &CPlayerView::PlayChosen);
    dialog->open();
}

void CPlayerView::PlayChosen(const QStringList& names) {
    // Cancelling or an empty choice leaves the queue as it was.
    if (names.isEmpty()) return;
    queue_.Clear();
    // Chosen names go straight into the queue with native separators, unlike ReplaceQueue, which
    // reads them through PlaylistFiles.
    for (const QString& name : names) queue_.Add(QDir::toNativeSeparators(name).toStdString());
    // The folder of the first chosen file is stored for the next dialog.
    settings::WriteLodir(QFileInfo(names.front()).absolutePath().toStdString());
    // Start is queued, so it runs after the dialog's signal handling returns.
    QMetaObject::invokeMethod(this, &CPlayerView::Start, Qt::QueuedConnection);
}

void CPlayerView::RunOptions() {
    // Nothing happens when no Options callback is set or the dialog did not end with OK.
    if (!options_.runOptions || !options_.runOptions(window())) return;
    // The dialog stored the filter text and the plug-in choice; take them up as the host does.
    worker_.Initialise();
}

bool CPlayerView::event(QEvent* event) {
    if (auto* play = ui::MxPlayFilesEvent::As(event, ui::kMxPlayFiles)) {
        const ui::PlayFilesRequest& request = play->request;
        // Play with no paths keeps the current queue and starts it. Any other action restarts
        // playback only when something is playing or paused.
        if (request.action == ui::PlayFilesRequest::Action::Play) {
            if (!request.paths.empty()) ReplaceQueue(request.paths);
            Start();
        } else if (State() != kStopped) {
            playback_->Stop();
            OnCommand(kIdPlay);
        }
        // The event is consumed and never reaches QWidget::event.
        return true;
    }
    return QWidget::event(event);
}

void CPlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap* background = nullptr;
    skin::GetSkinBitmap(kBackgroundBitmap, &background, nullptr, nullptr);
    // The display draws over the background, which must cover the widget because of
    // WA_OpaquePaintEvent.
    if (background != nullptr) painter.drawPixmap(0, 0, *background);
    display_.Paint(painter);
}

void CPlayerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // A pixel marked for dragging takes precedence over the digits area.
        if (ui::IsDragPixel(hitMask_, at)) {
            ui::StartWindowDrag(this);
            return;
        }
        // The time display toggles only when plug-ins are present; other presses go to the base
        // class.
        if (PluginsPresent() && display_.DigitsHitArea().contains(at)) {
            ToggleTimeDisplay();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void CPlayerView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The media commands with their keys first.
    if (auto* keys = findChild<PlayerKeys*>()) keys->AddTo(menu);
    menu.addSeparator();
    for (const PlayerViewOptions::FrameWindow& w : options_.frameWindows) {
        const int kind = w.kind;
        menu.addAction(w.text, this, [this, kind] { PostCreateFrame({.kind = kind}); });
    }
    const std::pair<const char*, int> items[] = {{"Zanto Memory", kIdMemory}, {"Options", kIdOptions}, {"About", kIdAbout}};
    for (const auto& [text, id] : items) {
        const int command = id;
        menu.addAction(QString::fromLatin1(text), this, [this, command] { OnCommand(command); });
    }
    // exec blocks until the menu closes, so the stack-held menu outlives its actions' use.
    menu.exec(event->globalPos());
}

namespace {

// Local files and folders of a drop, in the order given; hidden entries are left out.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    // Null data or data without URLs gives an empty list.
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        // Missing, hidden, and entries that are neither file nor folder are skipped.
        if (!info.exists() || info.isHidden() || !(info.isFile() || info.isDir())) continue;
        paths.push_back(info.absoluteFilePath().toStdString());
    }
    return paths;
}

}  // namespace

void CPlayerView::dragEnterEvent(QDragEnterEvent* event) {
    // The decision is made once on entry; dragMoveEvent reuses the cached flag.
    dropAccepted_ = !DroppedPaths(event->mimeData()).empty();
    if (dropAccepted_) {
        ui::AnswerCopy(event);
        event->accept();
    } else {
        event->ignore();
    }
}

void CPlayerView::dragMoveEvent(QDragMoveEvent* event) {
    if (dropAccepted_) {
        ui::AnswerCopy(event);
        event->accept();
    } else {
        event->ignore();
    }
}

// The flag is reset so a later drag starts fresh.
void CPlayerView::dragLeaveEvent(QDragLeaveEvent*) { dropAccepted_ = false; }

void CPlayerView::dropEvent(QDropEvent* event) {
    dropAccepted_ = false;
    ui::AnswerCopy(event);
    event->accept();
    // The paths are computed now and captured by value, since the event and its data are gone when
    // a deferred callback runs.
    WhenPluginsKnown([this, paths = DroppedPaths(event->mimeData())] {
        // With no plug-ins the drop is accepted but has no effect.
        if (PluginsPresent()) DropPaths(paths);
    });
}

void CPlayerView::DropPaths(const std::vector<std::string>& paths) {
    // With nothing selected, the dropped paths replace the queue.
    if (queue_.CountSelected() == 0) {
        ReplaceQueue(paths);
    } else {
        // Entries selected in the playlist editor win over what was dropped: they become the
        // marked set.
        for (int i = 0; i < queue_.Count(); ++i) {
            const uint8_t flags = queue_.FlagsOf(i, IndexKind::ByEntry);
            // Every entry's flags are overwritten: a selected entry becomes only marked and all
            // others become 0; the dropped paths are not used in this branch.
            queue_.SetFlags(i, (flags & kEntrySelected) != 0 ? kEntryMarked : 0, IndexKind::ByEntry);
        }
    }
    // Start is queued, so it runs after the drop event handling returns.
    QMetaObject::invokeMethod(this, &CPlayerView::Start, Qt::QueuedConnection);
}

}  // namespace zanto::player
