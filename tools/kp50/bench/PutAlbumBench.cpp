// kp50 put of a ten-file FLAC album onto a virtual player on the virtual clock: the wall time
// against encoding the album alone and against writing the same MP3s alone. Encoding runs on a
// producer thread while the link writes, so the put takes about the longer of the two, not their
// sum ("ratio" = put / max(encode, write); the aim is at most 1.15). Needs the ffmpeg tool.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "common/convert/Mp3Stream.h"
#include "common/testing/MusicFixtures.h"
#include "common/testing/TempDir.h"

namespace {

using namespace zanto;
using Seconds = std::chrono::duration<double>;

constexpr int kTracks = 10;
constexpr int kTrackSeconds = 30;

template <class F>
double Timed(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

bool Kp50(const std::string& player, const std::string& args) {
    return testkit::RunShell("ZANTO_VIRTUAL_PLAYER=" + player + " ZANTO_VIRTUAL_CLOCK=1 " +
                             KP50_PATH + " " + args) == 0;
}

bool FreshPlayer(const std::string& player) {
    testkit::RunShell("rm -rf " + player);
    return testkit::RunShell(std::string(KP50_PATH) + " virtual create " + player) == 0 &&
           Kp50(player, "init --yes");
}

void BM_PutFlacAlbum(benchmark::State& state) {
    testkit::TempDir dir;
    std::string flacs, mp3s;
    std::vector<std::string> sources;
    for (int t = 0; t < kTracks; ++t) {
        const std::string name = dir / ("track" + std::to_string(t));
        const std::string cmd =
            "ffmpeg -y -f lavfi -i 'sine=frequency=" + std::to_string(220 + 40 * t) +
            ":sample_rate=44100:duration=" + std::to_string(kTrackSeconds) +
            "' -f lavfi -i 'anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=" +
            std::to_string(kTrackSeconds) + "' -filter_complex amix=inputs=2 -ac 2 -c:a flac " +
            name + ".flac";
        if (testkit::RunShell(cmd) != 0) {
            state.SkipWithError("ffmpeg could not make the album");
            return;
        }
        sources.push_back(name);
        flacs += " " + name + ".flac";
        mp3s += " " + name + "-alone.mp3";
    }
    const std::string player = dir / "player";
    double encode = 0, write = 0, put = 0;
    for (auto _ : state) {
        // Encoding alone, into files the writing-alone run then sends.
        encode = Timed([&] {
            for (const std::string& s : sources) {
                auto stream = convert::Mp3Stream::Open(s + ".flac", convert::ConvertOptions{});
                std::ofstream out(s + "-alone.mp3", std::ios::binary);
                std::vector<uint8_t> chunk(32768);
                for (long n; stream && (n = stream->Read(chunk.data(), chunk.size())) > 0;)
                    out.write(reinterpret_cast<const char*>(chunk.data()), n);
            }
        });
        if (!FreshPlayer(player)) state.SkipWithError("no virtual player");
        write = Timed([&] { Kp50(player, "put" + mp3s); });
        if (!FreshPlayer(player)) state.SkipWithError("no virtual player");
        put = Timed([&] { Kp50(player, "put" + flacs); });
        state.SetIterationTime(put);
    }
    state.counters["encode_s"] = encode;
    state.counters["write_s"] = write;
    state.counters["put_s"] = put;
    state.counters["ratio"] = put / std::max(encode, write);
}
BENCHMARK(BM_PutFlacAlbum)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
