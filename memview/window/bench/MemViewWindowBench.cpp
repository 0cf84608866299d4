// The memory window's speed: the event loop's longest gap while a 40-MB download runs and while a
// drop target waits for the files of rows dragged out, the window's own time on top of the link's
// when it opens on a player holding 60 entries, and a download through the window against the
// batch alone (what the tool does) for the same files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <fstream>
#include <optional>

#include "common/Settings.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "memview/link/testing/SilentUi.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "memview/link/virtual/VirtualPlayer.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/window/DragOutData.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemViewExports.h"
#include "skin/SkinStore.h"

namespace {

using namespace zanto;
using Clock = std::chrono::steady_clock;

int NoBox(const char*, QWidget*, unsigned) { return 1; }

// A fresh player with both memories initialized, the skin lent, no boxes.
struct Rig {
    testkit::TempDir dir;
    testkit::ScopedVariable settings{"ZANTO_SETTINGS", dir.Path() + "/settings.reg"};
    std::shared_ptr<VirtualPlayer> player;
    QWidget* main;

    Rig() {
        testkit::QtApp();
        std::string error;
        VirtualPlayer::Create(dir.Path() + "/p", VirtualPlayer::DefaultInternalCodes(), VirtualPlayer::DefaultCardCodes(), &error);
        player = std::make_shared<VirtualPlayer>(dir.Path() + "/p", ProcessDeviceClock());
        InstallPortDriver(std::make_shared<VirtualPortDriver>(player));
        settings::WritePort(kVirtualPortBase);
        static bool built = false;
        if (!built) skin::TheSkinStore().Build(), built = true;
        ::SetSkinRgnProc(&skin::GetSkinRegion);
        ::SetSkinBitmapProc(&skin::GetSkinBitmap);
        ::SetSkinFontProc(&skin::GetSkinFont);
        ::SetMessageBoxProc(&NoBox);
        for (MemoryType t : {MemoryType::Internal, MemoryType::Card}) Device(t)->InitializeQuick();
        main = new QWidget;
    }
    ~Rig() {
        delete main;
        InstallPortDriver(nullptr);
    }
    std::unique_ptr<MemoryDevice> Device(MemoryType t) {
        auto d = std::make_unique<MemoryDevice>(ProcessPortDriver(), ProcessDeviceClock());
        d->Link().SetPort(kVirtualPortBase);
        d->Link().SetMemoryType(t);
        return d;
    }
    std::string Mp3(const std::string& name, size_t size) {
        testkit::Bytes b = testkit::MpegFrames(testkit::kMp3Header, int(size / 417) + 2);
        b.resize(size);
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return path;
    }
    // The batch alone, as the tool downloads.
    double BatchSeconds(MemoryType t, const std::vector<std::string>& paths) {
        auto d = Device(t);
        d->Refresh();
        SourceList sources;
        testkit::SilentUi ui{true};
        Additions add(*d, sources, ui);
        add.silent = true;
        add.localPaths.assign(paths.begin(), paths.end());
        add.Process();
        TransferEngine engine(*d);
        const auto start = Clock::now();
        DownloadBatch(*d, engine, sources.Texts(), ui).Run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Pumps the window's events until done().
    template <class F>
    static void Until(F done) {
        while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The view's read of the player, waited for.
    static void Read(memview::CMediaMemoryView* view) {
        bool read = false;
        view->RefreshInBackground([&read](bool) { read = true; });
        Until([&] { return read; });
    }
    // The view's Download, waited for until the view has read the player again.
    static void Download(memview::CMediaMemoryView* view) {
        bool ended = false;
        view->Download(true, [&ended](DeviceError) { ended = true; });
        Until([&] { return ended; });
    }
    memview::CMediaMemoryView* View(uint32_t flags, MemoryType t) {
        auto* frame = qobject_cast<memview::CMediaMemoryFrm*>(OpenMediaWindow(main, flags));
        return frame->ViewOf(t);
    }
};

// The longest gap between turns of the event loop while it lives, counted from its start: work
// that holds the loop before its first turn is a gap too.
class LongestGap {
public:
    LongestGap() {
        QObject::connect(&tick_, &QTimer::timeout, [this] { Turn(); });
        since_.start();
        tick_.start(1);
    }
    qint64 Ms() {
        Turn();
        return longest_;
    }

private:
    void Turn() {
        longest_ = std::max(longest_, since_.elapsed());
        since_.restart();
    }
    QElapsedTimer since_;
    qint64 longest_ = 0;
    QTimer tick_;
};

void BM_EventLoopGapDuringDownload(benchmark::State& state) {
    for (auto _ : state) {
        Rig rig;
        memview::CMediaMemoryView* view = rig.View(1, MemoryType::Internal);
        Rig::Read(view);
        view->Queues().localPaths = {rig.Mp3("forty.mp3", 40 * 1024 * 1024)};
        view->ProcessAdditions(-1);
        LongestGap gap;
        const auto start = Clock::now();
        Rig::Download(view);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["longest_gap_ms"] = double(gap.Ms());
        state.counters["MB_per_s"] = 40.0 / std::chrono::duration<double>(Clock::now() - start).count();
    }
}
BENCHMARK(BM_EventLoopGapDuringDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A target that asks for the files of rows dragged out at once (the copy has only begun): the
// longest gap of the event loop while it waits for 10 MB, and the copy's time.
void BM_EventLoopGapWhileADropWaitsForFiles(benchmark::State& state) {
    for (auto _ : state) {
        Rig rig;
        rig.BatchSeconds(MemoryType::Internal, {rig.Mp3("ten.mp3", 10 * 1024 * 1024)});
        memview::CMediaMemoryView* view = rig.View(1, MemoryType::Internal);
        Rig::Read(view);
        view->List()->SetItemSelected(0, true);
        std::optional<LongestGap> gap(std::in_place);
        const auto start = Clock::now();
        std::unique_ptr<memview::DragOutData> data(view->DragOutOfSelection());
        const QList<QUrl> files = data->urls();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const qint64 longest = gap->Ms();
        gap.reset();
        view->DragOutEnded(Qt::IgnoreAction);
        Rig::Until([view] { return !view->Busy(); });
        state.SetIterationTime(seconds);
        state.counters["longest_gap_ms"] = double(longest);
        state.counters["files"] = double(files.size());
        state.counters["MB_per_s"] = 10.0 / seconds;
    }
}
BENCHMARK(BM_EventLoopGapWhileADropWaitsForFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenOnSixtyEntries(benchmark::State& state) {
    for (auto _ : state) {
        Rig rig;
        std::vector<std::string> internal, card;
        for (int i = 0; i < 50; ++i) internal.push_back(rig.Mp3("song" + std::to_string(i) + ".mp3", 5000));
        for (int i = 0; i < 10; ++i) card.push_back(rig.Mp3("card" + std::to_string(i) + ".mp3", 5000));
        rig.BatchSeconds(MemoryType::Internal, internal);
        rig.BatchSeconds(MemoryType::Card, card);
        // The link's own time: both memories read by bare devices.
        auto start = Clock::now();
        for (MemoryType t : {MemoryType::Internal, MemoryType::Card}) rig.Device(t)->Refresh();
        const double link = std::chrono::duration<double>(Clock::now() - start).count();
        // The window: frame and views made and shown, both lists filled.
        start = Clock::now();
        auto* frame = qobject_cast<memview::CMediaMemoryFrm*>(OpenMediaWindow(rig.main, 3));
        for (memview::CMediaMemoryView* v : frame->Views()) Rig::Read(v);
        QApplication::processEvents();
        const double window = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(window);
        state.counters["link_ms"] = link * 1000;
        state.counters["window_ms"] = window * 1000;
        state.counters["over_link_ms"] = (window - link) * 1000;
        delete frame;
    }
}
BENCHMARK(BM_OpenOnSixtyEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WindowDownloadAgainstBatch(benchmark::State& state) {
    for (auto _ : state) {
        // Each on a fresh player, so both write onto memory in the same state.
        double batch = 0;
        {
            Rig first;
            std::vector<std::string> files;
            for (int i = 0; i < 5; ++i) files.push_back(first.Mp3("f" + std::to_string(i) + ".mp3", 4 * 1024 * 1024));
            batch = first.BatchSeconds(MemoryType::Internal, files);
        }
        Rig rig;
        std::vector<std::string> files;
        for (int i = 0; i < 5; ++i) files.push_back(rig.Mp3("f" + std::to_string(i) + ".mp3", 4 * 1024 * 1024));
        memview::CMediaMemoryView* view = rig.View(1, MemoryType::Internal);
        view->Queues().localPaths.assign(files.begin(), files.end());
        Rig::Read(view);
        view->ProcessAdditions(-1);
        // The payload time: while the download box is up (the tool reads the player before, as the
        // window does; the window's reading afterwards is no payload).
        Clock::time_point closed{};
        QObject::connect(view, &memview::CMediaMemoryView::TransferBoxClosed, [&] { closed = Clock::now(); });
        const auto start = Clock::now();
        Rig::Download(view);
        const double window = std::chrono::duration<double>(closed - start).count();
        state.SetIterationTime(window);
        state.counters["batch_MB_per_s"] = 20.0 / batch;
        state.counters["window_MB_per_s"] = 20.0 / window;
        state.counters["window_share_pct"] = 100.0 * batch / window;
    }
}
BENCHMARK(BM_WindowDownloadAgainstBatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
