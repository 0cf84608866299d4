// The CD window's once-a-second drive watch with a disc in the drive (a disc image): one refresh,
// from the tick to its answer shown. Time includes the drive's thread; CPU is the interface
// thread's alone (the benchmark's thread), which over a second is the share of its core the watch
// takes from the window.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/testing/DiscImage.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "zantodesk/cd/CdTrackFrame.h"
#include "zantodesk/cd/CdTrackView.h"
#include "skin/SkinStore.h"

using namespace zanto;

namespace {

void BM_WatchTickWithDisc(benchmark::State& state) {
    testkit::QtApp();
    testkit::TempDir dir;
    testkit::ScopedVariable runtime("XDG_RUNTIME_DIR", dir.Path());
    testkit::ScopedVariable cache("ZANTO_CDPLAYER_INI", dir / "CDPLAYER.INI");
    std::vector<testkit::ImageTrack> tracks(12, testkit::ImageTrack{true, 75});
    const testkit::DiscImage image = testkit::WriteDiscImage(dir.Path(), tracks);
    if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
    QWidget main;
    cd::CdTrackFrame frame(&main, cd::MakeDeviceDrive(image.cue), dir / "tracks");
    cd::CdTrackView* view = frame.View();
    auto refresh = [view] {
        view->Refresh();
        while (view->DriveBusy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    refresh();
    if (!view->DiscPresent()) state.SkipWithError("no disc");
    // One refresh a second: the CPU time of one refresh in microseconds / 10,000 is the share of
    // a core in percent.
    for (auto _ : state) refresh();
}
BENCHMARK(BM_WatchTickWithDisc)->Unit(benchmark::kMicrosecond);

}  // namespace
