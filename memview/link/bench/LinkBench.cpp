// Block transfers through MemoryDevice, the port driver and the unthrottled virtual player:
// payload throughput of the host side and register operations per block.
#include <benchmark/benchmark.h>

#include <vector>

#include "memview/link/testing/VirtualRig.h"

namespace {

using namespace zanto;

// Fills one block with bytes that change along the block, each being i * 31 + (i >> 9) cut to 8
// bits; at i = 600 that is 18601 mod 256 = 169.
std::vector<uint8_t> Payload() {
    std::vector<uint8_t> data(kBlockSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    return data;
}

// Spreads the player's register counts over the finished blocks and reports blocks × kBlockSize as
// bytes processed. Zero blocks, when the first transfer failed, leaves all counters unset rather
// than dividing by zero.
void ReportTraffic(benchmark::State& state, VirtualPlayer& player, uint64_t blocks) {
    if (blocks == 0) return;
    state.counters["reg_writes_per_block"] =
        static_cast<double>(player.RegisterWrites()) / static_cast<double>(blocks);
    state.counters["reg_reads_per_block"] =
        static_cast<double>(player.RegisterReads()) / static_cast<double>(blocks);
    state.SetBytesProcessed(static_cast<int64_t>(blocks * kBlockSize));
}

void BM_WriteBlockQuickVerify(benchmark::State& state) {
    testkit::VirtualRig rig({0x75});
    if (!rig.Open()) {
        state.SkipWithError("virtual player does not answer");
        return;
    }
    auto data = Payload();
    uint64_t blocks = 0;
    // Cleared after Open, so the traffic of opening the link is not charged to the blocks.
    rig.Player().ResetCounters();
    for (auto _ : state) {
        // Cycles through blocks 1 to 1000 and keeps off block 0, which the device reads as the
        // directory; after 1000 blocks it starts again at block 1.
        const uint16_t block = static_cast<uint16_t>(1 + blocks % 1000);
        // A failed write ends the loop: the library expects no more iterations once SkipWithError
        // has been called.
        if (!rig.Device().Flash().WriteBlock(block, data.data(), kNoNeighbour, kNoNeighbour)) {
            state.SkipWithError(DeviceErrorName(rig.Device().LastError()));
            break;
        }
        ++blocks;
    }
    ReportTraffic(state, rig.Player(), blocks);
    rig.Close();
}
BENCHMARK(BM_WriteBlockQuickVerify)->Unit(benchmark::kMicrosecond);

void BM_ReadBlockChecked(benchmark::State& state) {
    testkit::VirtualRig rig({0x75});
    if (!rig.Open()) {
        state.SkipWithError("virtual player does not answer");
        return;
    }
    auto data = Payload();
    // Gives the 16 read blocks content before timing starts; the results of these writes are not
    // checked.
    for (uint16_t b = 1; b <= 16; ++b) rig.Device().Flash().WriteBlock(b, data.data(), kNoNeighbour, kNoNeighbour);
    std::vector<uint8_t> buffer(kBlockSize);
    uint64_t blocks = 0;
    // Reset after the setup writes, so only the reads' register operations are counted.
    rig.Player().ResetCounters();
    for (auto _ : state) {
        const uint16_t block = static_cast<uint16_t>(1 + blocks % 16);
        if (!rig.Device().Flash().ReadBlock(block, buffer.data(), true)) {
            state.SkipWithError(DeviceErrorName(rig.Device().LastError()));
            break;
        }
        // Keeps the compiler from treating the read buffer as unused.
        benchmark::DoNotOptimize(buffer.data());
        ++blocks;
    }
    ReportTraffic(state, rig.Player(), blocks);
    rig.Close();
}
BENCHMARK(BM_ReadBlockChecked)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One directory commit on an initialized internal memory: the register traffic and time it costs.
void BM_CommitDirectory(benchmark::State& state) {
    testkit::VirtualRig rig({0x75, 0x73});
    // InitializeQuick opens and closes its own link, so it has to run before the rig's Open.
    if (!rig.Device().InitializeQuick() || !rig.Open()) {
        state.SkipWithError("virtual player does not answer");
        return;
    }
    MemoryDevice& d = rig.Device();
    uint64_t commits = 0;
    rig.Player().ResetCounters();
    for (auto _ : state) {
        d.Image().SetTime(static_cast<uint32_t>(commits));
        if (!d.CommitImage()) {
            state.SkipWithError(DeviceErrorName(d.LastError()));
            break;
        }
        ++commits;
    }
    // Register reads and writes together per successful commit; nothing is reported when no commit
    // succeeded.
    if (commits > 0) {
        state.counters["reg_ops_per_commit"] =
            static_cast<double>(rig.Player().RegisterReads() + rig.Player().RegisterWrites()) /
            static_cast<double>(commits);
    }
    rig.Close();
}
BENCHMARK(BM_CommitDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
