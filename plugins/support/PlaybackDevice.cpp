/*
 * Plays one opened file: commands run on the caller's thread and change the state under mutex_,
 * while a feeder thread, started by Open and joined at close, decodes chunks into the output as
 * long as the mode is Play. Play and the output's progress callback wake the feeder through
 * wakeMutex_ alone. Every failed command goes through Fail, which records the error and tears down
 * decoder, output and thread, so the device must be opened again. The position is base_ plus the
 * output's played frames in milliseconds.
 */
#include "plugins/support/PlaybackDevice.h"

#include <algorithm>
#include <vector>

namespace zanto::playback {

namespace {
// Frames decoded per turn of the feeder; the lock is let go between turns so commands wait for at
// most one of them.
constexpr size_t kChunkFrames = 2048;
}  // namespace

PlaybackDevice::PlaybackDevice(OutputFactory openOutput) : openOutput_(std::move(openOutput)) {}

PlaybackDevice::~PlaybackDevice() { Close(); }

bool PlaybackDevice::IsOpen() {
    std::lock_guard lock(mutex_);
    return open_;
}

int32_t PlaybackDevice::LastError() {
    std::lock_guard lock(mutex_);
    return lastError_;
}

// Returning the error lets a command end with return Fail(...); the lock is held again on return.
int32_t PlaybackDevice::Fail(std::unique_lock<std::mutex>& lock, int32_t error) {
    lastError_ = error;
    CloseLocked(lock);
    return error;
}

// The parts are moved out under the lock so other callers see a closed device, then mutex_ is
// released because the feeder takes it on each turn and could not finish while it is held; it is
// retaken before returning.
void PlaybackDevice::CloseLocked(std::unique_lock<std::mutex>& lock) {
    open_ = false;
    mode_ = Mode::Stop;
    std::unique_ptr<PcmOutput> output = std::move(output_);
    std::unique_ptr<PcmDecoder> decoder = std::move(decoder_);
    std::thread feeder = std::move(feeder_);
    lock.unlock();
    if (feeder.joinable()) {
        {
            // Setting quit_ under wakeMutex_ keeps the feeder's wait predicate from missing it.
            std::lock_guard w(wakeMutex_);
            quit_ = true;
        }
        wakeCv_.notify_all();
        feeder.join();
    }
    // The output goes first: its thread may still call Wake until it is closed.
    output.reset();
    // The decoder goes last, once the joined feeder can no longer read from it.
    decoder.reset();
    lock.lock();
}

int32_t PlaybackDevice::Open(const DeviceType& type, const std::string& element) {
    std::unique_lock lock(mutex_);
    // Like every failure, this also closes the device that was already open.
    if (open_) return Fail(lock, kDeviceAlreadyOpen);
    int32_t error = kDeviceOk;
    std::unique_ptr<PcmDecoder> decoder =
        type.openDecoder ? type.openDecoder(element, &error) : nullptr;
    // A factory that returns null without setting an error is taken as an invalid file.
    if (!decoder) return Fail(lock, error != kDeviceOk ? error : kDeviceInvalidFile);
    decoder_ = std::move(decoder);
    hasWaveFormat_ = type.hasWaveFormat;
    length_ = decoder_->LengthMs();
    base_ = 0;
    endOfInput_ = false;
    mode_ = Mode::Stop;
    open_ = true;
    {
        // Clearing both flags before the thread starts keeps the quit_ of an earlier close from
        // ending the new feeder; with wake_ false it sleeps until the first Play.
        std::lock_guard w(wakeMutex_);
        quit_ = false;
        wake_ = false;
    }
    feeder_ = std::thread([this] { FeedLoop(); });
    return kDeviceOk;
}

int32_t PlaybackDevice::SetTimeFormat(TimeFormat format) {
    std::unique_lock lock(mutex_);
    if (!open_) return Fail(lock, kDeviceNotOpen);
    if (format != TimeFormat::Milliseconds) return Fail(lock, kDeviceUnsupportedItem);
    return kDeviceOk;
}

// E.g. base_ 1000, rate 44100 and 22050 frames played give 1000 + 500 = 1500 ms, clamped to the
// length; while paused the played count stands still.
uint32_t PlaybackDevice::PositionLocked() {
    if (mode_ == Mode::Stop || !output_) return base_;
    const auto rate = static_cast<uint64_t>(decoder_->OutputRate());
    uint64_t pos = base_ + output_->FramesPlayed() * 1000 / rate;
    return static_cast<uint32_t>(std::min<uint64_t>(pos, length_));
}

int32_t PlaybackDevice::Status(StatusItem item, uint32_t* value) {
    std::unique_lock lock(mutex_);
    if (!open_) return Fail(lock, kDeviceNotOpen);
    const SourceFormat f = decoder_->Format();
    // A device without the wave format answers only length, position and mode.
    if (!hasWaveFormat_ && item != StatusItem::Length && item != StatusItem::Position &&
        item != StatusItem::Mode)
        return Fail(lock, kDeviceUnsupportedItem);
    switch (item) {
        case StatusItem::Length: *value = length_; break;
        case StatusItem::Position: *value = PositionLocked(); break;
        case StatusItem::Mode: *value = static_cast<uint32_t>(mode_); break;
        case StatusItem::FormatTag: *value = f.formatTag; break;
        case StatusItem::Channels: *value = f.channels; break;
        case StatusItem::SamplesPerSec: *value = f.samplesPerSec; break;
        case StatusItem::AvgBytesPerSec: *value = f.avgBytesPerSec; break;
        case StatusItem::BlockAlign: *value = f.blockAlign; break;
        case StatusItem::BitsPerSample: *value = f.bitsPerSample; break;
    }
    return kDeviceOk;
}

int32_t PlaybackDevice::Play() {
    std::unique_lock lock(mutex_);
    if (!open_) return Fail(lock, kDeviceNotOpen);
    // Play while playing does nothing; after Pause the output already exists, so it is only
    // unpaused.
    if (mode_ == Mode::Play) return kDeviceOk;
    // The output is opened at the first Play with the decoder's output rate and channels, and kept
    // through Pause and Seek until close.
    if (!output_) {
        std::string why;
        output_ = openOutput_ ? openOutput_(decoder_->OutputRate(), decoder_->OutputChannels(),
                                            [this] { Wake(); }, &why)
                              : nullptr;
        if (!output_) return Fail(lock, kDeviceOutputUnavailable);
    }
    mode_ = Mode::Play;
    output_->SetPaused(false);
    // Waking after the unlock lets the feeder take mutex_ at once.
    lock.unlock();
    Wake();
    return kDeviceOk;
}

int32_t PlaybackDevice::Pause() {
    std::unique_lock lock(mutex_);
    if (!open_) return Fail(lock, kDeviceNotOpen);
    if (mode_ != Mode::Play) return kDeviceOk;
    mode_ = Mode::Pause;
    output_->SetPaused(true);
    return kDeviceOk;
}

int32_t PlaybackDevice::Seek(uint32_t ms) {
    std::unique_lock lock(mutex_);
    if (!open_) return Fail(lock, kDeviceNotOpen);
    // Seeking always stops; discarding the queue and resetting the played count make the position
    // restart at base_, e.g. Seek(9000) on a 5000 ms item gives 5000.
    mode_ = Mode::Stop;
    base_ = std::min(ms, length_);
    if (output_) {
        output_->SetPaused(true);
        output_->Discard();
        output_->ResetPlayed();
        output_->SetEndOfInput(false);
    }
    endOfInput_ = false;
    if (!decoder_->Seek(base_)) return Fail(lock, kDeviceCannotRead);
    return kDeviceOk;
}

int32_t PlaybackDevice::Close() {
    std::unique_lock lock(mutex_);
    // Closing a closed device reports not-open without recording it or calling Fail.
    if (!open_) return kDeviceNotOpen;
    CloseLocked(lock);
    return kDeviceOk;
}

void PlaybackDevice::Wake() {
    {
        std::lock_guard w(wakeMutex_);
        wake_ = true;
    }
    wakeCv_.notify_all();
}

void PlaybackDevice::FeedLoop() {
    std::vector<int16_t> buffer;
    for (;;) {
        {
            std::unique_lock w(wakeMutex_);
            // A Wake that arrives while the inner loop runs sets wake_ again, so the next wait
            // returns at once and no progress call is lost.
            wakeCv_.wait(w, [this] { return wake_ || quit_; });
            if (quit_) return;
            wake_ = false;
        }
        for (;;) {
            // The lock is let go at each continue and break, so a command waits for at most one
            // chunk.
            std::lock_guard lock(mutex_);
            // When not playing the feeder goes back to sleep until Play wakes it.
            if (mode_ != Mode::Play || !output_) break;
            if (!endOfInput_) {
                size_t space = output_->Space();
                if (space > 0) {
                    size_t want = std::min(space, kChunkFrames);
                    // The buffer holds samples, not frames: 2048 stereo frames need 4096 samples.
                    buffer.resize(want * static_cast<size_t>(decoder_->OutputChannels()));
                    size_t got = decoder_->Read(buffer.data(), want);
                    if (got > 0) {
                        output_->Write(buffer.data(), got);
                        continue;  // let a waiting command in, then fill on
                    }
                    // A read of 0 ends the input; the output is told so that what is queued plays
                    // out.
                    endOfInput_ = true;
                    output_->SetEndOfInput(true);
                }
            }
            // This is reached on a later wake from the output's progress; setting base_ to the
            // length and resetting the played count make the position report the end.
            if (endOfInput_ && output_->Drained()) {
                // Everything has been handed to the output: the item has ended at its length.
                mode_ = Mode::Stop;
                base_ = length_;
                output_->SetPaused(true);
                output_->ResetPlayed();
            }
            // With the output full the feeder sleeps until the output's progress wakes it.
            break;
        }
    }
}

}  // namespace zanto::playback
