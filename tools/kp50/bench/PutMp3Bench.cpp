// kp50 put of ten 4-MB MP3 files onto a virtual player, timed as whole processes (start,
// identification, writing, directory, exit) on the virtual clock, so that what is measured is the
// work and not the protocol's real pauses: payload MB/s of wall time and per processor second of
// the kp50 process, the median of the rounds with the lowest and highest. Each round starts from
// a freshly initialized memory. Needs the ffmpeg tool; the files (pink noise at 128 kbit/s) are
// made once and kept in the temporary folder for later runs.
// ZANTO_BENCH_ROUNDS (default 7) sets the rounds. ZANTO_BENCH_KP50 names another build's kp50 to
// measure instead; ZANTO_BENCH_KP50_BASE one to measure as well, in interleaved rounds whose order
// alternates (base_* figures and speedup = the medians' ratio). load_1min is the machine's load
// average when the rounds began.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/MusicFixtures.h"
#include "common/testing/ProcessRun.h"
#include "common/testing/TempDir.h"

namespace {

using namespace zanto;
namespace fs = std::filesystem;

constexpr int kFiles = 10;

int Rounds() {
    const char* text = std::getenv("ZANTO_BENCH_ROUNDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 7;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The ten files, made when missing; empty when ffmpeg fails.
std::vector<std::string> Mp3Files() {
    const fs::path folder = fs::temp_directory_path() / "zanto-bench-put-mp3";
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = (folder / ("f" + std::to_string(i) + ".mp3")).string();
        if (!fs::exists(path)) {
            const std::string part = path + ".part" + std::to_string(getpid()) + ".mp3";
            const std::string cmd = "ffmpeg -y -f lavfi -i 'anoisesrc=d=250:c=pink:r=44100:seed=" +
                                    std::to_string(i + 1) + "' -ac 2 -b:a 128k " + part;
            if (testkit::RunShell(cmd) != 0) return {};
            fs::rename(part, path);
        }
        files.push_back(path);
    }
    return files;
}

// One kp50 build's rounds.
struct Program {
    std::string kp50;
    std::vector<double> wallRates, cpuRates;
};

bool PutRound(Program& program, const std::string& player, const std::vector<std::string>& files,
              double payload) {
    const std::vector<std::string> env = {"ZANTO_VIRTUAL_CLOCK=1"};
    if (testkit::RunProcess({program.kp50, "--virtual-player", player, "init", "--yes"}, env).cpu < 0)
        return false;
    std::vector<std::string> put = {program.kp50, "--virtual-player", player, "put"};
    put.insert(put.end(), files.begin(), files.end());
    put.push_back("--yes");
    const testkit::ProcessRun run = testkit::RunProcess(put, env);
    if (run.cpu < 0) return false;
    program.wallRates.push_back(payload / run.wall);
    program.cpuRates.push_back(payload / run.cpu);
    return true;
}

void BM_PutTenMp3Files(benchmark::State& state) {
    const std::vector<std::string> files = Mp3Files();
    if (files.empty()) {
        state.SkipWithError("ffmpeg could not make the files");
        return;
    }
    double payload = 0;
    for (const auto& f : files) payload += double(fs::file_size(f)) / 1e6;
    std::vector<Program> programs;
    const std::string chosen = Variable("ZANTO_BENCH_KP50");
    programs.push_back({chosen.empty() ? KP50_PATH : chosen, {}, {}});
    if (const std::string base = Variable("ZANTO_BENCH_KP50_BASE"); !base.empty())
        programs.push_back({base, {}, {}});
    testkit::TempDir dir;
    const std::string player = dir / "player";
    if (testkit::RunProcess({programs[0].kp50, "virtual", "create", player}, {}).cpu < 0) {
        state.SkipWithError("no virtual player");
        return;
    }
    double load[1] = {0};
    getloadavg(load, 1);
    for (auto _ : state) {
        for (int round = 0; round < Rounds(); ++round) {
            for (size_t k = 0; k < programs.size(); ++k) {
                Program& p = programs[round % 2 ? programs.size() - 1 - k : k];
                if (!PutRound(p, player, files, payload)) {
                    state.SkipWithError(("kp50 failed: " + p.kp50).c_str());
                    return;
                }
            }
        }
        state.SetIterationTime(payload / testkit::Median(programs[0].wallRates));
    }
    for (size_t k = 0; k < programs.size(); ++k) {
        const Program& p = programs[k];
        const std::string prefix = k == 0 ? "" : "base_";
        state.counters[prefix + "payload_MBps"] = testkit::Median(p.wallRates);
        state.counters[prefix + "payload_MBps_lowest"] = *std::min_element(p.wallRates.begin(), p.wallRates.end());
        state.counters[prefix + "payload_MBps_highest"] = *std::max_element(p.wallRates.begin(), p.wallRates.end());
        state.counters[prefix + "payload_MBps_per_cpu_s"] = testkit::Median(p.cpuRates);
    }
    if (programs.size() > 1) {
        state.counters["speedup_wall"] =
            testkit::Median(programs[0].wallRates) / testkit::Median(programs[1].wallRates);
        state.counters["speedup_cpu"] =
            testkit::Median(programs[0].cpuRates) / testkit::Median(programs[1].cpuRates);
    }
    state.counters["payload_MB"] = payload;
    state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_PutTenMp3Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
