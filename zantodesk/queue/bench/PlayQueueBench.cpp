// Filling the queue one path at a time, as the command line, Open and the playlist editor do,
// and dropping files at the top of a long list, as the playlist editor inserts them (one by one,
// each after the one before). The cost per entry must stay flat from 1 000 to 65 536 entries in
// every mode.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "zantodesk/queue/PlayQueue.h"

using namespace zanto;
using namespace zanto::player;

namespace {

std::vector<std::string> MakePaths(int n) {
    std::vector<std::string> paths;
    paths.reserve(size_t(n));
    for (int i = 0; i < n; ++i) paths.push_back("/home/user/Music/Album " + std::to_string(i / 12) +
                                                "/Track " + std::to_string(i) + ".mp3");
    return paths;
}

void AddOneByOne(benchmark::State& state, PlayMode mode) {
    const auto paths = MakePaths(int(state.range(0)));
    FakeClock clock;
    for (auto _ : state) {
        PlayQueue q(clock);
        q.SetMode(mode);
        for (const auto& p : paths) q.Add(p);
        benchmark::DoNotOptimize(q.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["per_entry_ns"] = benchmark::Counter(
        double(state.iterations() * state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AddNormal(benchmark::State& s) { AddOneByOne(s, kPlayNormal); }
void BM_AddRepeat(benchmark::State& s) { AddOneByOne(s, kPlayRepeat); }
void BM_AddRepeatAll(benchmark::State& s) { AddOneByOne(s, kPlayRepeatAll); }
void BM_AddRandom(benchmark::State& s) { AddOneByOne(s, kPlayRandom); }
void BM_AddRandomRepeat(benchmark::State& s) { AddOneByOne(s, kPlayRandomRepeat); }

// range(0) files dropped on row 0 of a queue of range(1) entries.
void DropAtTop(benchmark::State& state, PlayMode mode) {
    const auto held = MakePaths(int(state.range(1)));
    const auto dropped = MakePaths(int(state.range(0)));
    FakeClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto q = std::make_unique<PlayQueue>(clock);
        q->SetMode(mode);
        for (const auto& p : held) q->Add(p);
        state.ResumeTiming();
        int row = 0;
        for (const auto& p : dropped) row = q->Insert(row, p) + 1;
        benchmark::DoNotOptimize(q->Count());
        state.PauseTiming();
        q.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DropAtTopNormal(benchmark::State& s) { DropAtTop(s, kPlayNormal); }
void BM_DropAtTopRandom(benchmark::State& s) { DropAtTop(s, kPlayRandom); }

// Inserting at the top of the list in Normal mode (the editor's drop on the first row).
void BM_InsertAtTopNormal(benchmark::State& state) {
    const auto paths = MakePaths(int(state.range(0)));
    FakeClock clock;
    for (auto _ : state) {
        PlayQueue q(clock);
        for (const auto& p : paths) q.Insert(0, p);
        benchmark::DoNotOptimize(q.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

static void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 4096, 16384, 65536}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

static void DropSizes(benchmark::internal::Benchmark* b) {
    for (int n : {2500, 5000, 10000}) b->Args({n, n * 5});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AddNormal)->Apply(Sizes);
BENCHMARK(BM_AddRepeat)->Apply(Sizes);
BENCHMARK(BM_AddRepeatAll)->Apply(Sizes);
BENCHMARK(BM_AddRandom)->Apply(Sizes);
BENCHMARK(BM_AddRandomRepeat)->Apply(Sizes);
BENCHMARK(BM_DropAtTopNormal)->Apply(DropSizes);
BENCHMARK(BM_DropAtTopRandom)->Apply(DropSizes);
BENCHMARK(BM_InsertAtTopNormal)->Apply(Sizes);
