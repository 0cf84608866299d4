/*
 * Keeps one directory block as bytes and edits it in place. The block holds a header of counts,
 * checksums, version, time and relocation, a usage map with one mark per block, a link table of
 * 16-bit next-block words where 0 ends a chain, and fixed-size records split into a play list
 * below kDataListStart and a data list above it. The Mark functions keep the header's used, free
 * and bad counts in step with the map, and AddEntry and DeleteEntry reserve and free chains
 * through them. Most edits set changed_; ComputeChecksums must follow the last edit before the
 * bytes are written.
 */
#include "memview/link/directory/DirectoryImage.h"

#include <algorithm>
#include <cstring>

#include "memview/link/protocol/LittleEndian.h"
#include "memview/link/protocol/WordChecksum.h"

namespace zanto {

namespace {

// Both sums sit inside the header, so the body's sum at 0x10 is itself covered by the header's sum
// at 0x0E.
constexpr size_t kHeaderChecksumAt = 0x0E;
constexpr size_t kBodyChecksumAt = 0x10;

}  // namespace

// Cuts to at most kEntryNameBytes bytes without splitting a UTF-8 character. Example: when the
// byte at the limit is the second byte of a two-byte character, n steps back once onto its lead
// byte, whose top bits are 11, and substr leaves that lead byte out too.
std::string CutEntryName(const std::string& name) {
    if (name.size() <= kEntryNameBytes) return name;
    size_t n = kEntryNameBytes;
    // name[n] is the first byte left out; when it continues a character, drop that whole one.
    while (n > 0 && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// --- FileEntry ---------------------------------------------------------------------------------

FileEntry FileEntry::Decode(const uint8_t* record) {
    // Little-endian record: first block at 0, block count at 2, bytes in the last block at 4, size
    // at 6, state at 10, host slot at 11, time at 15, header at 19, name from 28. Bytes 23 to 27
    // are not read.
    FileEntry e;
    e.firstBlock = ReadLe16(record + 0);
    e.blocks = ReadLe16(record + 2);
    e.lastBlockBytes = ReadLe16(record + 4);
    e.size = ReadLe32(record + 6);
    e.state = record[10];
    e.hostSlot = ReadLe32(record + 11);
    e.time = ReadLe32(record + 15);
    e.header = ReadLe32(record + 19);
    const char* name = reinterpret_cast<const char*>(record + 28);
    e.name.assign(name, strnlen(name, kEntryNameBytes));
    return e;
}

void FileEntry::Encode(uint8_t* record) const {
    // Zeroing first pads the name with zeros and clears bytes 23 to 27.
    std::memset(record, 0, kEntryBytes);
    WriteLe16(record + 0, firstBlock);
    WriteLe16(record + 2, blocks);
    WriteLe16(record + 4, lastBlockBytes);
    WriteLe32(record + 6, size);
    record[10] = state;
    WriteLe32(record + 11, hostSlot);
    WriteLe32(record + 15, time);
    WriteLe32(record + 19, header);
    const std::string cut = CutEntryName(name);
    std::memcpy(record + 28, cut.data(), cut.size());
}

// --- header ------------------------------------------------------------------------------------

int DirectoryImage::PlayCount() const { return std::min<int>(bytes_[0], kPlayListSlots); }
// The stored count byte is clamped to the list's capacity, so a damaged header cannot make
// IsValidIndex accept a slot past the list.
int DirectoryImage::DataCount() const { return std::min<int>(bytes_[1], kDataListSlots); }

void DirectoryImage::ComputeChecksums() {
    // Both sum fields are zeroed before summing. The body sum is written first because its field
    // lies in the header, which the second sum covers.
    WriteLe16(&bytes_[kBodyChecksumAt], 0);
    WriteLe16(&bytes_[kHeaderChecksumAt], 0);
    const uint8_t* body = bytes_.data() + kDirectoryHeaderBytes;
    WriteLe16(&bytes_[kBodyChecksumAt],
              WordChecksum(body, kBlockSize - kDirectoryHeaderBytes));
    WriteLe16(&bytes_[kHeaderChecksumAt], WordChecksum(bytes_.data(), kDirectoryHeaderBytes));
}

bool DirectoryImage::HeaderSumsToZero() const {
    return WordSum(bytes_.data(), kDirectoryHeaderBytes) == 0;
}

bool DirectoryImage::ChecksumsValid() const {
    return HeaderSumsToZero() && ChecksumPasses(bytes_.data() + kDirectoryHeaderBytes,
                                                kBlockSize - kDirectoryHeaderBytes,
                                                BodyChecksum());
}

// Copies the stored words without recomputing them; they pass ChecksumsValid only if the rest of
// this image matches other's.
void DirectoryImage::CopyChecksumsFrom(const DirectoryImage& other) {
    SetWord(kHeaderChecksumAt, other.HeaderChecksum());
    SetWord(kBodyChecksumAt, other.BodyChecksum());
}

// --- usage map and link table ------------------------------------------------------------------

uint8_t DirectoryImage::Usage(uint32_t block) const {
    // A block past the map reads as bad, so a scan that strays past kMaxBlocks never treats it as
    // usable.
    return block < kMaxBlocks ? bytes_[kUsageMapOffset + block] : kBlockBad;
}

void DirectoryImage::SetUsage(uint32_t block, uint8_t value) {
    if (block < kMaxBlocks) bytes_[kUsageMapOffset + block] = value;
}

uint16_t DirectoryImage::Link(uint32_t block) const {
    // Out of range reads as 0, the end of a chain, so every walk stops there.
    return block < kMaxBlocks ? Word(kLinkTableOffset + 2 * block) : 0;
}

void DirectoryImage::SetLink(uint32_t block, uint16_t next) {
    if (block >= kMaxBlocks) return;
    SetWord(kLinkTableOffset + 2 * block, next);
    changed_ = true;
}

// The Mark functions call this twice, once for the old mark and once for the new, so used + free +
// bad stays the same. Example: freeing a used block takes 1 from Used and adds 1 to FreeCount.
void DirectoryImage::AdjustCountOf(uint8_t mark, int delta) {
    switch (mark) {
    case kBlockUsed: SetUsed(static_cast<uint16_t>(Used() + delta)); break;
    case kBlockFree: SetFreeCount(static_cast<uint16_t>(FreeCount() + delta)); break;
    case kBlockBad: SetBadCount(static_cast<uint16_t>(BadCount() + delta)); break;
    default: break;  // an unknown mark was never counted
    }
}

void DirectoryImage::MarkUsed(uint32_t block) {
    if (block >= kMaxBlocks) return;
    changed_ = true;
    uint8_t old = Usage(block);
    if (old == kBlockUsed) return;
    AdjustCountOf(old, -1);
    AdjustCountOf(kBlockUsed, +1);
    SetUsage(block, kBlockUsed);
}

void DirectoryImage::MarkFree(uint32_t block) {
    if (block >= kMaxBlocks) return;
    changed_ = true;
    uint8_t old = Usage(block);
    // A bad block only becomes usable again through a scan.
    if (old == kBlockFree || old == kBlockBad) return;
    AdjustCountOf(old, -1);
    AdjustCountOf(kBlockFree, +1);
    SetUsage(block, kBlockFree);
}

void DirectoryImage::MarkBad(uint32_t block) {
    if (block >= kMaxBlocks) return;
    changed_ = true;
    uint8_t old = Usage(block);
    if (old == kBlockBad) return;
    AdjustCountOf(old, -1);
    AdjustCountOf(kBlockBad, +1);
    SetUsage(block, kBlockBad);
}

// Frees the blocks on the chain from first and zeroes their links. The directory's own block keeps
// its used mark, though its link is still zeroed.
void DirectoryImage::FreeChain(uint16_t first) {
    uint32_t b = first;
    // Every visited block's link is zeroed, so a loop ends when it comes back; the step bound
    // only states that.
    for (uint32_t steps = 0; b != 0 && b < kMaxBlocks && steps < kMaxBlocks; ++steps) {
        uint16_t next = Link(b);
        if (b != directoryBlock_) MarkFree(b);
        SetLink(b, 0);
        b = next;
    }
    changed_ = true;
}

uint32_t DirectoryImage::BoundedTotal() const { return std::min<uint32_t>(Total(), kMaxBlocks); }

uint16_t DirectoryImage::FirstFree() const {
    const uint32_t total = BoundedTotal();
    // Starts at 1 because block 0 holds the directory. It also skips a relocated directory block
    // even while the map shows that block free.
    for (uint32_t b = 1; b < total; ++b) {
        if (bytes_[kUsageMapOffset + b] == kBlockFree && b != directoryBlock_)
            return static_cast<uint16_t>(b);
    }
    return kNoBlock;
}

uint16_t DirectoryImage::Predecessor(uint16_t block) const {
    // A link of 0 marks every chain's end, so searching for block 0 would match any last block;
    // block 0 answers 0 at once.
    if (block == 0) return 0;
    for (uint32_t i = 0; i < kMaxBlocks; ++i) {
        if (Link(i) == block) return static_cast<uint16_t>(i);
    }
    return kNoBlock;
}

// --- entries -----------------------------------------------------------------------------------

bool DirectoryImage::IsValidIndex(int index) const {
    // Example: kDataListStart + 2 is valid only when DataCount() is at least 3.
    if (index >= 0 && index < kDataListStart) return index < PlayCount();
    if (index >= kDataListStart && index < kEntrySlots) return index - kDataListStart < DataCount();
    return false;
}

std::optional<FileEntry> DirectoryImage::Entry(int index) const {
    if (!IsValidIndex(index)) return std::nullopt;
    return FileEntry::Decode(Record(index));
}

uint8_t DirectoryImage::StateOf(int index) const {
    return IsValidIndex(index) ? Record(index)[10] : 0xFF;
}

bool DirectoryImage::SetState(int index, uint8_t state) {
    if (!IsValidIndex(index)) return false;
    Record(index)[10] = state;
    changed_ = true;
    return true;
}

std::optional<uint32_t> DirectoryImage::HostSlot(int index) const {
    if (!IsValidIndex(index)) return std::nullopt;
    return ReadLe32(Record(index) + 11);
}

bool DirectoryImage::SetHostSlot(int index, uint32_t slot) {
    if (!IsValidIndex(index)) return false;
    WriteLe32(Record(index) + 11, slot);
    changed_ = true;
    return true;
}

bool DirectoryImage::StoreEntry(int index, const FileEntry& entry) {
    if (!IsValidIndex(index)) return false;
    entry.Encode(Record(index));
    changed_ = true;
    return true;
}

// The records after index move down one, the list's last slot is zeroed, and the count drops. The
// chain is not freed here. Example: in a list of 3 starting at start, removing start moves 2
// records and zeroes start + 2.
bool DirectoryImage::RemoveFromList(int index) {
    if (!IsValidIndex(index)) return false;
    const int start = ListStart(index);
    const int count = ListCount(index);
    const int last = start + count - 1;
    std::memmove(Record(index), Record(index + 1), kEntryBytes * (last - index));
    std::memset(Record(last), 0, kEntryBytes);
    SetListCount(index, count - 1);
    changed_ = true;
    return true;
}

bool DirectoryImage::InsertIntoList(int index, const uint8_t* record) {
    if (index < 0 || index >= kEntrySlots) return false;
    const int start = ListStart(index);
    const int count = ListCount(index);
    if (count >= ListCapacity(index)) return false;
    // An index past the list's end is clamped there, so the record is appended. Example: in a list
    // of 2, inserting at start + 5 lands at start + 2.
    const int at = std::min(index, start + count);
    std::memmove(Record(at + 1), Record(at), kEntryBytes * (start + count - at));
    std::memcpy(Record(at), record, kEntryBytes);
    SetListCount(index, count + 1);
    changed_ = true;
    return true;
}

// --- entry operations --------------------------------------------------------------------------

std::optional<int> DirectoryImage::AddEntry(const std::string& name, uint32_t header,
                                            uint32_t size, uint8_t state, uint32_t now,
                                            DeviceError* error) {
    auto fail = [&](DeviceError e) -> std::optional<int> {
        if (error) *error = e;
        return std::nullopt;
    };
    // Both limits are checked before anything changes, so these two failures leave the image as it
    // was.
    if (PlayCount() >= kPlayListSlots) return fail(DeviceError::TooManyFiles);
    const uint32_t blocks = BlocksForSize(size);
    if (blocks > FreeCount()) return fail(DeviceError::NoSpace);

    const int n = PlayCount();
    FileEntry e;
    e.name = CutEntryName(name);
    e.size = size;
    e.blocks = static_cast<uint16_t>(blocks);
    e.lastBlockBytes = static_cast<uint16_t>(size % kBlockSize);
    e.state = state;
    e.header = header;
    e.time = now;
    if (blocks > 0) {
        // Reserve the chain on the lowest free blocks, in ascending order.
        uint16_t b = FirstFree();
        if (b == kNoBlock) return fail(DeviceError::Critical);
        e.firstBlock = b;
        // Each block is marked used before FirstFree looks for the next one, so the chain climbs.
        // Example: three blocks with 5, 6 and 9 free give the chain 5, 6, 9, then 0.
        for (uint32_t i = 0; i < blocks; ++i) {
            MarkUsed(b);
            uint16_t next = 0;
            if (i + 1 < blocks) {
                next = FirstFree();
                if (next == kNoBlock) {
                    // The map disagrees with the header's count: give back what was taken.
                    SetLink(b, 0);
                    // SetLink above ended the chain at the block just taken, so FreeChain gives
                    // back exactly the blocks reserved so far.
                    FreeChain(e.firstBlock);
                    return fail(DeviceError::Critical);
                }
            }
            SetLink(b, next);
            b = next;
        }
    }
    // A new entry always goes at the end of the play list.
    e.Encode(Record(n));
    SetPlayCount(n + 1);
    changed_ = true;
    if (error) *error = DeviceError::None;
    return n;
}

bool DirectoryImage::RenameEntry(int index, const std::string& name) {
    if (!IsValidIndex(index)) return false;
    uint8_t* record = Record(index);
    const std::string cut = CutEntryName(name);
    // Clearing the whole field keeps no tail of a longer old name.
    std::memset(record + 28, 0, kEntryNameBytes);
    std::memcpy(record + 28, cut.data(), cut.size());
    changed_ = true;
    return true;
}

bool DirectoryImage::DeleteEntry(int index) {
    if (!IsValidIndex(index)) return false;
    // The chain is freed first, because RemoveFromList shifts the next record into this slot.
    FreeChain(ReadLe16(Record(index)));
    return RemoveFromList(index);
}

bool DirectoryImage::SwapEntries(int a, int b) {
    // The two indices may lie in different lists.
    if (!IsValidIndex(a) || !IsValidIndex(b)) return false;
    if (a != b) {
        uint8_t tmp[kEntryBytes];
        std::memcpy(tmp, Record(a), kEntryBytes);
        std::memcpy(Record(a), Record(b), kEntryBytes);
        std::memcpy(Record(b), tmp, kEntryBytes);
    }
    changed_ = true;
    return true;
}

bool DirectoryImage::MoveEntry(int from, int to) {
    // to is the slot the entry is placed before, numbered as before the move, so the slot right
    // after the entry means no change.
    if (from + 1 == to) return true;
    if (from < 0 || from >= kEntrySlots || to < 0 || to >= kEntrySlots) return false;
    // The entry must exist; a slot past its list's end holds nothing to move.
    if (!IsValidIndex(from)) return false;
    const bool sameList = ListStart(from) == ListStart(to);
    // The capacity check comes before removal, so a full target list leaves the image untouched.
    if (!sameList && ListCount(to) >= ListCapacity(to)) return false;
    uint8_t saved[kEntryBytes];
    std::memcpy(saved, Record(from), kEntryBytes);
    RemoveFromList(from);
    // Example: with A, B, C, D at 0 to 3, moving from 0 to 3 removes A, to becomes 2, and the
    // result is B, C, A, D.
    if (sameList && from < to) --to;
    InsertIntoList(to, saved);
    return true;
}

// --- whole-directory rules ---------------------------------------------------------------------

void MakeEmptyDirectory(DirectoryImage& image, uint16_t total, uint32_t now) {
    const uint32_t blocks = std::min<uint32_t>(total, kMaxBlocks);
    std::array<uint8_t, kMaxBlocks> oldMap;
    // The map is saved because Fill wipes it, and the bad marks must survive.
    std::memcpy(oldMap.data(), image.Bytes() + kUsageMapOffset, kMaxBlocks);

    const uint16_t where = image.DirectoryBlock();
    image.Fill(0);
    std::memset(image.Bytes() + kUsageMapOffset, kBlockFree, kMaxBlocks);
    image.SetTotal(static_cast<uint16_t>(blocks));
    image.SetUsed(0);
    image.SetFreeCount(static_cast<uint16_t>(blocks));
    image.SetBadCount(0);
    for (uint32_t b = 0; b < blocks; ++b) {
        // Only blocks below the new total are re-marked, each MarkBad moving one count from free
        // to bad. Example: total 100 with old bad blocks 7 and 40 gives 98 free and 2 bad, then
        // block 0 leaves 1 used and 97 free.
        if (oldMap[b] == kBlockBad) image.MarkBad(b);
    }
    image.SetPlayCount(0);
    image.SetDataCount(0);
    image.SetVersion(kFormatVersion);
    image.SetTime(now);
    image.SetRelocation(kNoBlock);
    if (image.Usage(0) == kBlockFree) image.MarkUsed(0);
    // The location is a fact about the memory, not about the contents just cleared.
    image.SetDirectoryBlock(where);
    image.SetChanged(true);
}

DeviceError ValidateDirectory(const DirectoryImage& image, uint16_t chipTotal) {
    // An erased block and a total that differs from the chips' both report as a checksum failure.
    // The version is judged only after the checksums pass.
    if (image.IsErased()) return DeviceError::DirectoryChecksum;
    if (!image.ChecksumsValid()) return DeviceError::DirectoryChecksum;
    if (image.Version() != kFormatVersion) return DeviceError::UnsupportedVersion;
    if (image.Total() != chipTotal) return DeviceError::DirectoryChecksum;
    return DeviceError::None;
}

}  // namespace zanto
