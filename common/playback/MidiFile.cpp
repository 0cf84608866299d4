/*
 * Parses a standard MIDI file into one list of channel and system-exclusive events timed in
 * milliseconds. Parse checks the MThd header, walks the chunks and gives each MTrk to ReadTrack.
 * ReadTrack decodes delta times, running status and meta events into RawEvents with absolute
 * ticks, adding tempo changes to a tick map shared by all tracks and raising the latest tick seen.
 * All events are then sorted by tick and file order, and each tick is converted to milliseconds
 * through the tempo map or the SMPTE frame rate. ParseMidiTitle runs the same path but stops in
 * the first track once its name is found.
 */
#include "common/playback/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zanto::playback {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 beats/min)
// More declared tracks than this refuse the file.
constexpr uint16_t kMaxTracks = 1024;

struct RawEvent {
    uint64_t tick;
    uint32_t order;  // file order, to keep equal ticks stable
    MidiEvent event;
};

// A bounds-checked cursor: a read past the end returns 0 and clears ok for good, so callers check
// ok once after several reads.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    uint8_t Byte() {
        if (p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    // Variable-length quantity of at most four bytes.
    uint32_t VarLen() {
        uint32_t v = 0;
        // For example, 81 00 gives 1<<7 | 0 = 128. A fourth byte that still has its high bit set
        // fails.
        for (int i = 0; i < 4; ++i) {
            uint8_t b = Byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Program change and channel pressure carry one data byte, and other channel messages carry two.
int DataBytes(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 1;
        default: return 2;
    }
}

// Reads one track's events; tempo changes go to the map, absolute ticks start at startTick.
// Without out the events are only walked over, up to the track's name when that is asked for.
bool ReadTrack(const uint8_t* data, size_t size, uint64_t startTick, uint32_t& order,
               std::vector<RawEvent>* out, std::map<uint64_t, uint32_t>& tempos,
               uint64_t& lastTick, std::string* name, std::string* why) {
    Reader r{data, data + size};
    uint64_t tick = startTick;
    uint8_t running = 0;
    while (r.p < r.end) {
        // Delta times accumulate, so tick is absolute from startTick.
        tick += r.VarLen();
        uint8_t b = r.Byte();
        // A truncated delta time or status byte ends the track as if it stopped here.
        if (!r.ok) break;
        // The event cap is checked before each event, so a song stops being read at
        // kMaxMidiEvents.
        if (out && out->size() >= kMaxMidiEvents) {
            if (why) *why = kTooManyMidiEvents;
            return false;
        }
        if (b == 0xFF) {
            uint8_t type = r.Byte();
            uint32_t len = r.VarLen();
            if (!r.ok || len > size_t(r.end - r.p)) break;
            // Takes the first track name (type 03) that is not empty after trailing NULs and
            // spaces are trimmed, so "Piano " becomes "Piano".
            if (type == 0x03 && name && name->empty()) {
                name->assign(reinterpret_cast<const char*>(r.p), len);
                while (!name->empty() && (name->back() == '\0' || name->back() == ' '))
                    name->pop_back();
                if (!out && !name->empty()) return true;
            }
            // A tempo meta event holds 3 big-endian bytes of microseconds per quarter note. A zero
            // tempo is ignored, and a later change at the same tick, from any track, replaces an
            // earlier one.
            if (type == 0x51 && len == 3) {
                uint32_t t = uint32_t(r.p[0]) << 16 | r.p[1] << 8 | r.p[2];
                if (t > 0) tempos[tick] = t;
            }
            r.p += len;
            lastTick = std::max(lastTick, tick);
            // End-of-track (2F) stops the track even if bytes follow.
            if (type == 0x2F) return true;
            continue;
        }
        // F7 packets are skipped; only F0 messages become events.
        if (b == 0xF0 || b == 0xF7) {
            uint32_t len = r.VarLen();
            if (!r.ok || len > size_t(r.end - r.p)) break;
            if (b == 0xF0 && out) {
                RawEvent e{tick, order++, {}};
                e.event.status = 0xF0;
                // The synthesizer takes the message without its closing F7.
                uint32_t body = (len > 0 && r.p[len - 1] == 0xF7) ? len - 1 : len;
                e.event.sysex.assign(r.p, r.p + body);
                out->push_back(std::move(e));
            }
            r.p += len;
            // System exclusive cancels running status, so a data byte right after it refuses the
            // file.
            running = 0;
            lastTick = std::max(lastTick, tick);
            continue;
        }
        uint8_t status = b;
        uint8_t first;
        if (b & 0x80) {
            // Other system bytes (F1 to FE, with FF handled above) refuse the file.
            if (b >= 0xF0) {
                if (why) *why = "unexpected system message in a track";
                return false;
            }
            running = b;
            first = r.Byte();
        } else {
            if (!running) {
                if (why) *why = "data byte without a status";
                return false;
            }
            status = running;
            first = b;
        }
        uint8_t second = DataBytes(status) == 2 ? r.Byte() : 0;
        if (!r.ok) break;
        lastTick = std::max(lastTick, tick);
        if (!out) continue;
        RawEvent e{tick, order++, {}};
        e.event.status = status;
        // Masking to 7 bits keeps a stray status byte read as data from passing as a value above
        // 127.
        e.event.data1 = first & 0x7F;
        e.event.data2 = second & 0x7F;
        out->push_back(std::move(e));
    }
    // A track cut short (no end-of-track event) plays what it holds.
    return true;
}

// ParseMidi, or with titleOnly the header and the first track as far as its name.
bool Parse(const uint8_t* data, size_t size, MidiSong* song, std::string* why, bool titleOnly) {
    // 14 bytes is the magic, the length and a 6-byte header body.
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) {
        if (why) *why = "no MIDI header";
        return false;
    }
    uint32_t headerLength = Be32(data + 4);
    // A header longer than 6 bytes is allowed, and its extra bytes are skipped through pos.
    if (headerLength < 6 || headerLength > size - 8) {
        if (why) *why = "bad MIDI header length";
        return false;
    }
    uint16_t format = Be16(data + 8);
    uint16_t tracks = Be16(data + 10);
    song->title.clear();
    uint16_t division = Be16(data + 12);
    if (format > 2 || tracks == 0 || tracks > kMaxTracks || division == 0) {
        if (why) *why = "unsupported MIDI header";
        return false;
    }

    std::vector<RawEvent> raw;
    std::map<uint64_t, uint32_t> tempos;
    uint32_t order = 0;
    uint64_t lastTick = 0;
    size_t pos = 8 + size_t(headerLength);
    int found = 0;
    // Stops once the declared tracks are read or fewer than 8 bytes remain for a chunk header;
    // trailing bytes are ignored.
    while (found < tracks && size - pos >= 8) {
        uint32_t length = Be32(data + pos + 4);
        // Chunks other than MTrk are skipped and do not count as tracks.
        bool isTrack = std::memcmp(data + pos, "MTrk", 4) == 0;
        pos += 8;
        // A chunk that runs past the end of the file: the file was cut short and is refused.
        if (length > size - pos) {
            if (why) *why = "the file is cut short";
            return false;
        }
        size_t available = length;
        if (isTrack) {
            // Format 2 tracks are separate songs played in turn.
            uint64_t start = format == 2 ? lastTick : 0;
            if (!ReadTrack(data + pos, available, start, order, titleOnly ? nullptr : &raw, tempos,
                           lastTick, found == 0 ? &song->title : nullptr, why))
                return false;
            if (titleOnly) return true;
            ++found;
        }
        pos += available;
    }
    if (found == 0) {
        if (why) *why = "no MIDI track";
        return false;
    }

    // Equal ticks keep file order, so earlier tracks and earlier events in a track go first.
    std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    // Ticks to milliseconds.
    auto toMs = [&](uint64_t tick) -> double {
        // The high byte holds minus the frame rate, and the low byte the ticks per frame; 29 means
        // 29.97. Division 0xE728 gives 25 fps and 40 ticks per frame, so one tick is 1 ms.
        if (division & 0x8000) {
            int fps = -static_cast<int8_t>(division >> 8);
            int perFrame = division & 0xFF;
            if (fps <= 0 || perFrame == 0) return 0;
            return double(tick) * 1000.0 / (fps == 29 ? 29.97 : fps) / perFrame;
        }
        double ms = 0;
        uint64_t at = 0;
        uint32_t tempo = kDefaultTempo;
        // Sums each tempo segment before tick as ticks * tempo / 1000 / division. At the default
        // tempo and division 480, 960 ticks are 1000 ms.
        for (const auto& [t, value] : tempos) {
            if (t >= tick) break;
            ms += double(t - at) * tempo / 1000.0 / division;
            at = t;
            tempo = value;
        }
        return ms + double(tick - at) * tempo / 1000.0 / division;
    };
    // The rate is checked only after the events are read, and before any time is converted.
    if (division & 0x8000) {
        int fps = -static_cast<int8_t>(division >> 8);
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30) {
            if (why) *why = "unsupported SMPTE time division";
            return false;
        }
    }

    song->events.clear();
    song->events.reserve(raw.size());
    // One walk over the tempo map for all events, which are in tick order.
    double ms = 0;
    uint64_t at = 0;
    uint32_t tempo = kDefaultTempo;
    auto next = tempos.begin();
    for (auto& e : raw) {
        if (division & 0x8000) {
            e.event.ms = toMs(e.tick);
        } else {
            // A change at the event's own tick applies but adds no time, which gives the same
            // times as toMs.
            while (next != tempos.end() && next->first <= e.tick) {
                ms += double(next->first - at) * tempo / 1000.0 / division;
                at = next->first;
                tempo = next->second;
                ++next;
            }
            e.event.ms = ms + double(e.tick - at) * tempo / 1000.0 / division;
        }
        song->events.push_back(std::move(e.event));
    }
    // The length runs to the latest tick of any event, meta events and end-of-track included.
    song->lengthMs = toMs(lastTick);
    return true;
}

}  // namespace

bool ParseMidi(const uint8_t* data, size_t size, MidiSong* song, std::string* why) {
    return Parse(data, size, song, why, false);
}

bool ParseMidiTitle(const uint8_t* data, size_t size, std::string* title) {
    MidiSong song;
    // No reason is wanted, and the title is the one the first track gave, possibly empty.
    if (!Parse(data, size, &song, nullptr, true)) return false;
    *title = std::move(song.title);
    return true;
}

}  // namespace zanto::playback
