// Speed of the desktop program: start-up to the first paint of the player (the whole process; the
// main window in process at the first start, and when the plug-ins' answers are in); the whole process's CPU and memory while it plays an MP3; the player's timers alone;
// the longest stall of the event loop while Next is pressed; the answer to a play request while a
// question is up.
// The platform is the one in QT_QPA_PLATFORM (offscreen when unset; "xcb" with DISPLAY for Xvfb).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <optional>
#include <sstream>
#include <thread>

#include "common/testing/Mp3Fixture.h"
#include "common/testing/TempDir.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <future>

#include "common/ui/CopyData.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/shell/CMainFrame.h"
#include "zantodesk/shell/CommandClient.h"
#include "zantodesk/shell/CommandServer.h"
#include "zantodesk/shell/RequestRelay.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinMessageBox.h"
#include "skin/SkinStore.h"

namespace fs = std::filesystem;
using zanto::testkit::TempDir;

namespace {

const char* Platform() {
    const char* p = std::getenv("QT_QPA_PLATFORM");
    return p != nullptr && *p ? p : "offscreen";
}

// The program measured: ZANTODESK_PROGRAM when set (another build, to compare), else this build's.
const char* Program() {
    const char* p = std::getenv("ZANTODESK_PROGRAM");
    return p != nullptr && *p ? p : ZANTODESK_PATH;
}

// Starts zantodesk with its own folders; extra environment entries as "NAME=value"; its standard
// output goes to out when given.
pid_t Spawn(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            int out = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (out >= 0) ::dup2(out, 1);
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
    std::vector<char*> argv{const_cast<char*>(Program())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execv(Program(), argv.data());
    _exit(127);
}

// Each repetition is a first start (fresh settings: no filter text stored, no plug-in cache).
// The time is exec until the program says it painted; the counter is exec until it has ended,
// which waits for the plug-in probe still running.
void StartUpToFirstPaint(benchmark::State& state) {
    TempDir dir;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) state.SkipWithError("no pipe");
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(dir, {}, {"ZANTO_QUIT_WHEN_PAINTED=1"}, pipe[1]);
        ::close(pipe[1]);
        std::string said;
        char c = 0;
        while (said.find("painted") == std::string::npos && ::read(pipe[0], &c, 1) == 1) said += c;
        const auto painted = std::chrono::steady_clock::now();
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.find("painted") == std::string::npos)
            state.SkipWithError("zantodesk did not start");
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        state.counters["until_ended_ms"] = std::chrono::duration<double, std::milli>(end - start).count();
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

// Answers every question No at once.
struct AnswerNo : zanto::player::PlaybackPrompt {
    void Ask(const QString&, unsigned, std::function<void(int)> answer) override { answer(7); }
};

// The one application of the in-process benchmarks, on the chosen platform, sound into nothing.
QApplication& BenchApp() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "186", 1);
    setenv("QT_QPA_PLATFORM", Platform(), 0);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    if (!zanto::skin::TheSkinStore().IsBuilt()) zanto::skin::TheSkinStore().Build();
    return *app;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A plug-in folder with the MPEG plug-in and settings of its own in dir.
void PrepareFolder(const TempDir& dir) {
    fs::create_directories(dir / "Plug-in");
    fs::copy_file(MPEGAUD_PLUGIN, dir / "Plug-in/mpegaud.hma");
    setenv("ZANTO_SETTINGS", (dir / "settings.reg").c_str(), 1);
}

// A shown player window on the MPEG plug-in that answers every question No.
struct BenchPlayer {
    QApplication& app = BenchApp();  // before the widgets below
    TempDir dir;
    zanto::player::PlayQueue queue;
    QWidget frame;
    AnswerNo noPrompt;
    std::unique_ptr<zanto::player::CPlayerView> view;

    BenchPlayer() {
        PrepareFolder(dir);
        zanto::player::PlayerViewOptions options;
        options.pluginFolder = dir / "Plug-in";
        options.prompt = &noPrompt;
        view = std::make_unique<zanto::player::CPlayerView>(queue, &frame, options);
        view->InitialUpdate();
        frame.show();
        while (!view->PluginsKnown()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// The main frame on dir's plug-in folder, every question answered No.
zanto::shell::MainFrameOptions FrameOptions(const TempDir& dir, AnswerNo& noPrompt) {
    zanto::shell::MainFrameOptions options;
    options.pluginFolder = dir / "Plug-in";
    options.playerPrompt = &noPrompt;
    return options;
}

// Notes the first paint of the widget it watches.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    std::optional<std::chrono::steady_clock::time_point> at;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !at) at = std::chrono::steady_clock::now();
        return QObject::eventFilter(watched, event);
    }
};

// The main window made at the first start (no filter text stored, no plug-in cache) with the
// program's plug-ins in its folder: the time from constructing it until its first paint, and
// until the plug-ins' answers are in (the Open dialog's filter, playing a file). The libraries stay
// in the page cache between rounds; each round probes them afresh.
void MainWindowToFirstPaintAtFirstStart(benchmark::State& state) {
    BenchApp();
    const fs::path programPlugins = fs::path(Program()).parent_path() / "Plug-in";
    std::vector<double> painted, known;
    for (auto _ : state) {
        TempDir dir;
        fs::copy(programPlugins, dir / "Plug-in");
        setenv("ZANTO_SETTINGS", (dir / "settings.reg").c_str(), 1);
        zanto::shell::TheWindowKinds() = {};
        zanto::player::PlayQueue queue;
        AnswerNo noPrompt;
        const zanto::shell::MainFrameOptions options = FrameOptions(dir, noPrompt);
        const auto start = std::chrono::steady_clock::now();
        zanto::shell::CMainFrame frame(queue, options);
        FirstPaint paint;
        frame.View()->installEventFilter(&paint);
        frame.show();
        while (!paint.at || !frame.View()->PluginsKnown()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(*paint.at - start).count());
        painted.push_back(std::chrono::duration<double, std::milli>(*paint.at - start).count());
        known.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // The first round also loads the plug-ins' own libraries (FFmpeg's, FluidSynth) for the first
    // time in the process, as a program's first start does.
    state.counters["first_round_paint_ms"] = painted.front();
    state.counters["first_round_known_ms"] = known.front();
    state.counters["paint_median_ms"] = Median(painted);
    state.counters["plugins_known_median_ms"] = Median(known);
}

BENCHMARK(MainWindowToFirstPaintAtFirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// The calling thread's time on a CPU and time waiting for one (ready to run while the cores ran
// other work), in ms, as the scheduler counts them.
struct ThreadTimes {
    double running = 0;
    double waiting = 0;
};
ThreadTimes ReadThreadTimes() {
    static const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[128] = {};
    if (fd < 0 || ::pread(fd, text, sizeof text - 1, 0) <= 0) return {};
    double running = 0, waiting = 0;
    std::istringstream(text) >> running >> waiting;
    return {running / 1e6, waiting / 1e6};
}

// One stretch in which the event loop did not turn: its length, and how much of it the thread ran
// and how much it stood waiting for a core. What remains of the length it was blocked (a system
// call, a lock, a round trip to the display server).
struct Gap {
    double wall = 0;
    double running = 0;
    double waiting = 0;
    // The stretch less the time the thread stood ready for a core: what it did or waited on itself.
    double Own() const { return wall - waiting; }
};

// Runs the event loop for ms and returns its longest gap: a 1-ms timer that fires late shows how
// long the interface thread was held. The longest by wall time and the longest by the thread's own
// share are kept apart: on a shared machine the first also counts other processes' turns.
struct Gaps {
    Gap longestWall;
    Gap longestOwn;
};
Gaps LongestGaps(int ms, const std::function<void()>& during = {}) {
    using Clock = std::chrono::steady_clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    Gaps gaps;
    auto last = Clock::now();
    ThreadTimes lastTimes = ReadThreadTimes();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const ThreadTimes times = ReadThreadTimes();
        const Gap gap{std::chrono::duration<double, std::milli>(now - last).count(), times.running - lastTimes.running,
                      times.waiting - lastTimes.waiting};
        if (gap.wall > gaps.longestWall.wall) gaps.longestWall = gap;
        if (gap.Own() > gaps.longestOwn.Own()) gaps.longestOwn = gap;
        last = now;
        lastTimes = times;
    });
    tick.start();
    if (during) during();
    // The loop sleeps between events as the program's own does. (processEvents with a time limit
    // never waits: it would spin, and a spinning thread is the first the scheduler puts aside.)
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return gaps;
}

// Five Nexts pressed 150 ms apart on a list of five MP3s while it plays, in the main window: the
// longest time the window could not answer (each Next closes one item and opens the next). Each
// round follows a round of the same length without a press, which shows what the machine alone
// costs. Counters: medians and maxima over the rounds of the longest gap by wall time and of the
// longest share of the program's own (wall less the time the thread stood ready for a core), with
// how much of that share the thread ran and how much it was blocked.
void LongestGapWhileNextIsPressed(benchmark::State& state) {
    BenchApp();
    TempDir dir;
    PrepareFolder(dir);
    zanto::shell::TheWindowKinds() = {};
    zanto::player::PlayQueue queue;
    AnswerNo noPrompt;
    zanto::shell::CMainFrame frame(queue, FrameOptions(dir, noPrompt));
    frame.show();
    zanto::player::CPlayerView& view = *frame.View();
    for (int i = 0; i < 5; ++i) {
        const std::string name = dir / ("song" + std::to_string(i) + ".mp3");
        zanto::testkit::WriteSineMp3(name, {20.0});
        queue.Add(name);
    }
    view.Start();
    constexpr int kRoundMs = 5 * 150 + 1000;
    // Until the first item plays.
    LongestGaps(500);
    std::vector<double> wall, own, idleWall, idleOwn;
    Gap worstOwn;
    for (auto _ : state) {
        const Gaps idle = LongestGaps(kRoundMs);
        idleWall.push_back(idle.longestWall.wall);
        idleOwn.push_back(idle.longestOwn.Own());
        QTimer next;
        next.setInterval(150);
        int pressed = 0;
        QObject::connect(&next, &QTimer::timeout, [&] {
            if (++pressed >= 5) next.stop();
            view.OnCommand(zanto::player::CPlayerView::kIdNext);
        });
        const Gaps pressing = LongestGaps(kRoundMs, [&] { next.start(); });
        if (pressed < 5) state.SkipWithError("the presses did not all happen");
        wall.push_back(pressing.longestWall.wall);
        own.push_back(pressing.longestOwn.Own());
        if (pressing.longestOwn.Own() > worstOwn.Own()) worstOwn = pressing.longestOwn;
        state.SetIterationTime(pressing.longestOwn.Own() / 1000.0);
    }
    state.counters["gap_median_ms"] = Median(wall);
    state.counters["gap_max_ms"] = *std::max_element(wall.begin(), wall.end());
    state.counters["own_gap_median_ms"] = Median(own);
    state.counters["own_gap_max_ms"] = worstOwn.Own();
    state.counters["own_gap_max_running_ms"] = worstOwn.running;
    state.counters["own_gap_max_blocked_ms"] = std::max(0.0, worstOwn.Own() - worstOwn.running);
    state.counters["idle_gap_median_ms"] = Median(idleWall);
    state.counters["idle_gap_max_ms"] = *std::max_element(idleWall.begin(), idleWall.end());
    state.counters["idle_own_gap_max_ms"] = *std::max_element(idleOwn.begin(), idleOwn.end());
}
BENCHMARK(LongestGapWhileNextIsPressed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// A play request over the command socket while the "cannot open" question is up: the time until
// its answer reaches the sender.
void PlayRequestAnswerWhileAQuestionIsUp(benchmark::State& state) {
    BenchApp();
    TempDir dir;
    PrepareFolder(dir);
    zanto::testkit::WriteSineMp3(dir / "a.mp3", {20.0});
    std::ofstream(dir / "empty.mp3").close();
    zanto::shell::TheWindowKinds() = {};
    zanto::player::PlayQueue queue;
    zanto::shell::MainFrameOptions options;
    options.pluginFolder = dir / "Plug-in";
    zanto::shell::CMainFrame frame(queue, options);
    frame.show();
    zanto::shell::RequestRelay relay(frame);
    zanto::shell::CommandServer server(relay);
    const std::string socket = dir / "sock";
    server.Listen(QString::fromStdString(socket));
    frame.SendPlayFiles({.paths = {dir / "empty.mp3"}});
    // Until the question is up: the plug-ins are probed first, off the window's thread. A ticking
    // timer wakes the waiting loop (a time given to processEvents would make it spin instead).
    QTimer tick;
    tick.start(10);
    QElapsedTimer waited;
    waited.start();
    while (!frame.View()->Playback().QuestionUp() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    if (!frame.View()->Playback().QuestionUp()) state.SkipWithError("no question came up");
    const std::string text = dir / "a.mp3";
    double worst = 0;
    for (auto _ : state) {
        // The window's loop sleeps until the sender is done, as it would between requests; a
        // spinning loop would take the core the sender needs.
        QEventLoop loop;
        auto answered = std::async(std::launch::async, [&] {
            const double seconds = [&] {
                zanto::shell::CommandClient client;
                if (!client.Connect(socket)) return -1.0;
                const auto start = std::chrono::steady_clock::now();
                const auto answer = client.Request(zanto::ui::kPlayFilesCopyDataId, text.data(), static_cast<uint32_t>(text.size()), 30000);
                if (!answer) return -1.0;
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            return seconds;
        });
        loop.exec();
        const double seconds = answered.get();
        if (seconds < 0) state.SkipWithError("no answer");
        worst = std::max(worst, seconds);
        state.SetIterationTime(std::max(seconds, 0.0));
    }
    state.counters["worst_answer_ms"] = worst * 1000;
    state.counters["question_still_up"] = frame.View()->Playback().QuestionUp() ? 1 : 0;
    zanto::skin::CloseOpenMessageBoxes();
}
BENCHMARK(PlayRequestAnswerWhileAQuestionIsUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// One second of the player's timers (two ticks of 100, ten of 101) with their painting, while an
// MP3 plays; the counter is that work as a share of one core.
void PlayerTimersPerSecond(benchmark::State& state) {
    BenchPlayer player;
    zanto::player::CPlayerView& view = *player.view;
    const std::string song = player.dir / "song with a title far too long for the display.mp3";
    zanto::testkit::WriteSineMp3(song, {120.0});
    player.queue.Add(song);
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
