// How long the MIDI plug-in's Open keeps its caller for the largest song it takes (the reader's
// event limit, in running status), and how long until the song is ready (the duration known).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/playback/MidiFile.h"
#include "common/stream/MediaFileStream.h"
#include "common/testing/HmaLibrary.h"
#include "common/testing/MidiFixtures.h"
#include "common/testing/TempDir.h"

using namespace zanto::testkit;

namespace {

// Builds one format 0 track at 480 ticks per quarter note: a track name, a program change for
// channel 0, then pairs that each add two bytes. Each pair is a zero delta and one data byte, and
// under the running status of that 0xC0 it is read as another program change.
void BM_OpenLargestMidi(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir / "largest.mid";
    MidiTrack t;
    t.Event(0, {0xFF, 0x03, 0x04, 'L', 'o', 'n', 'g'}).Event(0, {0xC0, 0});
    // Starts at 2 because two events are already written, so the count stays a few events under
    // kMaxMidiEvents. i & 0x7F keeps each byte below 0x80 so it stays a data byte: for example i =
    // 200 gives 72.
    for (size_t i = 2; i < zanto::playback::kMaxMidiEvents - 10; ++i) t.Raw({0x00, uint8_t(i & 0x7F)});
    t.End();
    WriteFile(path, MidiFile(0, 480, {t}));
    HmaLibrary lib(MIDISEQ_PLUGIN);
    if (!lib.Complete()) {
        state.SkipWithError("plug-in not loaded");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double ready = 0;
    for (auto _ : state) {
        CMediaFileStream stream;
        if (!stream.Open(path.c_str()) || lib.canBeOpen(&stream) != HMA_OPEN_YES) {
            state.SkipWithError("file not taken");
            return;
        }
        // Only the span from start to opened goes into the manual iteration time. The wait for the
        // duration is summed apart as ready.
        const auto start = Clock::now();
        HMA_HANDLE h = lib.open(&stream);
        const auto opened = Clock::now();
        if (!h) {
            state.SkipWithError("file not opened");
            return;
        }
        while (lib.getDuration(h) < 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        ready += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
        lib.clear(h);
    }
    // Averages the time to readiness over the iterations, which are fixed at 5.
    state.counters["ready_ms"] = ready / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_OpenLargestMidi)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
