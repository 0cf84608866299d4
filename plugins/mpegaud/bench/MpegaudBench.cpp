// Decoding cost of the MPEG audio plug-in against the mpg123 program's test mode (decoding
// without output), like with like: both whole processes on the same dense, music-like file
// (many partials with moving levels over shaped noise, joint stereo), started directly (no
// shell), in interleaved rounds whose order alternates. `zantoplay` plays through the audio
// library's disk driver into /dev/null without pacing. Reported: the median processor time of
// each, and the median, lowest and highest per-round ratio zantoplay / mpg123.
// ZANTO_BENCH_MP3_MINUTES (default 30) sets the length, ZANTO_BENCH_ROUNDS (default 7) the
// rounds; the file is made once and kept in the temporary folder for later runs.
// ZANTO_BENCH_ZANTOPLAY names another build's zantoplay (its plug-ins beside it), to compare.
// BM_QueryExport times the query exports in-process.
#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/stream/MediaFileStream.h"
#include "plugins/contract/testing/HmaLibrary.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/ProcessRun.h"
#include "plugins/contract/HmaPlugin.h"

namespace {

namespace fs = std::filesystem;

int EnvNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Twenty-four partials spread over 60 Hz to 12 kHz whose levels drift, each placed somewhere
// between the channels, over noise that falls off towards high frequencies: a signal dense
// enough that every scale factor band carries something, as music does. Encoded at 192 kbit/s,
// joint stereo.
bool WriteDenseMp3(const std::string& path, int seconds) {
    constexpr int kRate = 44100, kPartials = 24, kBlock = 1152 * 16;
    lame_t lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, kRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Partial {
        double step, phase, pan, drift, depth;
    };
    std::vector<Partial> partials;
    for (int i = 0; i < kPartials; ++i) {
        double hz = 60 * std::pow(200.0, (i + unit(random)) / kPartials);
        partials.push_back({2 * M_PI * hz / kRate, 2 * M_PI * unit(random), unit(random),
                            2 * M_PI * (0.05 + 0.5 * unit(random)) / kRate, 0.5 + 0.5 * unit(random)});
    }
    std::normal_distribution<double> noise(0, 1);
    double pinkL = 0, pinkR = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    std::vector<short> left(kBlock), right(kBlock);
    std::vector<unsigned char> out(static_cast<size_t>(1.25 * kBlock + 7200));
    for (long done = 0, total = long(seconds) * kRate; ok && done < total; done += kBlock) {
        const int n = int(std::min<long>(kBlock, total - done));
        for (int s = 0; s < n; ++s) {
            const double t = double(done + s);
            double l = 0, r = 0;
            for (const Partial& p : partials) {
                const double level = p.depth * (0.6 + 0.4 * std::sin(p.drift * t)) / kPartials;
                const double v = level * std::sin(p.step * t + p.phase);
                l += v * (1 - p.pan);
                r += v * p.pan;
            }
            // One-pole low-passed noise, partly shared between the channels.
            const double shared = noise(random);
            pinkL = 0.97 * pinkL + 0.03 * (shared + 0.5 * noise(random));
            pinkR = 0.97 * pinkR + 0.03 * (shared + 0.5 * noise(random));
            left[s] = short(std::clamp(1.6 * l + 0.8 * pinkL, -1.0, 1.0) * 30000);
            right[s] = short(std::clamp(1.6 * r + 0.8 * pinkR, -1.0, 1.0) * 30000);
        }
        int bytes = lame_encode_buffer(lame, left.data(), right.data(), n, out.data(), int(out.size()));
        ok = bytes >= 0 && std::fwrite(out.data(), 1, size_t(bytes), f) == size_t(bytes);
    }
    if (ok) {
        int bytes = lame_encode_flush(lame, out.data(), int(out.size()));
        ok = bytes >= 0 && std::fwrite(out.data(), 1, size_t(bytes), f) == size_t(bytes);
    }
    if (f) ok = std::fclose(f) == 0 && ok;
    lame_close(lame);
    if (!ok) std::remove(path.c_str());
    return ok;
}

const std::string& DenseFile() {
    static const std::string path = [] {
        const int minutes = EnvNumber("ZANTO_BENCH_MP3_MINUTES", 30);
        std::string p = (fs::temp_directory_path() / ("zanto-bench-dense-" + std::to_string(minutes) + "min.mp3")).string();
        if (!fs::exists(p)) {
            const std::string part = p + ".part" + std::to_string(getpid());
            if (!WriteDenseMp3(part, minutes * 60)) std::abort();
            fs::rename(part, p);
        }
        return p;
    }();
    return path;
}

using zanto::testkit::Median;
using zanto::testkit::RunProcess;

void BM_WholeProcessesOnADenseFile(benchmark::State& state) {
    if (std::system("command -v mpg123 >/dev/null 2>&1") != 0) {
        state.SkipWithError("the mpg123 program is not installed");
        return;
    }
    const std::string file = DenseFile();
    const std::string settings = (fs::temp_directory_path() / ("zanto-bench-settings-" + std::to_string(getpid()) + ".reg")).string();
    const char* other = std::getenv("ZANTO_BENCH_ZANTOPLAY");
    const std::string program = other && *other ? other : ZANTOPLAY_PATH;
    const std::string plugins = other && *other ? (fs::path(other).parent_path() / "Plug-in").string() : PLUGIN_FOLDER;
    const std::vector<std::string> zantoplay = {program, "--plugins", plugins, file};
    const std::vector<std::string> zantoplayEnv = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                                                   "SDL_DISKAUDIODELAY=0", "ZANTO_SETTINGS=" + settings};
    const std::vector<std::string> mpg123 = {"mpg123", "-q", "-t", file};
    const int rounds = EnvNumber("ZANTO_BENCH_ROUNDS", 7);
    std::vector<double> ours, theirs, ratios, oursWall, theirsWall;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            zanto::testkit::ProcessRun a, b;
            // Alternating order, so that neither always runs on a warmer cache.
            if (r % 2 == 0) {
                a = RunProcess(zantoplay, zantoplayEnv);
                b = RunProcess(mpg123, {});
            } else {
                b = RunProcess(mpg123, {});
                a = RunProcess(zantoplay, zantoplayEnv);
            }
            if (a.cpu <= 0 || b.cpu <= 0) {
                state.SkipWithError("a run failed");
                break;
            }
            ours.push_back(a.cpu);
            theirs.push_back(b.cpu);
            ratios.push_back(a.cpu / b.cpu);
            oursWall.push_back(a.wall);
            theirsWall.push_back(b.wall);
        }
        state.SetIterationTime(Median(oursWall));
    }
    std::remove(settings.c_str());
    if (ratios.empty()) return;
    state.counters["rounds"] = double(ratios.size());
    state.counters["zantoplay_cpu_s"] = Median(ours);
    state.counters["mpg123_cpu_s"] = Median(theirs);
    state.counters["cpu_ratio_median"] = Median(ratios);
    state.counters["cpu_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["cpu_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["zantoplay_wall_s"] = Median(oursWall);
    state.counters["mpg123_wall_s"] = Median(theirsWall);
}

using Plugin = zanto::testkit::HmaLibrary;

// The plug-in, loaded once and kept loaded until the program ends.
Plugin& ThePlugin() {
    static Plugin* p = [] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        auto* lib = new Plugin(PLUGIN_FOLDER "/mpegaud.hma");
        if (!lib->Complete()) std::abort();
        return lib;
    }();
    return *p;
}

const std::string& ToneFile() {
    static const std::string path = [] {
        std::string p = (fs::temp_directory_path() / ("zanto-bench-" + std::to_string(getpid()) + ".mp3")).string();
        zanto::testkit::ToneMp3 tone;
        tone.seconds = 20;
        if (!zanto::testkit::WriteSineMp3(p, tone)) std::abort();
        // Removed at exit through a plain buffer: the string itself is gone by then.
        static char removeAtExit[4096];
        std::snprintf(removeAtExit, sizeof removeAtExit, "%s", p.c_str());
        std::atexit([] { std::remove(removeAtExit); });
        return p;
    }();
    return path;
}

void BM_QueryExport(benchmark::State& state) {
    Plugin& p = ThePlugin();
    CMediaFileStream stream;
    stream.Open(ToneFile().c_str());
    HMA_HANDLE h = p.open(&stream);
    const bool playing = state.range(1) != 0;
    if (playing) p.play(h);
    hma::QueryFn query = state.range(0) == 0 ? p.getPos : p.getState;
    for (auto _ : state) benchmark::DoNotOptimize(query(h));
    p.clear(h);
}

}  // namespace

BENCHMARK(BM_WholeProcessesOnADenseFile)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
// Arguments: 0 = GetPos, 1 = GetState; 0 = stopped handle, 1 = playing handle.
BENCHMARK(BM_QueryExport)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
