// Conversion speed and memory: a four-minute FLAC encoded at variable quality 2 (the default) and
// the peak memory of converting sources of different lengths. Needs the ffmpeg command-line tool
// to make the sources.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "common/convert/Mp3Stream.h"
#include "common/testing/MusicFixtures.h"
#include "common/testing/TempDir.h"

namespace {

using namespace zanto;

// One source per length for the whole run.
const std::string& Source(int seconds) {
    static testkit::TempDir dir;
    static std::map<int, std::string> made;
    auto it = made.find(seconds);
    if (it != made.end()) return it->second;
    const std::string path = dir / ("album-" + std::to_string(seconds) + ".flac");
    testkit::Music music;
    music.seconds = seconds;
    // Noise with a tone is closer to music for the encoder than a pure tone.
    const std::string cmd =
        "ffmpeg -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
        std::to_string(seconds) + "' -f lavfi -i 'anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=" +
        std::to_string(seconds) + "' -filter_complex amix=inputs=2 -ac 2 -c:a flac " + path;
    made[seconds] = testkit::RunShell(cmd) == 0 ? path : std::string();
    return made[seconds];
}

uint64_t Convert(const std::string& path) {
    auto stream = convert::Mp3Stream::Open(path, convert::ConvertOptions{});
    if (!stream) return 0;
    std::vector<uint8_t> chunk(32768);
    uint64_t total = 0;
    for (long n; (n = stream->Read(chunk.data(), chunk.size())) > 0;) total += uint64_t(n);
    return total;
}

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// CPU time of a four-minute source at the default variable quality 2; "realtime" is how many
// times faster than playing it.
void BM_EncodeFourMinutesVbr2(benchmark::State& state) {
    const std::string& path = Source(240);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    uint64_t bytes = 0;
    for (auto _ : state) bytes = Convert(path);
    state.counters["mp3_bytes"] = double(bytes);
    state.counters["realtime"] = benchmark::Counter(240.0 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeFourMinutesVbr2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak resident memory of one conversion, in a child process whose peak is reset first, for
// sources of 4 and 40 minutes: the conversion holds the same whatever the length.
void BM_PeakMemory(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const std::string& path = Source(seconds);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the source");
        return;
    }
    int pipeFds[2];
    long peakKb = -1, baseKb = -1;
    for (auto _ : state) {
        if (pipe(pipeFds) != 0) break;
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the present
            long figures[2] = {StatusKb("VmRSS:"), 0};
            Convert(path);
            figures[1] = StatusKb("VmHWM:");
            (void)!write(pipeFds[1], figures, sizeof figures);
            _exit(0);
        }
        close(pipeFds[1]);
        long figures[2] = {-1, -1};
        (void)!read(pipeFds[0], figures, sizeof figures);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        baseKb = figures[0];
        peakKb = figures[1];
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    state.counters["conversion_MB"] = double(peakKb - baseKb) / 1024.0;
}
BENCHMARK(BM_PeakMemory)->Arg(240)->Arg(2400)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
