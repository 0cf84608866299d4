// Speed of the desktop program: start-up to the first paint of the player with the plug-ins
// scanned; the whole process's CPU and memory while it plays an MP3; the player's timers alone.
// The platform is the one in QT_QPA_PLATFORM (offscreen when unset; "xcb" with DISPLAY for Xvfb).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "common/testing/Mp3Fixture.h"
#include "common/testing/TempDir.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/skin/SkinStore.h"

namespace fs = std::filesystem;
using zanto::testkit::TempDir;

namespace {

const char* Platform() {
    const char* p = std::getenv("QT_QPA_PLATFORM");
    return p != nullptr && *p ? p : "offscreen";
}

// Starts zantodesk with its own folders; extra environment entries as "NAME=value".
pid_t Spawn(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    setenv("ZANTO_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("ZANTO_SETTINGS", (dir / "settings.reg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", Platform(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    for (const std::string& e : extraEnv) putenv(strdup(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(ZANTODESK_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execv(ZANTODESK_PATH, argv.data());
    _exit(127);
}

void StartUpToFirstPaint(benchmark::State& state) {
    TempDir dir;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(dir, {}, {"ZANTO_QUIT_WHEN_PAINTED=1"});
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("zantodesk did not start");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(StartUpToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

// utime + stime of a process in clock ticks, and its resident memory in kB.
std::pair<long, long> ProcessUsage(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long rss = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    return {ticks, rss};
}

// The shared libraries a process has mapped, and whether one of them is FFmpeg's or FluidSynth's
// (which only a RealAudio or MIDI file needs).
std::pair<int, bool> MappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    bool heavy = false;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") == std::string::npos && path.find(".hma") == std::string::npos) continue;
        libraries.insert(path);
        heavy = heavy || path.find("libavcodec") != std::string::npos ||
                path.find("libavformat") != std::string::npos || path.find("libfluidsynth") != std::string::npos;
    }
    return {static_cast<int>(libraries.size()), heavy};
}

void StopProcess(benchmark::State& state, pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::kill(pid, 0) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        state.SkipWithError("zantodesk did not end on SIGTERM");
    }
}

void WholeProcessWhilePlaying(benchmark::State& state) {
    TempDir dir;
    zanto::testkit::WriteSineMp3(dir / "song.mp3", {60.0});
    // A first start stores the filter text and the plug-in cache, as any start after the first
    // finds them.
    StopProcess(state, [&] {
        const pid_t pid = Spawn(dir, {}, {});
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return pid;
    }());
    for (auto _ : state) {
        const pid_t pid = Spawn(dir, {dir / "song.mp3"}, {"SDL_DISKAUDIODELAY=186"});
        // Start-up and the 1-second queued start are over after 3 s; then measure 10 s of playing.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto before = ProcessUsage(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const auto after = ProcessUsage(pid);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto [libraries, heavy] = MappedLibraries(pid);
        StopProcess(state, pid);
        state.counters["libraries_mapped"] = libraries;
        state.counters["ffmpeg_or_fluidsynth_mapped"] = heavy ? 1 : 0;
        state.counters["cpu_percent_of_one_core"] = 100.0 * (after.first - before.first) / sysconf(_SC_CLK_TCK) / seconds;
        state.counters["rss_MB"] = after.second / 1024.0;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(WholeProcessWhilePlaying)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// One second of the player's timers (two ticks of 100, ten of 101) with their painting, while an
// MP3 plays; the counter is that work as a share of one core.
void PlayerTimersPerSecond(benchmark::State& state) {
    TempDir dir;
    fs::create_directories(dir / "Plug-in");
    fs::copy_file(MPEGAUD_PLUGIN, dir / "Plug-in/mpegaud.hma");
    zanto::testkit::WriteSineMp3(dir / "song with a title far too long for the display.mp3", {120.0});
    setenv("ZANTO_SETTINGS", (dir / "settings.reg").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "186", 1);
    setenv("QT_QPA_PLATFORM", Platform(), 0);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    zanto::skin::TheSkinStore().Build();
    zanto::player::PlayQueue queue;
    QWidget frame;
    zanto::player::PlayerViewOptions options;
    options.pluginFolder = dir / "Plug-in";
    options.messageBox = [](const QString&, unsigned) { return 7; };
    zanto::player::CPlayerView view(queue, &frame, options);
    view.InitialUpdate();
    frame.show();
    queue.Add(dir / "song with a title far too long for the display.mp3");
    view.Start();
    QApplication::processEvents();
    double busy = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < 10; ++i) {
            if (i % 5 == 0) view.TickPlayback();
            view.UpdateControls();
            QApplication::processEvents();
        }
        busy += ThreadCpuSeconds() - start;
    }
    state.counters["timers_percent_of_one_core"] = 100.0 * busy / static_cast<double>(state.iterations());
}
BENCHMARK(PlayerTimersPerSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
