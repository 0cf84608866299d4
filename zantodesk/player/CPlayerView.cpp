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
#include "common/ui/MxEvent.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "common/ui/FileFilter.h"
#include "common/ui/KeyboardNavigation.h"
#include "zantodesk/player/FileListBlock.h"
#include "zantodesk/player/PlayerControlAdapter.h"
#include "zantodesk/player/PlayerKeys.h"
#include "zantodesk/player/PlayerReader.h"
#include "zantodesk/player/PlayerStrings.h"
#include "zantodesk/player/TimeText.h"
#include "zantodesk/playlist/PlaylistFiles.h"
#include "zantodesk/shell/WindowKinds.h"
#include "zantodesk/skin/SkinLayout.h"
#include "zantodesk/skin/SkinMessageBox.h"
#include "zantodesk/skin/SkinStore.h"

namespace zanto::player {

namespace {

// Each button's command and skin picture; the mode and play buttons change theirs.
struct ButtonSkin {
    int id;
    int bitmap;
    const char* tip;
};
constexpr ButtonSkin kButtons[] = {
    {CPlayerView::kIdMemory, 19, "View ZANTO memory"},
    {CPlayerView::kIdAbout, 23, "About"},
    {CPlayerView::kIdHelp, 24, "Help"},
    {CPlayerView::kIdOpen, 12, "Open"},
    {CPlayerView::kIdCd, 20, "View CD track information"},
    {CPlayerView::kIdExit, 15, "Exit"},
    {CPlayerView::kIdPlaylist, 16, "View playlist editor"},
    {CPlayerView::kIdOptions, 17, "User Options"},
    {CPlayerView::kIdMinimize, 18, "Minimize"},
    {CPlayerView::kIdMode, 2, ""},
    {CPlayerView::kIdNext, 7, "Select next track"},
    {CPlayerView::kIdPlay, 9, ""},
    {CPlayerView::kIdPrevious, 10, "Select previous track"},
    {CPlayerView::kIdStop, 11, "Stop playing current selection"},
};
constexpr int kPauseBitmap = 8, kPlayBitmap = 9, kFirstModeBitmap = 2, kSeekBitmap = 13, kVolumeBitmap = 14,
              kHitMaskBitmap = 1;

// The process-wide file-dialog filter text (read from "sfmt", completed by the host).
std::string& FilterText() {
    static std::string text;
    return text;
}

// Playlist file questions go through the view's message box.
class ViewMessages : public playlist::PlaylistMessages {
public:
    explicit ViewMessages(std::function<int(const QString&, unsigned)> show) : show_(std::move(show)) {}
    int Show(const std::string& text, unsigned type) override { return show_(QString::fromStdString(text), type); }

private:
    std::function<int(const QString&, unsigned)> show_;
};

}  // namespace

CPlayerView::CPlayerView(PlayQueue& queue, QWidget* parent, Options options)
    : QWidget(parent), queue_(queue), options_(std::move(options)), host_(options_.pluginFolder),
      display_(&skin::GetSkinBitmap, &skin::GetSkinFont) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    const int32_t stored = settings::ReadVolume();
    volume_ = stored < 0 ? 0 : (stored > 100 ? 100 : stored);
    CreateControls();
    control_ = new PlayerControlAdapter(*this);
    timer100_.setInterval(kPlaybackTimerMs);
    timer101_.setInterval(kControlsTimerMs);
    timer102_.setInterval(kQueuedStartMs);
    timer102_.setSingleShot(true);
    connect(&timer100_, &QTimer::timeout, this, &CPlayerView::TickPlayback);
    connect(&timer101_, &QTimer::timeout, this, &CPlayerView::UpdateControls);
    connect(&timer102_, &QTimer::timeout, this, &CPlayerView::StartQueued);
}

CPlayerView::~CPlayerView() {
    timer100_.stop();
    timer101_.stop();
    host_.Close();
    settings::WriteVolume(volume_);
}

PlayerControl& CPlayerView::Control() { return *control_; }

ui::BitmapButton* CPlayerView::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void CPlayerView::CreateControls() {
    for (const ButtonSkin& b : kButtons) {
        auto* button = new ui::BitmapButton(this);
        button->SetKeyboardFocusOnly();
        if (*b.tip != '\0') button->setToolTip(QString::fromLatin1(b.tip));
        buttons_[b.id] = button;
        const int id = b.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (id == kIdPlay)
                OnCommand(PlayButtonId());
            else if (id == kIdMode)
                OnCommand(ModeButtonId());
            else
                OnCommand(id);
        });
    }
    playButton_ = buttons_[kIdPlay];
    modeButton_ = buttons_[kIdMode];
    seek_ = new ui::BitmapSlider(this);
    volumeSlider_ = new ui::BitmapSlider(this);
    seek_->setObjectName(QStringLiteral("Slider"));
    volumeSlider_->setObjectName(QStringLiteral("Slider"));
    connect(seek_, &ui::BitmapSlider::Scrolled, this, &CPlayerView::OnSeekScrolled);
    connect(volumeSlider_, &ui::BitmapSlider::Scrolled, this, &CPlayerView::OnVolumeScrolled);
    new PlayerKeys(*this);
    new PlayerReader(*this);
    new ui::KeyboardNavigation(this, [this] { OnCommand(kIdExit); });
}

void CPlayerView::InitialUpdate() {
    SetMode(kPlayNormal);
    ApplySkin();
    FilterText() = settings::ReadSfmt();
    host_.Initialise(&FilterText());
    seekDragging_ = false;
    for (ui::BitmapSlider* s : {seek_, volumeSlider_}) {
        s->SetRange(0, 100, false);
        s->setEnabled(false);
    }
    pluginsPresent_ = host_.HasPlugins();
    SetPlayButton(false);
    timer101_.start();
    UpdateControls();
    if (queue_.Count() > 0) {
        setEnabled(false);
        timer102_.start();
    }
}

void CPlayerView::ApplySkin() {
    if (QWidget* frame = window(); frame != this) {
        ui::ApplySkinShape(frame, skin::kPlayerRegion, 0, &skin::GetSkinRegion, &skin::GetSkinBitmap);
    }
    const QPixmap* background = nullptr;
    skin::GetSkinBitmap(0, &background, nullptr, nullptr);
    if (background != nullptr) setFixedSize(background->size());
    const QPixmap* mask = nullptr;
    skin::GetSkinBitmap(kHitMaskBitmap, &mask, nullptr, nullptr);
    hitMask_ = mask != nullptr ? mask->toImage() : QImage();
    for (const ButtonSkin& b : kButtons) {
        int bitmap = b.bitmap;
        if (b.id == kIdMode) bitmap = kFirstModeBitmap + queue_.Mode();
        if (b.id == kIdPlay) bitmap = playActsAsPause_ ? kPauseBitmap : kPlayBitmap;
        ui::ApplySkinButton(buttons_[b.id], bitmap, &skin::GetSkinBitmap);
    }
    // The mode button sits where the first mode picture is placed, whichever mode shows.
    uint32_t words[2] = {0, 0};
    skin::GetSkinBitmap(kFirstModeBitmap, nullptr, nullptr, words);
    modeButton_->MoveTo(static_cast<int>(words[0] & 0xFFFF), static_cast<int>(words[1] & 0xFFFF));
    ui::ApplySkinSlider(seek_, kSeekBitmap, &skin::GetSkinBitmap);
    ui::ApplySkinSlider(volumeSlider_, kVolumeBitmap, &skin::GetSkinBitmap);
    update();
}

void CPlayerView::SetMode(PlayMode mode) {
    const bool changed = mode != queue_.Mode();
    queue_.SetMode(mode);
    modeButton_->setToolTip(QString::fromLatin1(kModeTips[queue_.Mode()]));
    const QPixmap* picture = nullptr;
    const ui::SkinPalette* palette = nullptr;
    skin::GetSkinBitmap(kFirstModeBitmap + queue_.Mode(), &picture, &palette, nullptr);
    modeButton_->SetPictures(picture, palette, true);
    modeButton_->update();
    if (changed) emit ModeChanged();
}

void CPlayerView::SetPlayButton(bool actsAsPause) {
    playActsAsPause_ = actsAsPause;
    playButton_->setToolTip(QString::fromLatin1(actsAsPause ? kPauseTip : kPlayTip));
    const QPixmap* picture = nullptr;
    const ui::SkinPalette* palette = nullptr;
    skin::GetSkinBitmap(actsAsPause ? kPauseBitmap : kPlayBitmap, &picture, &palette, nullptr);
    playButton_->SetPictures(picture, palette, true);
    playButton_->update();
}

int CPlayerView::Ask(const QString& text, unsigned type) {
    if (options_.messageBox) return options_.messageBox(text, type);
    return skin::SkinMessageBox(text, window(), type);
}

void CPlayerView::SetState(PlayState state) {
    if (state == state_) return;
    state_ = state;
    emit StateChanged();
}

void CPlayerView::OnCommand(int id) {
    if (id >= kIdFirstMode && id < kIdFirstMode + 5) {
        // The button carries the identifier that selects the next mode.
        SetMode(static_cast<PlayMode>((id - kIdFirstMode + 1) % 5));
        return;
    }
    switch (id) {
    case kIdPlay:
        if (state_ == kPaused) {
            Play();
        } else if (state_ == kStopped && Load(StepKind::None, queue_.Mode()) == 1) {
            Play();
        }
        break;
    case kIdPause:
        Pause();
        break;
    case kIdStop:
        Stop();
        break;
    case kIdNext:
        StepAndPlay(StepKind::Forward, kPlayRepeatAll);
        break;
    case kIdPrevious:
        StepAndPlay(StepKind::Backward, kPlayRepeatAll);
        break;
    case kIdOpen:
        OpenFiles();
        break;
    case kIdCd:
        PostCreateFrame(shell::kFrameCd, 0);
        break;
    case kIdMemory:
        PostCreateFrame(shell::kFrameMemory, 7);
        break;
    case kIdPlaylist:
        PostCreateFrame(shell::kFramePlaylist, 0);
        break;
    case kIdAbout:
        PostCreateFrame(shell::kFrameAbout, reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)));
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
        Stop();
        if (window() != this) QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void CPlayerView::PostCreateFrame(int kind, intptr_t lParam) {
    QWidget* frame = window();
    if (frame == this) return;
    QCoreApplication::postEvent(frame, new ui::MxEvent(ui::kMxCreateFrame, static_cast<uintptr_t>(kind), lParam));
}

void CPlayerView::ResetDisplay() {
    display_.Reset();
    UpdateParts(true, true, true);
}

int CPlayerView::Load(StepKind step, PlayMode t) {
    for (;;) {
        if (queue_.CountMarked() == 0 || (queue_.CurrentFlags() & kEntryMarked) == 0) ResetDisplay();
        if (step == StepKind::Backward) {
            if (queue_.StepBackward(t) < 0) return 0;
        } else if (step == StepKind::Forward) {
            if (queue_.StepForward(t) < 0) return 0;
        } else if (queue_.CountMarked() == 0 ||
                   ((queue_.CurrentFlags() & kEntryMarked) == 0 && queue_.StepForward(queue_.Mode()) < 0)) {
            return 0;
        }
        const std::string path = queue_.CurrentPath();
        const int entry = queue_.CurrentEntry();
        const int32_t result = host_.OpenFile(path);
        if (result == 3) {
            std::string error;
            host_.ErrorText(error);
            Stop();
            Ask(QString::fromStdString(error), ui::kMbOk);
            return 0;
        }
        if (result != 1) {
            const int answer = Ask(QString::fromLatin1(kCannotOpenText).arg(QString::fromStdString(FileNameOf(path))), ui::kMbYesNo);
            queue_.RemoveCurrent();
            queue_.SetChanged(true);
            if (answer != ui::kIdYes) {
                ResetDisplay();
                return 0;
            }
            // The position now names the entry after the one removed: a forward step would pass
            // over it, so go on with that entry; a backward step still goes to the one before.
            if (step == StepKind::Forward) step = StepKind::None;
            continue;
        }
        ShowLoaded(entry, path);
        return 1;
    }
}

void CPlayerView::ShowLoaded(int entry, const std::string& path) {
    std::string title;
    QString text = QStringLiteral("%1. ").arg(entry + 1);
    if (host_.TextItem(HMA_DATA_TITLE, title) && !title.empty()) {
        text += QString::fromStdString(title);
    } else {
        text += QString::fromStdString(FileNameOf(path));
        const int dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) text.truncate(dot);
    }
    display_.SetTitle(text);
    std::string value;
    display_.SetType(host_.TextItem(HMA_DATA_TYPE, value) ? QString::fromStdString(value) : QString());
    int32_t stereo = 0;
    display_.SetChannel(host_.NumberItem(HMA_DATA_STEREO, stereo) ? (stereo != 0 ? 1 : 0) : InfoDisplay::kChannelUnknown);
    infoMissing_ = false;
    for (int code : {HMA_DATA_SAMPLERATE, HMA_DATA_BITRATE}) {
        value.clear();
        const bool answered = host_.TextItem(code, value);
        if (answered && value.empty()) infoMissing_ = true;
        const QString q = answered ? QString::fromStdString(value) : QString();
        code == HMA_DATA_SAMPLERATE ? display_.SetSampleRate(q) : display_.SetBitRate(q);
    }
    int32_t currentVolume = 0;
    volumeSlider_->setEnabled(host_.NumberItem(HMA_DATA_VOLUME, currentVolume));
    host_.SetNumberItem(volume_, HMA_DATA_VOLUME);
    volumeSlider_->SetPosition(volume_);
    seek_->setEnabled(true);
    UpdateParts(true, true, true);
    emit TrackChanged();
}

void CPlayerView::AskMissingInfo() {
    infoMissing_ = false;
    std::string value;
    for (int code : {HMA_DATA_SAMPLERATE, HMA_DATA_BITRATE}) {
        value.clear();
        if (!host_.TextItem(code, value)) continue;
        if (value.empty()) infoMissing_ = true;
        code == HMA_DATA_SAMPLERATE ? display_.SetSampleRate(QString::fromStdString(value))
                                    : display_.SetBitRate(QString::fromStdString(value));
    }
    UpdateParts(false, false, true);
}

void CPlayerView::Play() {
    host_.Play();
    const bool wasStopped = state_ == kStopped;
    SetState(kPlaying);
    Refresh();
    if (wasStopped) timer100_.start();
    SetPlayButton(true);
}

void CPlayerView::Pause() {
    host_.Pause();
    SetState(kPaused);
    SetPlayButton(false);
}

void CPlayerView::Stop() {
    timer100_.stop();
    host_.Close();
    SetState(kStopped);
    Refresh();
    display_.RestartScroll();
    UpdateParts(true, false, false);
    SetPlayButton(false);
    volumeSlider_->setEnabled(false);
}

void CPlayerView::StepAndPlay(StepKind step, PlayMode t) {
    Stop();
    if (Load(step, t) == 1) Play();
}

void CPlayerView::Start() {
    Stop();
    if (!pluginsPresent_) return;
    queue_.SetPosition(-1, IndexKind::ByOrder);
    queue_.SetChanged(true);
    OnCommand(kIdPlay);
}

void CPlayerView::PlayFiles(const std::vector<std::string>& paths) {
    queue_.Clear();
    queue_.AddAll(paths);
    Start();
}

void CPlayerView::TickPlayback() {
    display_.ScrollTitle(false);
    UpdateParts(true, false, false);
    if (!host_.IsOpen()) return;
    const int32_t state = host_.State();
    if (state == HMA_STATE_STOPPED) {
        const int position = Refresh();
        if (position >= host_.Duration()) StepAndPlay(StepKind::Forward, queue_.Mode());
    } else if (state == HMA_STATE_ERROR) {
        std::string error;
        host_.ErrorText(error);
        Stop();
        Ask(QString::fromStdString(error), ui::kMbOk);
    } else {
        Refresh();
    }
}

void CPlayerView::UpdateControls() {
    const bool stopped = state_ == kStopped;
    const bool marked = pluginsPresent_ && queue_.CountMarked() > 0;
    playButton_->setEnabled(!stopped || marked);
    buttons_[kIdStop]->setEnabled(!stopped);
    buttons_[kIdNext]->setEnabled(marked);
    buttons_[kIdPrevious]->setEnabled(marked);
    seek_->setEnabled(!stopped);
    modeButton_->setEnabled(true);
}

void CPlayerView::StartQueued() {
    timer102_.stop();
    setEnabled(true);
    display_.SetTitle(QString::fromLatin1(kLoadingText));
    UpdateParts(true, false, false);
    OnCommand(kIdPlay);
}

int CPlayerView::Refresh() {
    int32_t position = 0;
    int32_t duration = 0;
    if (host_.IsOpen()) {
        if (infoMissing_) AskMissingInfo();
        position = host_.Position();
        duration = host_.Duration();
    }
    const int mark = state_ == kPlaying ? 1 : (state_ == kStopped ? 0 : 1 - display_.PlayMark());
    if (mark != display_.PlayMark()) {
        display_.SetPlayMark(mark);
        update(display_.MarksRect());
    }
    if (duration == 0) {
        display_.SetTimeText(QString::fromLatin1(kNoTime));
        UpdateParts(false, true, false);
        return 0;
    }
    if (position < 0 || duration < 0) return -1;
    position = std::min(position, duration);
    if (!seekDragging_) seek_->SetPosition(static_cast<int>(static_cast<int64_t>(position) * 100 / duration));
    display_.SetTimeText(QString::fromStdString(DigitsText(position, duration, showElapsed_)));
    const QString durationText = QString::fromStdString(DurationText(duration));
    if (durationText != display_.DurationText()) {
        display_.SetDurationText(durationText);
        UpdateParts(true, false, false);
    }
    UpdateParts(false, true, false);
    return position;
}

void CPlayerView::UpdateParts(bool title, bool digits, bool texts) {
    if (title) update(display_.TitleRect());
    if (digits) update(display_.DigitsRect());
    if (texts) {
        update(display_.TextsRect());
        update(display_.MarksRect());
    }
}

int64_t CPlayerView::PositionMs() { return host_.IsOpen() ? host_.Position() : 0; }
int64_t CPlayerView::DurationMs() { return host_.IsOpen() ? host_.Duration() : 0; }

void CPlayerView::SeekPercent(int percent) {
    const int64_t duration = DurationMs();
    SeekMs(duration * percent / 100);
}

void CPlayerView::SeekMs(int64_t ms) {
    if (!host_.IsOpen()) return;
    const int64_t duration = host_.Duration();
    ms = std::clamp<int64_t>(ms, 0, duration);
    host_.MoveTo(static_cast<int32_t>(ms));
    Refresh();
    emit Seeked(ms);
}

namespace {

// The value a slider's scroll code names, alike for both sliders: a page step takes the slider's
// own position, a released thumb the position it reports, the ends 0 and 100; other codes none.
std::optional<int> ScrolledValue(int code, int position, const ui::BitmapSlider& slider) {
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
        seekDragging_ = true;
        return;
    }
    if (code == ui::BitmapSlider::kThumbPosition) seekDragging_ = false;
    if (const std::optional<int> percent = ScrolledValue(code, position, *seek_)) SeekPercent(*percent);
}

void CPlayerView::OnVolumeScrolled(int code, int position) {
    if (code == ui::BitmapSlider::kThumbTrack) {
        // Dragging sends only changes.
        if (position != lastVolumeSent_) {
            SendVolume(position);
            lastVolumeSent_ = position;
        }
        return;
    }
    if (const std::optional<int> volume = ScrolledValue(code, position, *volumeSlider_)) SendVolume(*volume);
}

void CPlayerView::SendVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    const bool changed = volume != volume_;
    volume_ = volume;
    if (host_.IsOpen()) host_.SetNumberItem(volume_, HMA_DATA_VOLUME);
    if (changed) emit VolumeChanged();
}

void CPlayerView::SetVolume(int volume) {
    SendVolume(volume);
    volumeSlider_->SetPosition(volume_);
}

void CPlayerView::ToggleTimeDisplay() {
    showElapsed_ = !showElapsed_;
    Refresh();
}

void CPlayerView::OpenFiles() {
    const QStringList names = QFileDialog::getOpenFileNames(window(), QString(), QString::fromStdString(settings::ReadLodir()),
                                                            zanto::ui::DialogNameFilters(FilterText()).join(QStringLiteral(";;")));
    if (names.isEmpty()) return;
    queue_.Clear();
    for (const QString& name : names) queue_.Add(QDir::toNativeSeparators(name).toStdString());
    settings::WriteLodir(QFileInfo(names.front()).absolutePath().toStdString());
    QMetaObject::invokeMethod(this, &CPlayerView::Start, Qt::QueuedConnection);
}

void CPlayerView::RunOptions() {
    if (!options_.runOptions || !options_.runOptions(window())) return;
    // The dialog stored the filter text and the plug-in choice; take them up as the host does.
    FilterText() = settings::ReadSfmt();
    host_.Initialise(&FilterText());
    pluginsPresent_ = host_.HasPlugins();
}

bool CPlayerView::event(QEvent* event) {
    if (ui::MxEvent::Is(event, ui::kMxPlayFiles)) {
        auto* mx = static_cast<ui::MxEvent*>(event);
        if (mx->wParam == 0) {
            if (mx->lParam != 0) {
                queue_.Clear();
                queue_.AddAll(ParseFileListBlock(reinterpret_cast<const char*>(mx->lParam)));
            }
            Start();
        } else if (mx->wParam == 1 && state_ != kStopped) {
            Stop();
            OnCommand(kIdPlay);
        }
        mx->result = 0;
        return true;
    }
    return QWidget::event(event);
}

void CPlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap* background = nullptr;
    skin::GetSkinBitmap(0, &background, nullptr, nullptr);
    if (background != nullptr) painter.drawPixmap(0, 0, *background);
    display_.Paint(painter);
}

void CPlayerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (ui::IsDragPixel(hitMask_, at)) {
            ui::StartWindowDrag(this);
            return;
        }
        if (pluginsPresent_ && display_.DigitsHitArea().contains(at)) {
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
    const std::pair<const char*, int> items[] = {
        {"Playlist", kIdPlaylist}, {"CD Track", kIdCd}, {"Zanto Memory", kIdMemory}, {"Options", kIdOptions}, {"About", kIdAbout}};
    for (const auto& [text, id] : items) {
        const int command = id;
        menu.addAction(QString::fromLatin1(text), this, [this, command] { OnCommand(command); });
    }
    menu.exec(event->globalPos());
}

namespace {

// Local files and folders of a drop, in the order given; hidden entries are left out.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (!info.exists() || info.isHidden() || !(info.isFile() || info.isDir())) continue;
        paths.push_back(info.absoluteFilePath().toStdString());
    }
    return paths;
}

}  // namespace

void CPlayerView::dragEnterEvent(QDragEnterEvent* event) {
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

void CPlayerView::dragLeaveEvent(QDragLeaveEvent*) { dropAccepted_ = false; }

void CPlayerView::dropEvent(QDropEvent* event) {
    dropAccepted_ = false;
    ui::AnswerCopy(event);
    event->accept();
    if (pluginsPresent_) DropPaths(DroppedPaths(event->mimeData()));
}

void CPlayerView::DropPaths(const std::vector<std::string>& paths) {
    if (queue_.CountSelected() == 0) {
        queue_.Clear();
        ViewMessages messages([this](const QString& text, unsigned type) { return Ask(text, type); });
        playlist::PlaylistFiles files(queue_, messages);
        for (const std::string& path : paths) files.AddPath(path, -1);
    } else {
        // Entries selected in the playlist editor win over what was dropped: they become the
        // marked set.
        for (int i = 0; i < queue_.Count(); ++i) {
            const uint8_t flags = queue_.FlagsOf(i, IndexKind::ByEntry);
            queue_.SetFlags(i, (flags & kEntrySelected) != 0 ? kEntryMarked : 0, IndexKind::ByEntry);
        }
    }
    QMetaObject::invokeMethod(this, &CPlayerView::Start, Qt::QueuedConnection);
}

}  // namespace zanto::player
