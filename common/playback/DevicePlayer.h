#pragma once
// The player object of the plug-ins that play through the playback device (WAVE and MIDI): the
// device, the error of its last failed command, the facts read once at opening, and the volume of
// the device's mixer line. A command that fails closes the device; the answers then keep the values
// last read.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/mixer/MixerVolume.h"
#include "common/playback/PlaybackDevice.h"

namespace zanto::playback {

struct DevicePlayerSetup {
    DeviceType type;
    uint32_t mixerLine = 0;        // the mixer line component type of the volume control
    bool readWaveFormat = false;   // read sample rate, bytes per second and channels at opening
    OutputFactory output;
    std::shared_ptr<MixerBackend> mixer;  // null: the sound card's mixer
    // Reading the file can take long (a whole song is parsed and a synthesizer made): a loader
    // thread of the player's own opens the decoder, so that OpenFile returns at once.
    bool openInBackground = false;
};

class DevicePlayer {
public:
    explicit DevicePlayer(DevicePlayerSetup setup);
    ~DevicePlayer();
    DevicePlayer(const DevicePlayer&) = delete;
    DevicePlayer& operator=(const DevicePlayer&) = delete;

    // Opens the device on the file and reads its facts, then opens the volume control. A failure
    // leaves a player that plays nothing and reports a duration of 0. Opened in the background,
    // the duration is -1 (not known yet) until the decoder is ready; the first call after that
    // opens the device on it. Meanwhile the commands are kept and then applied: the state is the
    // one they lead to (playing: busy starting) and the position where SetPos or Stop put it.
    void OpenFile(const std::string& path);

    void Play();
    void Stop();   // seeks to 0, which ends sounding
    void Pause();
    void SetPos(int32_t ms);  // seeks, then plays
    int32_t Duration();
    int32_t State();
    int32_t Position();

    // The host's volume (0..100) from the mixer level; false without a volume control.
    bool GetVolume(int32_t* volume) const;
    // 1 when the volume control took the level, 0 without a volume control.
    int32_t SetVolume(int32_t volume);

    int32_t LastError();
    // The error that kept the last OpenFile from opening the file (0 when it opened, or while it
    // is being opened): nothing of that item can play.
    int32_t OpenError();
    // True once the sound output could not be opened for playing, until the next OpenFile: the
    // commands after it fail on the closed device with other errors, which must not hide it.
    bool OutputFailed();
    uint32_t SampleRate() const { return sampleRate_; }
    uint32_t AvgBytesPerSec() const { return avgBytesPerSec_; }
    uint32_t Channels() const { return channels_; }
    const CMixerVolume& Volume() const { return *volume_; }

private:
    bool Check(int32_t result);
    // The device's open on the file with the decoder type's factory, and the facts read then.
    void OpenDevice(const DeviceType& type, const std::string& path);
    // True while the loader has not finished; once it has, opens the device on what it made
    // and applies the commands kept meanwhile (on the calling thread, as every device command).
    bool Loading();
    void JoinLoader();

    DevicePlayerSetup setup_;
    PlaybackDevice device_;
    std::unique_ptr<CMixerVolume> volume_;
    int32_t openError_ = 0;
    int32_t lastError_ = kDeviceOk;
    bool outputFailed_ = false;
    int32_t duration_ = 0;
    uint32_t position_ = 0;
    Mode mode_ = Mode::Stop;
    uint32_t sampleRate_ = 0;
    uint32_t avgBytesPerSec_ = 0;
    uint32_t channels_ = 0;

    // The background open. The loader only makes the decoder; it hands it over under loadMutex_.
    std::string path_;
    bool loading_ = false;
    Mode wanted_ = Mode::Stop;            // where the commands given while loading lead
    std::optional<uint32_t> seekWanted_;  // SetPos or Stop while loading
    std::thread loader_;
    std::mutex loadMutex_;
    bool loaded_ = false;
    std::unique_ptr<PcmDecoder> decoder_;
    int32_t loadError_ = kDeviceOk;
};

}  // namespace zanto::playback
