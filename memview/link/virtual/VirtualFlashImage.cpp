/*
 * Keeps a player's flash memory as a file mapped into memory. The file is a header (magic,
 * version, memory type, one chip code per position) followed by each present chip's raw pages in
 * position order. Create writes a new image with every chip byte 0xFF. Open checks the header and
 * that the file size equals the header plus the chips, then maps the file shared, so writes
 * through Page reach the file. Page and Locate turn block and page numbers into positions and
 * addresses using the offsets found at Open.
 */
#include "memview/link/virtual/VirtualFlashImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "memview/link/format/LittleEndian.h"

namespace zanto {

namespace {

constexpr char kMagic[8] = {'K', 'P', '5', '0', 'N', 'A', 'N', 'D'};

// The size is blocks × kPagesPerBlock × kPageRawSize; a code FindChipKind does not know adds
// nothing.
size_t ChipBytes(uint8_t code) {
    const ChipKind* kind = FindChipKind(code);
    return kind ? static_cast<size_t>(kind->blocks) * kPagesPerBlock * kPageRawSize : 0;
}

// Always returns false, so callers can return its result directly; error may be null.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

VirtualFlashImage::~VirtualFlashImage() { Close(); }

// With nothing mapped it only clears the fields, so both the destructor and Open can call it
// unconditionally.
void VirtualFlashImage::Close() {
    if (base_) ::munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
    codes_ = {};
}

bool VirtualFlashImage::Create(const std::string& path, MemoryType type,
                               const std::array<uint8_t, kChipPositions>& codes,
                               std::string* error) {
    size_t size = kImageHeaderSize;
    for (uint8_t code : codes) {
        // A 0 code is accepted without lookup; any other unknown code is refused before any file
        // is made.
        if (code != 0 && !FindChipKind(code))
            return Fail(error, "unknown chip code " + std::to_string(code));
        size += ChipBytes(code);
    }
    // Written under a temporary name and renamed, so a reader never maps a half-made image.
    const std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, temp + ": " + std::strerror(errno));
    // mmap is skipped when ftruncate fails; either way the errno of the failing call gives the
    // text.
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    void* map = ok ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map == MAP_FAILED) {
        // errno is saved before close and unlink can change it.
        std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, path + ": " + why);
    }
    auto* bytes = static_cast<uint8_t*>(map);
    std::memset(bytes, 0, kImageHeaderSize);
    std::memcpy(bytes, kMagic, sizeof kMagic);
    // Header layout: magic in bytes 0–7, version in 8–11, memory type in 12–15, chip codes from
    // 16, zeros up to kImageHeaderSize.
    WriteLe32(bytes + 8, kImageVersion);
    WriteLe32(bytes + 12, static_cast<uint32_t>(type));
    std::memcpy(bytes + 16, codes.data(), kChipPositions);
    std::memset(bytes + kImageHeaderSize, 0xFF, size - kImageHeaderSize);
    // The data must reach the disk before the rename makes it visible; a failure is kept in ok
    // while munmap and close still run.
    ok = ::msync(map, size, MS_SYNC) == 0;
    ::munmap(map, size);
    ok = ::close(fd) == 0 && ok;
    // On any failure only the temporary file is removed, and an existing image at path is left as
    // it was.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(error, path + ": " + why);
    }
    return true;
}

bool VirtualFlashImage::Open(const std::string& path, MemoryType type, std::string* error) {
    // Closing first means a failed Open leaves nothing mapped, not the previous image.
    Close();
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return Fail(error, path + ": " + std::strerror(errno));
    struct stat st;
    uint8_t header[kImageHeaderSize];
    // A file too short for the header, or a short read, is refused before the header is looked at.
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kImageHeaderSize) ||
        ::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        ::close(fd);
        return Fail(error, path + ": not a virtual player memory image (too short)");
    }
    // The stored memory type must match, so an image made for one memory cannot be opened as the
    // other.
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || ReadLe32(header + 8) != kImageVersion ||
        ReadLe32(header + 12) != static_cast<uint32_t>(type)) {
        ::close(fd);
        return Fail(error, path + ": not a virtual player memory image of this kind");
    }
    std::array<uint8_t, kChipPositions> codes;
    std::memcpy(codes.data(), header + 16, kChipPositions);
    std::array<size_t, kChipPositions> offsets{};
    size_t size = kImageHeaderSize;
    const size_t positions = ChipPositions(type);
    for (size_t p = 0; p < kChipPositions; ++p) {
        // Positions past ChipPositions(type) must hold 0.
        if (codes[p] != 0 && (!FindChipKind(codes[p]) || p >= positions)) {
            ::close(fd);
            return Fail(error, path + ": chip position " + std::to_string(p) +
                                   " holds an unusable chip code");
        }
        // A chip starts after the header plus all lower positions' chips; an empty position takes
        // no bytes and shares its offset with the next one.
        offsets[p] = size;
        size += ChipBytes(codes[p]);
    }
    // Any difference, truncated or with extra bytes, is refused.
    if (static_cast<size_t>(st.st_size) != size) {
        ::close(fd);
        return Fail(error, path + ": image size does not match its chips");
    }
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return Fail(error, path + ": " + std::strerror(errno));
    base_ = static_cast<uint8_t*>(map);
    size_ = size;
    codes_ = codes;
    offsets_ = offsets;
    return true;
}

uint32_t VirtualFlashImage::PageCount(size_t position) const {
    // 0 with nothing open, for a position out of range, or for an empty position, so Page then
    // returns nullptr.
    if (!base_ || position >= kChipPositions) return 0;
    const ChipKind* kind = FindChipKind(codes_[position]);
    return kind ? static_cast<uint32_t>(kind->blocks) * kPagesPerBlock : 0;
}

uint8_t* VirtualFlashImage::Page(size_t position, uint32_t page) {
    if (page >= PageCount(position)) return nullptr;
    // For example, page 3 lies at the chip's offset + 3 × kPageRawSize.
    return base_ + offsets_[position] + static_cast<size_t>(page) * kPageRawSize;
}

bool VirtualFlashImage::Locate(uint16_t block, size_t& position, uint16_t& blockInChip) const {
    // Block numbers run across the chips in position order, skipping empty positions: with 1024
    // blocks at position 0 and 1024 at position 1, block 1500 is position 1, block 476.
    uint32_t n = block;
    for (size_t p = 0; p < kChipPositions; ++p) {
        const ChipKind* kind = FindChipKind(codes_[p]);
        if (!kind) continue;
        if (n < kind->blocks) {
            position = p;
            blockInChip = static_cast<uint16_t>(n);
            return true;
        }
        n -= kind->blocks;
    }
    // Reached when the block lies past the last chip.
    return false;
}

}  // namespace zanto
