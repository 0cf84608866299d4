// The CD window's once-a-second drive watch with a disc in the drive (a disc image): the work of
// one refresh, which over a second is the share of a core the watch takes.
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
    frame.View()->Refresh();
    if (!frame.View()->DiscPresent()) state.SkipWithError("no disc");
    // One refresh a second: the CPU time of one refresh in microseconds / 10,000 is the share of
    // a core in percent.
    for (auto _ : state) frame.View()->Refresh();
}
BENCHMARK(BM_WatchTickWithDisc)->Unit(benchmark::kMicrosecond);

}  // namespace
