/*
 * Renders a standard MIDI file as 16-bit stereo PCM. The file is read up to a size cap, parsed by
 * ParseMidi into timed events, and played on a FluidSynth synthesizer with the sound font that
 * FindSoundFont picks. Read keeps a frame counter and sends each event at the frame its time maps
 * to, rendering the stretch up to the next event in one write. Seek resets the synthesizer and
 * replays every non-note event before the target, and FrameOf is the single ms-to-frame conversion
 * used throughout. PrepareLibrary runs once per process before any synthesizer is made.
 */
#include "common/playback/MidiDecoder.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/playback/DeviceError.h"

namespace zanto::playback {

namespace {

// Once used, the synthesizer library stays loaded for the life of the process: its sound-font
// loader registers types with the object system of a library that outlives it, and a second
// load would wait forever on the registration of the first. A plug-in unloaded by its host must
// not take it along. The library reports every note it cannot place and each font preset it
// skips; only errors matter to a user of a player.
void PrepareLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOLOAD only takes a reference on libraries already mapped. RTLD_NODELETE then keeps
        // them mapped after their last dlclose.
        for (const char* lib : {"libfluidsynth.so.3", "libinstpatch-1.0.so.2"})
            dlopen(lib, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        // A null handler drops that level's messages, while the error levels keep the library's
        // default.
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

bool IsFile(const std::string& path) {
    struct stat st {};
    // An empty path fails here, so an empty font name never reaches the library.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string FindSoundFont() {
    // A set but empty variable is ignored. A non-empty one is returned unchecked, and Create
    // reports it as not found when it is no regular file.
    if (const char* e = std::getenv("ZANTO_SOUNDFONT"); e && *e) return e;
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
        // The first regular file in this order wins.
        if (IsFile(p)) return p;
    }
    return {};
}

std::unique_ptr<Synthesizer> Synthesizer::Create(int rate, std::string* why) {
    PrepareLibrary();
    std::string font = FindSoundFont();
    if (!IsFile(font)) {
        if (why) *why = font.empty() ? "no sound font found" : "sound font not found: " + font;
        return nullptr;
    }
    // On each failure below, the destructor frees only the parts made so far.
    std::unique_ptr<Synthesizer> s(new Synthesizer);
    s->settings_ = new_fluid_settings();
    if (!s->settings_) {
        if (why) *why = "cannot create synthesizer settings";
        return nullptr;
    }
    fluid_settings_setnum(s->settings_, "synth.sample-rate", rate);
    // One thread drives the synthesizer at a time (the device serialises its calls).
    fluid_settings_setint(s->settings_, "synth.threadsafe-api", 0);
    fluid_settings_setint(s->settings_, "synth.cpu-cores", 1);
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) {
        if (why) *why = "cannot create the synthesizer";
        return nullptr;
    }
    // The last argument makes the loaded font's presets take over the channels.
    if (fluid_synth_sfload(s->synth_, font.c_str(), 1) == FLUID_FAILED) {
        if (why) *why = "cannot load sound font " + font;
        return nullptr;
    }
    return s;
}

Synthesizer::~Synthesizer() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

namespace {

// The file's bytes, up to one byte past kMaxMidiFileBytes (tooLarge then set); false with error set.
bool ReadMidiFile(const std::string& path, std::vector<uint8_t>& bytes, bool* tooLarge,
                  int32_t* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = kDeviceFileNotFound;
        return false;
    }
    // The file is read in 64 KiB chunks.
    uint8_t chunk[65536];
    size_t n;
    *tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Reading stops with the first chunk that takes the total past kMaxMidiFileBytes; callers
        // refuse the file through tooLarge.
        if (bytes.size() > kMaxMidiFileBytes) {
            *tooLarge = true;
            break;
        }
    }
    // Both end of file and a read error end the loop, so ferror tells them apart, and it is read
    // before fclose.
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        *error = kDeviceCannotRead;
        return false;
    }
    return true;
}

}  // namespace

std::string MidiTitle(const std::string& path) {
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    int32_t error = 0;
    std::string title;
    // A read failure, an oversized file and a parse failure all give an empty title, the same as a
    // file with no name.
    if (!ReadMidiFile(path, bytes, &tooLarge, &error) || tooLarge ||
        !ParseMidiTitle(bytes.data(), bytes.size(), &title))
        return {};
    return title;
}

std::unique_ptr<PcmDecoder> MidiDecoder::Open(const std::string& path, int32_t* error) {
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    if (!ReadMidiFile(path, bytes, &tooLarge, error)) return nullptr;
    std::unique_ptr<MidiDecoder> d(new MidiDecoder);
    std::string why;
    if (tooLarge || !ParseMidi(bytes.data(), bytes.size(), &d->song_, &why)) {
        *error = tooLarge || why == kTooManyMidiEvents ? kDeviceFileTooLarge : kDeviceInvalidFile;
        return nullptr;
    }
    d->synth_ = Synthesizer::Create(kRate, nullptr);
    if (!d->synth_) {
        *error = kDeviceSynthUnavailable;
        return nullptr;
    }
    // The length is fixed in frames. A 2500.4 ms song gives llround(110267.64) = 110268 frames,
    // which LengthMs reports as 110268*1000/44100 = 2500 ms.
    d->totalFrames_ = d->FrameOf(d->song_.lengthMs);
    *error = kDeviceOk;
    return d;
}

uint64_t MidiDecoder::FrameOf(double ms) const {
    // Rounds to the nearest frame: at 44100 Hz, 10 ms is frame 441.
    return static_cast<uint64_t>(std::llround(ms * kRate / 1000.0));
}

uint32_t MidiDecoder::LengthMs() const {
    return static_cast<uint32_t>(totalFrames_ * 1000 / kRate);
}

void MidiDecoder::Send(const MidiEvent& e) {
    fluid_synth_t* s = synth_->Get();
    int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(s, ch, e.data1); break;
        case 0x90:
            // A note-on with velocity 0 acts as a note-off.
            if (e.data2 == 0)
                fluid_synth_noteoff(s, ch, e.data1);
            else
                fluid_synth_noteon(s, ch, e.data1, e.data2);
            break;
        case 0xA0: fluid_synth_key_pressure(s, ch, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(s, ch, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(s, ch, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(s, ch, e.data1); break;
        // Joins the two 7-bit bytes, low first: data1 0 and data2 64 give 8192, the centre.
        case 0xE0: fluid_synth_pitch_bend(s, ch, e.data1 | (e.data2 << 7)); break;
        case 0xF0:
            if (!e.sysex.empty())
                fluid_synth_sysex(s, reinterpret_cast<const char*>(e.sysex.data()),
                                  static_cast<int>(e.sysex.size()), nullptr, nullptr, nullptr,
                                  0);
            break;
    }
}

size_t MidiDecoder::Read(int16_t* out, size_t frames) {
    size_t done = 0;
    while (done < frames && frame_ < totalFrames_) {
        // Every event due at or before this frame is sent before it renders, so an event lands on
        // its exact frame.
        while (next_ < song_.events.size() && FrameOf(song_.events[next_].ms) <= frame_)
            Send(song_.events[next_++]);
        uint64_t until = totalFrames_;
        // Renders only up to the next event's frame or the song's end. After the sends above, that
        // frame is past frame_, so n is at least 1 and the loop advances.
        if (next_ < song_.events.size()) until = std::min(until, FrameOf(song_.events[next_].ms));
        size_t n = static_cast<size_t>(std::min<uint64_t>(frames - done, until - frame_));
        int16_t* at = out + 2 * done;
        // Left samples start at offset 0 and right at offset 1, each with stride 2, giving
        // interleaved stereo.
        fluid_synth_write_s16(synth_->Get(), static_cast<int>(n), at, 0, 2, at, 1, 2);
        done += n;
        frame_ += n;
    }
    // Fewer frames than asked come back only at the song's end.
    return done;
}

bool MidiDecoder::Seek(uint32_t ms) {
    fluid_synth_t* s = synth_->Get();
    // Silences all channels (-1) and resets every controller and program before the chase rebuilds
    // them.
    fluid_synth_all_sounds_off(s, -1);
    fluid_synth_system_reset(s);
    // A seek past the end lands on the end, where Read renders nothing.
    uint64_t target = std::min<uint64_t>(FrameOf(ms), totalFrames_);
    // Chase: every setting made before the target (programs, controllers, bends) takes effect;
    // notes before it stay silent.
    next_ = 0;
    // Only events strictly before the target are chased; those exactly at it are left for Read to
    // send.
    while (next_ < song_.events.size() && FrameOf(song_.events[next_].ms) < target) {
        const MidiEvent& e = song_.events[next_++];
        uint8_t kind = e.status & 0xF0;
        if (kind != 0x80 && kind != 0x90 && kind != 0xA0) Send(e);
    }
    frame_ = target;
    return true;
}

}  // namespace zanto::playback
