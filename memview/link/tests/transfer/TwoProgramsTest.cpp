// Two programs on one player: each reads the directory, plans from it and then writes or copies,
// in every order their steps can interleave. Each program has its own virtual player object and
// port driver on the same folder, so they share the flash and the port lock as two processes do.
// Nothing a program was told it stored may be lost, and no copy may hold another file's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "memview/link/testing/SilentUi.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "memview/link/transfer/Additions.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/tests/transfer/TransferTestKit.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// put: adds a new file. replace: deletes the file already stored and adds a new one. get: copies
// the file already stored into a folder.
enum class Kind { Put, Replace, Get };

constexpr const char* kStoredName = "stored.mp3";

class Program {
public:
    Program(DeviceRig& rig, Kind kind, int number)
        : kind_(kind), name_("new" + std::to_string(number) + ".mp3"),
          folder_(rig.dir() / ("copies" + std::to_string(number))) {
        player_ = std::make_shared<VirtualPlayer>(rig.dir().Path(), rig.clock);
        driver_ = std::make_shared<VirtualPortDriver>(player_);
        device_ = std::make_unique<MemoryDevice>(*driver_, rig.clock);
        device_->Link().SetPort(kVirtualPortBase);
        engine_ = std::make_unique<TransferEngine>(*device_);
        data_ = Mp3Bytes(40000, uint8_t(17 * number));
        source_ = rig.dir() / name_;
        WriteFile(source_, data_);
        std::filesystem::create_directories(folder_);
    }

    // Step 0 reads the directory, step 1 plans, step 2 writes or copies.
    void Step(int step) {
        if (step == 0) {
            read_ = device_->Refresh();
        } else if (step == 1 && read_) {
            const int stored = StoredIndex();
            if (kind_ == Kind::Get) {
                if (stored >= 0) chosen_.push_back(stored);
                return;
            }
            if (kind_ == Kind::Replace && stored >= 0) {
                device_->DeleteEntry(stored);
                deleted_ = true;
            }
            Additions add(*device_, sources_, ui_);
            add.localPaths.push_back(source_);
            add.Process();
        } else if (step == 2 && read_) {
            if (kind_ == Kind::Get) {
                UploadBatch batch(*device_, chosen_, folder_, ui_);
                result_ = batch.Run();
                copies_ = batch.Written();
            } else {
                result_ = DownloadBatch(*device_, *engine_, sources_.Texts(), ui_).Run();
            }
        }
    }

    Kind kind() const { return kind_; }
    bool Succeeded() const { return read_ && result_ == DeviceError::None; }
    bool Deleted() const { return Succeeded() && deleted_; }
    DeviceError Result() const { return result_; }
    const std::string& Name() const { return name_; }
    const Bytes& Data() const { return data_; }
    const std::vector<std::string>& Copies() const { return copies_; }

private:
    int StoredIndex() const {
        for (int i = 0; i < device_->PlayCount(); ++i)
            if (device_->Entry(i)->name == kStoredName) return i;
        return -1;
    }

    Kind kind_;
    std::string name_, folder_, source_;
    Bytes data_;
    std::shared_ptr<VirtualPlayer> player_;
    std::shared_ptr<VirtualPortDriver> driver_;
    std::unique_ptr<MemoryDevice> device_;
    std::unique_ptr<TransferEngine> engine_;
    SourceList sources_;
    SilentUi ui_{false};
    std::vector<int> chosen_;
    std::vector<std::string> copies_;
    bool read_ = false, deleted_ = false;
    DeviceError result_ = DeviceError::None;
};

// Every order of two programs' three steps: which program takes each of the six turns.
std::vector<std::array<int, 6>> Interleavings() {
    std::vector<std::array<int, 6>> out;
    for (int mask = 0; mask < 64; ++mask) {
        if (__builtin_popcount(unsigned(mask)) != 3) continue;
        std::array<int, 6> turns{};
        for (int t = 0; t < 6; ++t) turns[size_t(t)] = (mask >> t) & 1;
        out.push_back(turns);
    }
    return out;
}

TEST(TwoProgramsTest, NoInterleavingOfReadPlanAndWriteLosesOrMixesFiles) {
    const Bytes stored = Mp3Bytes(70000, 99);
    const std::vector<std::pair<Kind, Kind>> pairs = {
        {Kind::Put, Kind::Put}, {Kind::Replace, Kind::Put}, {Kind::Replace, Kind::Get},
        {Kind::Replace, Kind::Replace}, {Kind::Put, Kind::Get}};
    int tried = 0, losses = 0, refused = 0;
    for (const auto& [first, second] : pairs) {
        for (const auto& turns : Interleavings()) {
            DeviceRig rig;
            ASSERT_TRUE(rig.device->InitializeQuick());
            ASSERT_TRUE(rig.device->Refresh());
            ASSERT_TRUE(rig.InLink(*rig.device, [&] {
                return StoreFile(*rig.device, kStoredName, stored) >= 0;
            }));
            std::array<std::unique_ptr<Program>, 2> programs = {
                std::make_unique<Program>(rig, first, 1), std::make_unique<Program>(rig, second, 2)};
            std::array<int, 2> next{0, 0};
            for (int who : turns) programs[size_t(who)]->Step(next[size_t(who)]++);
            ++tried;

            std::string order;
            for (int who : turns) order += char('A' + who);
            SCOPED_TRACE("kinds " + std::to_string(int(first)) + "/" + std::to_string(int(second)) +
                         ", order " + order);
            const std::vector<Listed> listed = ListPlayer(rig);
            auto find = [&](const std::string& name) -> const Listed* {
                for (const Listed& l : listed)
                    if (l.name == name) return &l;
                return nullptr;
            };
            bool anyDeleted = false;
            for (const auto& p : programs) {
                anyDeleted = anyDeleted || p->Deleted();
                if (!p->Succeeded()) {
                    ++refused;
                    EXPECT_EQ(p->Result(), DeviceError::ViewMismatch);
                }
                if (p->kind() == Kind::Get) {
                    // A copy holds the stored file's bytes, never a slice of another file.
                    for (const std::string& copy : p->Copies()) {
                        const bool same = ReadAll(copy) == stored;
                        losses += !same;
                        EXPECT_TRUE(same) << copy;
                    }
                    continue;
                }
                const Listed* mine = find(p->Name());
                if (p->Succeeded()) {
                    const bool kept = mine && mine->data == p->Data();
                    losses += !kept;
                    EXPECT_TRUE(kept) << p->Name() << " was reported stored";
                } else {
                    EXPECT_EQ(mine, nullptr) << p->Name() << " was written by a refused batch";
                }
            }
            const Listed* old = find(kStoredName);
            if (anyDeleted) {
                EXPECT_EQ(old, nullptr) << "a deleted file came back";
            } else {
                const bool kept = old && old->data == stored;
                losses += !kept;
                EXPECT_TRUE(kept) << "the stored file was lost";
            }
            auto fresh = rig.NewDevice();
            ASSERT_TRUE(fresh->Refresh());
            std::string why;
            EXPECT_TRUE(DirectoryIsConsistent(fresh->Image(), &why)) << why;
        }
    }
    std::printf("two programs: %d interleavings tried, %d refused with a mismatch, %d losses\n",
                tried, refused, losses);
    EXPECT_EQ(losses, 0);
    // The stale orders were met: the check above is not vacuous.
    EXPECT_GT(refused, 0);
}

}  // namespace
