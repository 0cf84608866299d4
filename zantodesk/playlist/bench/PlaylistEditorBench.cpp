// The editor with 50,000 entries: opening a ".pst" until every row is filled (with the longest
// stretch the event loop waited meanwhile), and the rebuild after the player changed the queue.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <fstream>
#include <memory>

#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/ui/MxListCtrlEx.h"
#include "zantodesk/playlist/PlaylistDialogs.h"
#include "zantodesk/playlist/PlaylistFrame.h"
#include "zantodesk/playlist/PlaylistView.h"
#include "zantodesk/skin/SkinStore.h"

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

void BM_OpenFiftyThousandUntilFilled(benchmark::State& state) {
    testkit::TempDir home;
    testkit::ScopedVariable settings("ZANTO_SETTINGS", home / "settings.reg");
    Editor editor;
    double longestGap = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        auto before = Clock::now();
        editor.frame->View()->Open();
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        while (editor.frame->View()->FillPending()) {
            before = Clock::now();
            QCoreApplication::processEvents();
            longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        }
        if (editor.frame->View()->List()->ItemCount() != kEntries) state.SkipWithError("rows missing");
    }
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_OpenFiftyThousandUntilFilled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildAfterPlayerChange(benchmark::State& state) {
    testkit::TempDir home;
    testkit::ScopedVariable settings("ZANTO_SETTINGS", home / "settings.reg");
    Editor editor;
    editor.frame->View()->Open();
    editor.frame->View()->FillAllRows();
    for (auto _ : state) {
        editor.queue.SetChanged(true);
        editor.frame->View()->UpdateRows();
    }
    if (editor.frame->View()->List()->ItemCount() != kEntries) state.SkipWithError("rows missing");
}
BENCHMARK(BM_RebuildAfterPlayerChange)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
