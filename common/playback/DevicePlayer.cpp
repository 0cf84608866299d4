/*
 * Implements the device-backed player. Each command goes through Check, which records a failed
 * result, and status answers fall back to the values last read when a query fails. With
 * openInBackground, OpenFile starts a loader thread that only builds the decoder and hands it over
 * under loadMutex_. Every public call then passes through Loading, which, once the loader has
 * finished, joins it, opens the device on that decoder on the calling thread and replays the kept
 * mode and seek. The loader is joined before a new OpenFile and in the destructor, because it
 * writes members of this object.
 */
#include "common/playback/DevicePlayer.h"

#include "plugins/contract/HmaPlugin.h"

namespace zanto::playback {

namespace {

// Any mode other than Stop or Pause reports playing.
int32_t StateOf(Mode mode) {
    switch (mode) {
        case Mode::Stop: return HMA_STATE_STOPPED;
        case Mode::Pause: return HMA_STATE_PAUSED;
        default: return HMA_STATE_PLAYING;
    }
}

}  // namespace

DevicePlayer::DevicePlayer(DevicePlayerSetup setup)
    : setup_(std::move(setup)),
      device_(setup_.output),
      volume_(setup_.mixer ? std::make_unique<CMixerVolume>(setup_.mixer)
                           : std::make_unique<CMixerVolume>()) {}

DevicePlayer::~DevicePlayer() {
    // The loader cannot be stopped part-way; its work is bounded by the reader's limits.
    JoinLoader();
    device_.Close();
}

void DevicePlayer::JoinLoader() {
    if (loader_.joinable()) loader_.join();
}

// Only kDeviceOk passes. Any other result becomes lastError_, and an unavailable output also sets
// outputFailed_, which later errors cannot clear before the next OpenFile.
bool DevicePlayer::Check(int32_t result) {
    if (result == kDeviceOk) return true;
    lastError_ = result;
    if (result == kDeviceOutputUnavailable) outputFailed_ = true;
    return false;
}

void DevicePlayer::OpenFile(const std::string& path) {
    // A previous loader would otherwise write decoder_ and loaded_ for the old path after they are
    // reset below.
    JoinLoader();
    lastError_ = kDeviceOk;
    outputFailed_ = false;
    openError_ = kDeviceOk;
    if (setup_.openInBackground) {
        path_ = path;
        loading_ = true;
        wanted_ = Mode::Stop;
        seekWanted_.reset();
        loaded_ = false;
        // Drops a decoder an earlier loader handed over that no call to Loading ever took.
        decoder_.reset();
        // The path and the factory are captured by value. The thread touches shared members only
        // under the lock, after the slow open.
        loader_ = std::thread([this, path, open = setup_.type.openDecoder] {
            int32_t error = kDeviceOk;
            std::unique_ptr<PcmDecoder> decoder = open ? open(path, &error) : nullptr;
            std::lock_guard lock(loadMutex_);
            decoder_ = std::move(decoder);
            loadError_ = error;
            loaded_ = true;
        });
    } else {
        OpenDevice(setup_.type, path);
    }
    // The volume control opens at once, whether the file opened, failed or is still loading.
    volume_->Open(setup_.mixerLine, MIXERCONTROL_CONTROLTYPE_VOLUME);
}

bool DevicePlayer::Loading() {
    if (!loading_) return false;
    std::unique_ptr<PcmDecoder> decoder;
    int32_t error = kDeviceOk;
    {
        std::lock_guard lock(loadMutex_);
        // The loader is still working, so the caller keeps its command in wanted_ or seekWanted_
        // instead of using the closed device.
        if (!loaded_) return true;
        decoder = std::move(decoder_);
        error = loadError_;
    }
    // The result is already stored, so this join only waits for the thread to return.
    JoinLoader();
    loading_ = false;
    // The device opens on the decoder the loader made, or fails with the loader's error.
    DeviceType made = setup_.type;
    // Poses as the type's factory so OpenDevice takes the ready decoder. It holds decoder by
    // reference, which is valid only during this call.
    made.openDecoder = [&decoder, error](const std::string&, int32_t* e) {
        if (!decoder) *e = error;
        return std::move(decoder);
    };
    OpenDevice(made, path_);
    // A failed open drops the kept commands.
    if (openError_ != kDeviceOk) return false;
    if (seekWanted_ && !Check(device_.Seek(*seekWanted_))) return false;
    // Pause is applied only after Play succeeded. For example, Play then Pause while loading
    // leaves wanted_ at Pause, so the device is started and then paused.
    if (wanted_ != Mode::Stop && Check(device_.Play()) && wanted_ == Mode::Pause) Check(device_.Pause());
    return false;
}

void DevicePlayer::OpenDevice(const DeviceType& type, const std::string& path) {
    // Each step runs only while the ones before it succeeded: a failure has closed the device.
    uint32_t v = 0;
    if (Check(device_.Open(type, path)) &&
        Check(device_.SetTimeFormat(TimeFormat::Milliseconds)) &&
        Check(device_.Status(StatusItem::Length, &v))) {
        duration_ = static_cast<int32_t>(v);
        if (setup_.readWaveFormat) {
            if (Check(device_.Status(StatusItem::SamplesPerSec, &v))) sampleRate_ = v;
            if (Check(device_.Status(StatusItem::AvgBytesPerSec, &v))) avgBytesPerSec_ = v;
            if (Check(device_.Status(StatusItem::Channels, &v))) channels_ = v;
        }
    }
    // An unavailable output is reported through OutputFailed, not as an open error: lastError_
    // kDeviceOutputUnavailable gives openError_ 0.
    openError_ = lastError_ == kDeviceOutputUnavailable ? kDeviceOk : lastError_;
}

void DevicePlayer::Play() {
    if (Loading()) {
        wanted_ = Mode::Play;
        return;
    }
    Check(device_.Play());
}

void DevicePlayer::Stop() {
    if (Loading()) {
        wanted_ = Mode::Stop;
        seekWanted_ = 0;
        return;
    }
    Check(device_.Seek(0));
}

void DevicePlayer::Pause() {
    if (Loading()) {
        // Pausing while loading only turns a wanted play into a pause; a stopped item stays
        // stopped.
        if (wanted_ == Mode::Play) wanted_ = Mode::Pause;
        return;
    }
    Check(device_.Pause());
}

void DevicePlayer::SetPos(int32_t ms) {
    // Negative positions clamp, so -250 seeks to 0.
    const uint32_t to = ms < 0 ? 0u : static_cast<uint32_t>(ms);
    if (Loading()) {
        seekWanted_ = to;
        wanted_ = Mode::Play;
        return;
    }
    if (Check(device_.Seek(to))) Check(device_.Play());
}

int32_t DevicePlayer::Duration() { return Loading() ? -1 : duration_; }

int32_t DevicePlayer::LastError() {
    // Called so that a finished background open is applied before its error is read.
    Loading();
    return lastError_;
}

int32_t DevicePlayer::OpenError() {
    Loading();
    return openError_;
}

bool DevicePlayer::OutputFailed() {
    Loading();
    return outputFailed_;
}

int32_t DevicePlayer::State() {
    if (Loading()) return StateOf(wanted_);
    uint32_t v = 0;
    // On a failed query, mode_ keeps its last value.
    if (Check(device_.Status(StatusItem::Mode, &v))) mode_ = static_cast<Mode>(v);
    return StateOf(mode_);
}

int32_t DevicePlayer::Position() {
    // While loading, this is where a kept SetPos or Stop put it, else 0.
    if (Loading()) return static_cast<int32_t>(seekWanted_.value_or(0));
    uint32_t v = 0;
    if (Check(device_.Status(StatusItem::Position, &v))) position_ = v;
    return static_cast<int32_t>(position_);
}

bool DevicePlayer::GetVolume(int32_t* volume) const {
    if (!volume_->IsAvailable()) return false;
    *volume = VolumeFromLevel(volume_->GetLevel());
    return true;
}

int32_t DevicePlayer::SetVolume(int32_t volume) {
    if (!volume_->IsAvailable()) return 0;
    volume_->SetLevel(LevelFromVolume(volume));
    return 1;
}

}  // namespace zanto::playback
