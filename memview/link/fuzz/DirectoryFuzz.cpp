// libFuzzer target for the directory block as a player hands it over: the fuzzed bytes are put on
// the virtual player's memory, the host classifies and reads it (CheckFormat, ReadDirectory) and
// then works on the loaded image as the window would. Nothing read may lead to a stray access, a
// hang or a list longer than its slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "memview/link/directory/DirectoryImage.h"
#include "memview/link/directory/FormatCheck.h"
#include "memview/link/protocol/WordChecksum.h"
#include "memview/link/testing/VirtualRig.h"

namespace {

using namespace zanto;

// Byte 0 of the input says how the blocks are put on the memory.
constexpr uint8_t kOnCard = 0x01;         // the card instead of the internal memory
constexpr uint8_t kSealPages = 0x02;      // page checksums that pass
constexpr uint8_t kSealDirectory = 0x04;  // directory checksums that pass
constexpr uint8_t kFitMemory = 0x08;      // the total of this memory and the current version
// Without this bit the first image is checked as loaded, without the link: the block protocol
// costs far more than the checks, and the fuzzer gets many more inputs through them that way.
constexpr uint8_t kThroughPlayer = 0x10;

testkit::VirtualRig& Rig() {
    static testkit::VirtualRig rig({0xE6}, std::vector<uint8_t>{0xE6});
    return rig;
}

// Writes one block's pages straight into the player's memory, as if the player had stored them.
void PutBlock(MemoryType memory, uint16_t block, const uint8_t* bytes, bool sealPages) {
    for (size_t page = 0; page < kPagesPerBlock; ++page) {
        uint8_t* raw = Rig().Player().BlockPage(memory, block, page);
        if (!raw) return;
        std::memcpy(raw, bytes + page * kPageDataSize, kPageDataSize);
        std::memset(raw + kPageDataSize, 0xFF, kPageSpareSize);
        if (sealPages) {
            const uint16_t sum = WordChecksum(raw, kPageDataSize);
            raw[kPageDataSize + 12] = static_cast<uint8_t>(sum);
            raw[kPageDataSize + 13] = static_cast<uint8_t>(sum >> 8);
        }
    }
}

// One directory image from the input: the bytes given, erased (0xFF) after them.
void TakeImage(DirectoryImage& image, const uint8_t*& data, size_t& size) {
    image.Fill(0xFF);
    const size_t n = std::min(size, kBlockSize);
    std::memcpy(image.Bytes(), data, n);
    data += n;
    size -= n;
}

// What the window and the transfer engine do with a loaded directory, on a corrupt one.
void Exercise(DirectoryImage& image, uint16_t total) {
    (void)ClassifyUncheckedHeader(image, total);
    (void)HasCardSignature(image.Bytes());
    if (image.PlayCount() > kPlayListSlots || image.DataCount() > kDataListSlots) std::abort();
    for (int i = 0; i < kEntrySlots; ++i) {
        const auto entry = image.Entry(i);
        if (!entry) continue;
        if (entry->name.size() > kEntryNameBytes) std::abort();
        (void)image.Predecessor(entry->firstBlock);
    }
    DeviceError error = DeviceError::None;
    image.AddEntry("added.mp3", 0xFFFB9064, 100000, uint8_t(EntryState::WaitingFile), 0, &error);
    image.MoveEntry(0, image.PlayCount());
    image.SwapEntries(0, kDataListStart);
    image.RenameEntry(0, std::string(150, 'x'));
    image.DeleteEntry(0);
    image.DeleteEntry(kDataListStart);
    image.FreeChain(image.FirstFree());
    if (image.PlayCount() > kPlayListSlots || image.DataCount() > kDataListSlots) std::abort();
}

}  // namespace

// The memory's size in blocks, as the chips tell it once.
uint16_t TotalOf(MemoryType memory) {
    static uint16_t totals[2] = {0, 0};
    uint16_t& total = totals[memory == MemoryType::Card];
    if (total == 0) {
        Rig().Device().SetMemoryType(memory);
        if (!Rig().Open()) std::abort();
        total = Rig().Device().TotalBlocks();
        Rig().Close();
    }
    return total;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;
    const MemoryType memory = flags & kOnCard ? MemoryType::Card : MemoryType::Internal;
    const uint16_t total = TotalOf(memory);

    DirectoryImage first, second;
    TakeImage(first, data, size);
    TakeImage(second, data, size);
    const auto fit = [&](DirectoryImage& image) {
        if (flags & kFitMemory) {
            image.SetTotal(total);
            image.SetVersion(kFormatVersion);
        }
        if (flags & kSealDirectory) image.ComputeChecksums();
    };
    const uint16_t named = first.Relocation();
    fit(first);
    if (!(flags & kThroughPlayer)) {
        (void)ValidateDirectory(first, total);
        (void)PlanConversion(DeviceError::DirectoryChecksum, first.Version());
        Exercise(first, total);
        return 0;
    }

    // Block 0, then the block it names as the relocated directory (block 1 when it names none
    // inside the memory). The blocks the last input put down are erased first, so an input does
    // the same whatever ran before it.
    static std::set<std::pair<MemoryType, uint16_t>> written;
    static DirectoryImage erased;
    erased.Fill(0xFF);
    for (const auto& [m, b] : written) PutBlock(m, b, erased.Bytes(), false);
    written.clear();
    const uint16_t other = named != 0 && named < total ? named : 1;
    fit(second);
    PutBlock(memory, 0, first.Bytes(), flags & kSealPages);
    PutBlock(memory, other, second.Bytes(), flags & kSealPages);
    written.insert({memory, 0});
    written.insert({memory, other});

    MemoryDevice& device = Rig().Device();
    device.SetMemoryType(memory);
    device.ClearError();
    FormatState state = FormatState::Unknown;
    device.CheckFormat(&state);
    if (static_cast<uint8_t>(state) > static_cast<uint8_t>(FormatState::Unknown)) std::abort();
    (void)PlanConversion(device.LastError(), device.VersionRead());
    Exercise(device.Image(), total);
    return 0;
}
