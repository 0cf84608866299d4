// Power cuts during the operations that rewrite the directory, on the internal memory and on the
// card. The virtual player changes its flash only when an erase or a page program is confirmed,
// and a player without power changes nothing, so every cut point between two such confirmations
// leaves the same flash: the sweep tries one cut in each of those spans (checking that the cut
// run made exactly the changes expected of it) and so covers every register operation.
//
// CI runs every span of one directory write and a strided subset of the spans of the other
// operations; ZANTO_FULL_POWER_CUT_SWEEP=1 tries every span of every operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "memview/link/tests/DeviceRig.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

bool FullSweep() {
    const char* v = std::getenv("ZANTO_FULL_POWER_CUT_SWEEP");
    return v && *v && std::string(v) != "0";
}

// The single chip's pages of one memory, to put the memory back between trials.
std::vector<uint8_t> Snapshot(VirtualPlayer& player, MemoryType type) {
    VirtualFlashImage& image = player.Image(type);
    const uint8_t* first = image.Page(0, 0);
    return std::vector<uint8_t>(first, first + size_t(image.PageCount(0)) * kPageRawSize);
}

void PutBack(VirtualPlayer& player, MemoryType type, const std::vector<uint8_t>& flash) {
    std::memcpy(player.Image(type).Page(0, 0), flash.data(), flash.size());
}

std::vector<uint8_t> ReadBack(MemoryDevice& d, int index, const std::string& path) {
    if (!d.ReadFileToPath(index, path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Tally {
    uint64_t cutPoints = 0;   // register operations covered
    uint64_t trials = 0;      // cuts actually made (one per span tried)
    uint64_t unreadable = 0;  // memories whose directory could not be read afterwards
    uint64_t lost = 0;        // files stored before that were missing or read back wrong
    uint64_t wrong = 0;       // files listed as stored that read back wrong
    uint64_t restored = 0;    // reads that restored block 0 from the copy
};

// The files stored before each operation, by name.
const std::map<std::string, std::vector<uint8_t>>& BeforeFiles() {
    static const std::map<std::string, std::vector<uint8_t>> files = {
        {"one.mp3", Pattern(40000, 11)}, {"two.mp3", Pattern(9000, 22)}};
    return files;
}

const std::map<std::string, std::vector<uint8_t>>& PutFiles() {
    static const std::map<std::string, std::vector<uint8_t>> files = {
        {"new1.mp3", Pattern(20000, 33)}, {"new2.mp3", Pattern(50000, 44)},
        {"new3.mp3", Pattern(3000, 55)}};
    return files;
}

struct Operation {
    const char* name;
    // Runs on a fresh device, as one kp50 command does (its own refresh included).
    std::function<void(DeviceRig&, MemoryDevice&)> run;
    // Before-files that may rightly be gone afterwards, and names a file may rightly take.
    std::set<std::string> mayGo;
    std::map<std::string, std::string> renamed;  // new name -> the before-file it was
    bool mayEmpty = false;                       // an initialize may leave no file at all
};

std::vector<Operation> Operations() {
    auto refreshThen = [](std::function<void(MemoryDevice&)> change) {
        return [change](DeviceRig&, MemoryDevice& d) {
            if (!d.Refresh()) return;
            change(d);
            d.Commit();
        };
    };
    return {
        {"put three files",
         [](DeviceRig& rig, MemoryDevice& d) {
             if (!d.Refresh()) return;
             rig.InLink(d, [&] {
                 for (const auto& [name, bytes] : PutFiles())
                     if (StoreFile(d, name, bytes) < 0) return false;
                 return true;
             });
         },
         {}, {}, false},
        {"rm", refreshThen([](MemoryDevice& d) { d.DeleteEntry(0); }), {"one.mp3"}, {}, false},
        {"rename", refreshThen([](MemoryDevice& d) { d.RenameEntry(1, "renamed.mp3"); }),
         {"two.mp3"}, {{"renamed.mp3", "two.mp3"}}, false},
        {"move", refreshThen([](MemoryDevice& d) { d.MoveEntry(1, 0); }), {}, {}, false},
        {"init",
         [](DeviceRig&, MemoryDevice& d) {
             FormatState state = FormatState::Unknown;
             if (d.CheckFormat(&state) && state == FormatState::Formatted) d.InitializeQuick();
         },
         {}, {}, true},
    };
}

class Sweep {
public:
    explicit Sweep(MemoryType type)
        : rig_({0xE6}, std::vector<uint8_t>{0xE6}, type), type_(type) {
        MemoryDevice& d = *rig_.device;
        EXPECT_TRUE(d.InitializeQuick());
        EXPECT_TRUE(rig_.InLink(d, [&] {
            for (const auto& [name, bytes] : BeforeFiles())
                if (StoreFile(d, name, bytes) < 0) return false;
            return true;
        }));
        base_ = Snapshot(rig_.player(), type_);
    }

    // The register operations the operation takes, and the operation numbers at which it
    // changed the flash.
    std::vector<uint64_t> Trace(const Operation& op, uint64_t& span) {
        PutBack(rig_.player(), type_, base_);
        std::vector<uint64_t> changes;
        rig_.player().ResetCounters();
        rig_.player().LogFlashChanges(&changes);
        auto d = rig_.NewDevice();
        op.run(rig_, *d);
        rig_.player().LogFlashChanges(nullptr);
        span = rig_.player().RegisterReads() + rig_.player().RegisterWrites();
        return changes;
    }

    // One cut after `cut` register operations; the flash must then have seen `expectedChanges`.
    void Try(const Operation& op, uint64_t cut, size_t expectedChanges, Tally& tally) {
        PutBack(rig_.player(), type_, base_);
        std::vector<uint64_t> changes;
        rig_.player().ResetCounters();
        rig_.player().LogFlashChanges(&changes);
        rig_.player().PowerCutAfter(cut);
        {
            auto d = rig_.NewDevice();
            op.run(rig_, *d);
        }
        rig_.player().LogFlashChanges(nullptr);
        rig_.player().Reconnect();
        ++tally.trials;
        EXPECT_EQ(changes.size(), expectedChanges) << op.name << " cut " << cut;
        Check(op, cut, tally);
    }

private:
    void Check(const Operation& op, uint64_t cut, Tally& tally) {
        auto d = rig_.NewDevice();
        if (!d->Refresh()) {
            ++tally.unreadable;
            ADD_FAILURE() << op.name << ", cut after " << cut << ": the memory does not open ("
                          << DeviceErrorName(d->LastError()) << ")";
            return;
        }
        if (d->TakeDirectoryRestored()) ++tally.restored;
        std::set<std::string> listed;
        std::string readFailure;
        rig_.InLink(*d, [&] {
            for (int start : {0, kDataListStart}) {
                for (int i = start; d->Image().IsValidIndex(i); ++i) {
                    const FileEntry e = *d->Image().Entry(i);
                    if (e.state != static_cast<uint8_t>(EntryState::Stored)) continue;
                    std::string source = e.name;
                    if (auto r = op.renamed.find(e.name); r != op.renamed.end()) source = r->second;
                    const std::vector<uint8_t>* expected = nullptr;
                    if (auto b = BeforeFiles().find(source); b != BeforeFiles().end())
                        expected = &b->second;
                    if (auto p = PutFiles().find(source); p != PutFiles().end())
                        expected = &p->second;
                    const bool exact =
                        expected && ReadBack(*d, i, rig_.dir().Path() + "/back") == *expected;
                    if (exact) {
                        listed.insert(source);
                    } else {
                        ++tally.wrong;
                        readFailure += " " + e.name;
                    }
                }
            }
            return true;
        });
        EXPECT_TRUE(readFailure.empty())
            << op.name << ", cut after " << cut << ": read back wrong:" << readFailure;
        // Initialize may rightly leave an empty memory, but never part of the old one.
        if (op.mayEmpty && listed.empty()) return;
        for (const auto& [name, bytes] : BeforeFiles()) {
            if (listed.count(name) || op.mayGo.count(name)) continue;
            ++tally.lost;
            ADD_FAILURE() << op.name << ", cut after " << cut << ": " << name << " is lost";
        }
    }

    DeviceRig rig_;
    MemoryType type_;
    std::vector<uint8_t> base_;
};

// Tries a cut in every span between two flash changes of the operation (every `stride`-th span,
// and always the first and the last), counting the register operations those spans cover.
void SweepOperation(Sweep& sweep, const Operation& op, size_t stride, Tally& tally) {
    uint64_t span = 0;
    const std::vector<uint64_t> changes = sweep.Trace(op, span);
    ASSERT_FALSE(changes.empty()) << op.name;
    // Span k: the cut points after which exactly k changes have been made.
    std::vector<uint64_t> starts = {1};
    for (uint64_t at : changes) starts.push_back(at);
    for (size_t k = 0; k < starts.size(); ++k) {
        if (k % stride != 0 && k + 1 != starts.size()) continue;
        const uint64_t end = k + 1 < starts.size() ? starts[k + 1] : span + 1;
        tally.cutPoints += end - starts[k];
        sweep.Try(op, starts[k], k, tally);
    }
}

void Report(const char* what, const Tally& t) {
    std::printf("[ power cut ] %s: %llu cut points in %llu spans tried, %llu unreadable, %llu "
                "files lost, %llu read back wrong, %llu restored from the copy\n",
                what, (unsigned long long)t.cutPoints, (unsigned long long)t.trials,
                (unsigned long long)t.unreadable, (unsigned long long)t.lost,
                (unsigned long long)t.wrong, (unsigned long long)t.restored);
    std::fflush(stdout);
}

class PowerCutSweepTest : public ::testing::TestWithParam<MemoryType> {};

TEST_P(PowerCutSweepTest, EveryCutOfOneDirectoryWriteLeavesTheMemoryReadable) {
    Sweep sweep(GetParam());
    // One commit after a rename: every register operation of it, the comparing read included.
    const Operation commit = Operations()[2];
    Tally tally;
    SweepOperation(sweep, commit, 1, tally);
    Report(GetParam() == MemoryType::Card ? "one directory write, card"
                                          : "one directory write, internal",
           tally);
    EXPECT_EQ(tally.unreadable, 0u);
    EXPECT_EQ(tally.lost, 0u);
    EXPECT_GT(tally.restored, 0u) << "no cut fell between the erase of block 0 and its end";
}

TEST_P(PowerCutSweepTest, CutsAcrossPutRmRenameMoveAndInitLoseNoFile) {
    Sweep sweep(GetParam());
    Tally tally;
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        // About twenty cuts per operation in CI; every span with the full sweep.
        uint64_t span = 0;
        const size_t spans = sweep.Trace(op, span).size() + 1;
        const size_t stride = FullSweep() ? 1 : std::max<size_t>(1, spans / 20);
        SweepOperation(sweep, op, stride, tally);
    }
    Report(GetParam() == MemoryType::Card ? "operations, card" : "operations, internal", tally);
    EXPECT_GE(tally.trials, 100u);
    EXPECT_EQ(tally.unreadable, 0u);
    EXPECT_EQ(tally.lost, 0u);
    EXPECT_EQ(tally.wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Memories, PowerCutSweepTest,
                         ::testing::Values(MemoryType::Internal, MemoryType::Card),
                         [](const auto& info) {
                             return info.param == MemoryType::Card ? "Card" : "Internal";
                         });

}  // namespace
