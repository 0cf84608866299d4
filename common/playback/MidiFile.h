#pragma once
// A standard MIDI file read into one time-ordered list of the events a synthesizer needs, with
// each event's time in milliseconds from the tempo map. Formats 0 and 1 (tracks merged) and 2
// (tracks played one after another); SMPTE time division as well as ticks per quarter note.
#include <cstdint>
#include <string>
#include <vector>

namespace zanto::playback {

struct MidiEvent {
    double ms = 0;          // time from the start of the song
    uint8_t status = 0;     // channel message status byte, or 0xF0 for a system exclusive message
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    std::vector<uint8_t> sysex;  // the message between F0 and the closing F7
};

struct MidiSong {
    std::vector<MidiEvent> events;  // ordered by time; at equal times in file order
    double lengthMs = 0;            // the time of the last event of any track, end-of-track included
    std::string title;              // the first track's name (its first track-name meta event)
};

// What the reader takes at most: a song's events are held in memory, so a file of millions of
// running-status events (a few bytes each) is refused rather than grown into gigabytes, and
// reading one costs a bounded time wherever it runs.
inline constexpr size_t kMaxMidiFileBytes = 4u << 20;
inline constexpr size_t kMaxMidiEvents = 200000;
inline constexpr const char* kTooManyMidiEvents = "more than 200000 events";

// Parses bytes; false with *why set when they are not a standard MIDI file this reader can play
// or hold more than kMaxMidiEvents events.
bool ParseMidi(const uint8_t* data, size_t size, MidiSong* song, std::string* why);

// The first track's name (empty when it has none), read without keeping any event: only the
// header and the first track as far as its name are walked. False when those cannot be read.
bool ParseMidiTitle(const uint8_t* data, size_t size, std::string* title);

}  // namespace zanto::playback
