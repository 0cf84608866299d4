// The editor with 50,000 entries: opening a ".pst" until every row is filled (with the longest
// stretch the event loop waited meanwhile), the rebuild after the player changed the queue, and
// the processor time the open editor takes while nobody does anything, every row selected.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>

#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/ui/MxListCtrlEx.h"
#include "zantodesk/playlist/PlaylistDialogs.h"
#include "zantodesk/playlist/PlaylistFrame.h"
#include "zantodesk/playlist/PlaylistView.h"
#include "skin/SkinStore.h"

using namespace zanto;

namespace {

const int kEntries = std::getenv("PLAYLIST_BENCH_ENTRIES") ? std::atoi(std::getenv("PLAYLIST_BENCH_ENTRIES")) : 50000;

struct FixedDialogs : playlist::PlaylistDialogs {
    QString path;
    QString OpenPlaylist(QWidget*, const QString&) override { return path; }
    QString SavePlaylist(QWidget*, const QString&) override { return {}; }
    QStringList AddFiles(QWidget*, const QString&, const QStringList&) override { return {}; }
};

struct Silent : playlist::PlaylistMessages {
    int Show(const std::string&, unsigned) override { return playlist::kAnswerOk; }
};

// A folder of kEntries small files and a ".pst" naming them all.
struct BigList {
    testkit::TempDir dir;
    std::string pst = dir / "big.pst";
    BigList() {
        std::ofstream list(pst);
        for (int i = 0; i < kEntries; ++i) {
            const std::string path = dir / ("track" + std::to_string(i) + ".mp3");
            std::ofstream(path) << "x";
            list << path << "\n";
        }
    }
};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

BigList& TheList() {
    static BigList list;
    return list;
}

struct Editor {
    QApplication& app = testkit::QtApp();
    FixedDialogs dialogs;
    Silent messages;
    player::PlayQueue queue;
    QWidget main;
    std::unique_ptr<playlist::PlaylistFrame> frame;
    Editor() {
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        frame = std::make_unique<playlist::PlaylistFrame>(&main, queue, &dialogs, &messages);
        frame->View()->UpdateRows();
        dialogs.path = QString::fromStdString(TheList().pst);
    }
};

// The editor with the whole list open, with settings of its own.
struct FilledEditor {
    testkit::TempDir home;
    testkit::ScopedVariable settings{"ZANTO_SETTINGS", home / "settings.reg"};
    Editor editor;
    FilledEditor() {
        editor.frame->View()->Open();
        editor.frame->View()->FillAllRows();
    }
};

void BM_OpenFiftyThousandUntilFilled(benchmark::State& state) {
    testkit::TempDir home;
    testkit::ScopedVariable settings("ZANTO_SETTINGS", home / "settings.reg");
    Editor editor;
    // Wall time and this thread's processor time of each turn: on a loaded machine the first
    // also counts the time other programs had the processor.
    double longestGap = 0;
    double longestGapCpu = 0;
    const auto measure = [&](auto&& turn) {
        const auto before = std::chrono::steady_clock::now();
        const double cpuBefore = ThreadCpuMs();
        turn();
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
        longestGapCpu = std::max(longestGapCpu, ThreadCpuMs() - cpuBefore);
    };
    for (auto _ : state) {
        measure([&] { editor.frame->View()->Open(); });
        while (editor.frame->View()->FillPending()) measure([] { QCoreApplication::processEvents(); });
        if (editor.frame->View()->List()->ItemCount() != kEntries) state.SkipWithError("rows missing");
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["longest_gap_cpu_ms"] = longestGapCpu;
}
BENCHMARK(BM_OpenFiftyThousandUntilFilled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildAfterPlayerChange(benchmark::State& state) {
    FilledEditor filled;
    Editor& editor = filled.editor;
    for (auto _ : state) {
        editor.queue.SetChanged(true);
        editor.frame->View()->UpdateRows();
    }
    if (editor.frame->View()->List()->ItemCount() != kEntries) state.SkipWithError("rows missing");
}
BENCHMARK(BM_RebuildAfterPlayerChange)->Unit(benchmark::kMillisecond)->Iterations(5);

// The player moved on and changed the marks of every tenth entry: rows do differ.
void BM_RebuildAfterPlayerChangedMarks(benchmark::State& state) {
    FilledEditor filled;
    Editor& editor = filled.editor;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++turn;
        for (int i = turn % 10; i < editor.queue.Count(); i += 10)
            editor.queue.SetFlags(i, turn % 2 != 0 ? 0 : player::kEntryMarked, player::IndexKind::ByEntry);
        editor.queue.SetPosition(turn % editor.queue.Count(), player::IndexKind::ByEntry);
        editor.queue.SetChanged(true);
        state.ResumeTiming();
        editor.frame->View()->UpdateRows();
    }
    if (editor.frame->View()->List()->ItemCount() != kEntries) state.SkipWithError("rows missing");
}
BENCHMARK(BM_RebuildAfterPlayerChangedMarks)->Unit(benchmark::kMillisecond)->Iterations(5);


double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The editor shown with every entry marked and so every row selected, its two 100-ms timers
// running, nobody touching it: the share of one core it takes (idle_cpu_percent).
void BM_IdleWithEverythingSelected(benchmark::State& state) {
    FilledEditor filled;
    Editor& editor = filled.editor;
    editor.frame->View()->All();
    editor.frame->show();
    QCoreApplication::processEvents();
    if (editor.frame->View()->List()->SelectedCount() != kEntries) state.SkipWithError("rows not selected");
    double cpuMs = 0;
    double wallMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const auto before = std::chrono::steady_clock::now();
        const double cpuBefore = ProcessCpuMs();
        loop.exec();
        cpuMs += ProcessCpuMs() - cpuBefore;
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    }
    state.counters["idle_cpu_percent"] = 100.0 * cpuMs / wallMs;
}
BENCHMARK(BM_IdleWithEverythingSelected)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
