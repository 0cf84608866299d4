// The real ppdev driver on a served port: what one register access costs through the kernel, and
// how many ioctls a 32-KB block takes (one per register operation of the protocol), with the block
// time that count implies on a port whose accesses take 1 µs each.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/Clock.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/port/PpdevPortDriver.h"
#include "tools/portserve/testing/ServedPortRig.h"

namespace {

using namespace zanto;

constexpr PortValue kServedPort = 0x10378;
constexpr uint16_t kStatusAddress = 0x379;
constexpr uint16_t kDataAddress = 0x378;

// One 0x75 chip, as the link benchmark uses, so the counts compare.
struct Served {
    testkit::ServedPortRig rig{{0x75}};
    std::string why;
    bool ok = rig.Start(&why);
    PpdevPortDriver driver{rig.ProcDir(), rig.MountPoint()};

    // The port held as a link holds it; false (the benchmark skipped) when it cannot be.
    bool Claim(benchmark::State& state) {
        std::array<PortRecord, 4> slots;
        if (ok && driver.ListPorts(slots) && driver.Acquire("LPT1")) return true;
        state.SkipWithError(("served port unavailable: " + why).c_str());
        return false;
    }
};

void BM_RegisterReadThroughTheKernel(benchmark::State& state) {
    Served s;
    if (!s.Claim(state)) return;
    const uint64_t before = s.driver.IoctlCount();
    for (auto _ : state) benchmark::DoNotOptimize(s.driver.ReadRegister(kStatusAddress));
    state.counters["ioctls_per_access"] = static_cast<double>(s.driver.IoctlCount() - before) /
                                          static_cast<double>(state.iterations());
    s.driver.Release();
}
BENCHMARK(BM_RegisterReadThroughTheKernel)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_RegisterWriteThroughTheKernel(benchmark::State& state) {
    Served s;
    if (!s.Claim(state)) return;
    uint8_t value = 0;
    for (auto _ : state) s.driver.WriteRegister(kDataAddress, value++);
    s.driver.Release();
}
BENCHMARK(BM_RegisterWriteThroughTheKernel)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A block written (quick verification) or read (checked), through the driver and the kernel.
void BlockThroughTheKernel(benchmark::State& state, bool write) {
    Served s;
    FakeClock clock;
    MemoryDevice device(s.driver, clock);
    device.Link().SetPort(kServedPort);
    if (!s.ok || !device.OpenLink() || !device.Flash().IdentifyChips()) {
        state.SkipWithError(("served port unavailable: " + s.why).c_str());
        return;
    }
    std::vector<uint8_t> data(kBlockSize), read(kBlockSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    if (!write) device.Flash().WriteBlock(1, data.data(), kNoNeighbour, kNoNeighbour);
    const uint64_t before = s.driver.IoctlCount();
    uint64_t blocks = 0;
    for (auto _ : state) {
        const bool ok = write ? device.Flash().WriteBlock(1, data.data(), kNoNeighbour, kNoNeighbour)
                              : device.Flash().ReadBlock(1, read.data(), true);
        if (!ok) {
            state.SkipWithError(DeviceErrorName(device.LastError()));
            break;
        }
        ++blocks;
    }
    const uint64_t ioctlsMade = s.driver.IoctlCount() - before;
    device.CloseLink();
    if (blocks == 0) return;
    const double ioctls = static_cast<double>(ioctlsMade) / static_cast<double>(blocks);
    state.counters["ioctls_per_block"] = ioctls;
    state.counters["ms_per_block_at_1us_per_access"] = ioctls / 1000.0;
    state.SetBytesProcessed(static_cast<int64_t>(blocks * kBlockSize));
}

void BM_BlockWriteThroughTheKernel(benchmark::State& state) { BlockThroughTheKernel(state, true); }
void BM_BlockReadThroughTheKernel(benchmark::State& state) { BlockThroughTheKernel(state, false); }
BENCHMARK(BM_BlockWriteThroughTheKernel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlockReadThroughTheKernel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
