/*
 * Emulates the player behind its parallel port over two mapped flash images. Host register writes
 * reach OnControl, where a falling bit 0x08 takes the data latch as a link command (OnCommand) and
 * edges of bit 0x04 move one data byte. Those bytes feed the greeting, chip select, NAND commands
 * and addresses (OnDataByte, OnFlashCommand, OnAddressByte), ending in Program, Erase or page
 * bytes served by NextOutputByte. TakeProgramBytes and TakeReadBytes take whole runs of such bytes
 * at once, leaving the same latches and counters. Fault sets and flags, filled directly or by
 * ApplyFaults, are checked by Program, Erase and CountOperation.
 */
#include "memview/link/virtual/VirtualPlayer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "common/Paths.h"
#include "memview/link/format/CardSignature.h"
#include "memview/link/format/LittleEndian.h"
#include "memview/link/format/WordChecksum.h"

namespace zanto {

namespace {

constexpr uint8_t kMakerCode = 0x5A;
constexpr uint8_t kStatusOk = 0xC0;        // writable, ready
constexpr uint8_t kStatusFail = 0xC1;      // writable, ready, operation failed
constexpr uint8_t kStatusProtected = 0x40; // ready, refuses writing

// Checks a code list before any file is written: no more codes than positions, and each code
// either 0 (empty position) or one FindChipKind knows.
bool CodesFit(const std::vector<uint8_t>& codes, size_t positions, std::string* error) {
    if (codes.size() > positions) {
        if (error) *error = "at most " + std::to_string(positions) + " chips";
        return false;
    }
    for (uint8_t c : codes) {
        if (c != 0 && !FindChipKind(c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            if (error) *error = std::string("unknown chip code ") + hex + " (known: 0xE6, 0x73, 0x75)";
            return false;
        }
    }
    return true;
}

// Copies the codes into the fixed position array; positions past the list stay 0, i.e. empty, so
// {0x75} fills only position 0.
std::array<uint8_t, kChipPositions> ToPositions(const std::vector<uint8_t>& codes) {
    std::array<uint8_t, kChipPositions> out{};
    for (size_t i = 0; i < codes.size() && i < kChipPositions; ++i) out[i] = codes[i];
    return out;
}

// A card as sold carries the card information structure of standard memory-card formatting at the
// start of block 0 (first page, checksummed as every programmed page is).
bool WriteCardInformation(const std::string& path, std::string* error) {
    VirtualFlashImage image;
    if (!image.Open(path, MemoryType::Card, error)) return false;
    // Page(0, 0) is null when position 0 holds no chip, which is why that case returns success
    // without writing.
    uint8_t* page = image.Page(0, 0);
    if (!page) return true;  // no chip at the first position: nothing to format
    // The structure's opening tuples, then its end mark (0xFF); the rest of the page stays erased.
    std::memcpy(page, kCardSignature, sizeof kCardSignature);
    std::memcpy(page + kPageDataSize, kNormalSpare.data(), kNormalSpare.size());
    // The checksum of the 512 data bytes goes into spare bytes 12..13, little-endian, after the
    // spare template is copied, so it must come last.
    WriteLe16(page + kPageDataSize + 12, WordChecksum(page, kPageDataSize));
    return true;
}

// target &= bits, eight bytes at a time: one byte at a time it was the player's largest cost.
void ClearBits(uint8_t* target, const uint8_t* bits, size_t size) {
    // Uses memcpy for the 8-byte loads and stores, so target and bits need no alignment; the tail
    // loop handles sizes not divisible by 8. Example: target 0xF0 AND bits 0x3C leaves 0x30; bits
    // can only go from 1 to 0.
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t t, b;
        std::memcpy(&t, target + i, 8);
        std::memcpy(&b, bits + i, 8);
        t &= b;
        std::memcpy(target + i, &t, 8);
    }
    for (; i < size; ++i) target[i] &= bits[i];
}

}  // namespace

bool VirtualPlayer::Create(const std::string& folder, const std::vector<uint8_t>& internalCodes,
                           const std::optional<std::vector<uint8_t>>& cardCodes,
                           std::string* error) {
    // Both code lists are checked before the folder or any image is touched, so a bad card list
    // leaves no half-written player.
    if (!CodesFit(internalCodes, ChipPositions(MemoryType::Internal), error)) return false;
    if (cardCodes && !CodesFit(*cardCodes, ChipPositions(MemoryType::Card), error)) return false;
    if (!MakeFolders(folder)) {
        if (error) *error = folder + ": cannot create the folder";
        return false;
    }
    if (!VirtualFlashImage::Create(folder + "/" + kInternalImageName, MemoryType::Internal,
                                   ToPositions(internalCodes), error))
        return false;
    const std::string card = folder + "/" + kCardImageName;
    if (cardCodes) {
        if (!VirtualFlashImage::Create(card, MemoryType::Card, ToPositions(*cardCodes), error))
            return false;
        return WriteCardInformation(card, error);
    }
    ::unlink(card.c_str());
    return true;
}

VirtualPlayer::VirtualPlayer(const std::string& folder, Clock& clock)
    : folder_(folder), clock_(clock) {
    // Starts the page register erased so a program without a preceding 0x80 command ANDs with 0xFF
    // and changes nothing.
    std::memset(programBuffer_, 0xFF, sizeof programBuffer_);
    // On failure answering_ stays false and openError_ holds the reason; IsOpen reports false.
    if (!internal_.Open(folder + "/" + kInternalImageName, MemoryType::Internal, &openError_))
        return;
    const std::string card = folder + "/" + kCardImageName;
    // A card file that exists but cannot be opened closes the internal image too, so the whole
    // player reports not open rather than running without its card.
    if (::access(card.c_str(), F_OK) == 0 && !card_.Open(card, MemoryType::Card, &openError_))
        internal_.Close();
    UpdateAnswering();
}

VirtualPlayer::~VirtualPlayer() = default;

// The command strobe is checked first, so a control write that also moves bit 0x04 handles the
// command and then the data-strobe edge under the new mode.
void VirtualPlayer::OnControl(uint8_t previous, uint8_t now) {
    // The command strobe is taken when it ends; the data strobe by its edges.
    if ((previous & 0x08) && !(now & 0x08)) OnCommand(data_);
    if (!((previous ^ now) & 0x04)) return;
    switch (mode_) {
    case Mode::Fast: OnFastByte(data_); break;
    case Mode::Write:
        if (now & 0x04) OnDataByte(data_);
        break;
    // Read mode shows one byte per strobe cycle: the falling edge fetches it and shows the high
    // nibble, the rising edge shows the low nibble kept in lowStatus_.
    case Mode::Read:
        if (!(now & 0x04)) {
            const uint8_t b = NextOutputByte();
            status_ = StatusOfNibble(b >> 4);
            lowStatus_ = StatusOfNibble(b & 0x0F);
        } else {
            status_ = lowStatus_;
        }
        break;
    case Mode::Idle: break;
    }
}

void VirtualPlayer::OnCommand(uint8_t command) {
    // Every command drops any pending data expectation and the fast page stream, so a stale
    // Address or stream never outlives the command that set it.
    expect_ = Expect::None;
    pageStream_ = false;
    switch (command) {
    case 0xA0:
        mode_ = Mode::Read;
        source_ = Source::Flash;
        if (flashCommand_ == 0x00) {
            size_t position = 0;
            VirtualFlashImage* chip = SelectedChip(position);
            readBase_ = chip ? chip->Page(position, readPage_) : nullptr;
            // Streaming from readBase_ bypasses the greeting check and Pace in WriteRegister, so
            // it is enabled only when greeted, the page exists and no speed limit is set.
            pageStream_ = greeted_ && readBase_ && !speedLimit_;
        }
        break;
    case 0xA1: mode_ = Mode::Write; expect_ = Expect::FlashCommand; break;
    case 0xA2:
        mode_ = Mode::Write;
        expect_ = Expect::Address;
        addressCount_ = 0;
        break;
    case 0xA3:
        mode_ = Mode::Fast;
        // Program data then lands at the column given by the first address byte; with no address
        // it starts at column 0.
        programFill_ = addressCount_ > 0 ? address_[0] : 0;
        break;
    case 0xA8: mode_ = Mode::Read; source_ = Source::LinkStatus; break;
    case 0xAB: mode_ = Mode::Write; expect_ = Expect::ChipSelect; break;
    case 0xAD: mode_ = Mode::Write; expect_ = Expect::Greeting1; break;
    case 0xAE: mode_ = Mode::Write; expect_ = Expect::Greeting2; break;
    default: mode_ = Mode::Idle; break;
    }
}

void VirtualPlayer::OnDataByte(uint8_t byte) {
    switch (expect_) {
    case Expect::ChipSelect: selected_ = byte; break;
    // A greeting is 0x55 under command 0xAD then 0xAA under 0xAE; 0xFF under 0xAD ends an existing
    // greeting.
    case Expect::Greeting1:
        if (byte == 0xFF) greeted_ = false;  // farewell
        greetingStarted_ = byte == 0x55;
        break;
    case Expect::Greeting2:
        if (byte == 0xAA && greetingStarted_ && !greetingRefused_) greeted_ = true;
        // Any byte under 0xAE clears the started flag, so each attempt needs a fresh 0x55;
        // greetingRefused_ blocks the second step.
        greetingStarted_ = false;
        break;
    case Expect::FlashCommand: OnFlashCommand(byte); break;
    case Expect::Address: OnAddressByte(byte); break;
    case Expect::None: break;
    }
}

size_t VirtualPlayer::TakeProgramBytes(uint8_t control, const uint8_t* bytes, size_t count) {
    // Each byte is a data write and a control write that moves only the data strobe, as
    // WriteRegister takes them in fast mode. A cut of the cable or the power within the run,
    // pacing and a control latch that differs from the host's are left to the single steps.
    if (mode_ != Mode::Fast || speedLimit_ || !answering_ || control != control_ ||
        (control & 0x08) || count == 0)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, OperationsBeforeCut() / 2));
    if (n == 0) return 0;
    // Bytes beyond the page register are dropped, as one by one.
    const size_t room = programFill_ < kPageRawSize ? kPageRawSize - programFill_ : 0;
    const size_t kept = std::min(n, room);
    std::memcpy(programBuffer_ + programFill_, bytes, kept);
    programFill_ += static_cast<uint32_t>(kept);
    data_ = bytes[n - 1];
    control_ = static_cast<uint8_t>(control ^ (n % 2 ? 0x04 : 0));
    writes_ += 2 * n;
    return n;
}

size_t VirtualPlayer::TakeReadBytes(uint8_t low, uint8_t high, uint8_t* statuses, size_t count) {
    // Each byte: the strobe falls (the next page byte, high nibble shown), two reads, the strobe
    // rises (low nibble shown), two reads. The page's last byte moves on to the next page and is
    // left to the single steps, as are cuts, pacing and strobes other than the data strobe.
    if (mode_ != Mode::Read || !pageStream_ || !answering_ || high != control_ ||
        low != (high & ~0x04) || !(high & 0x04) || (high & 0x08) || !readBase_ ||
        readColumn_ + 1 >= kPageRawSize)
        return 0;
    size_t n = std::min<size_t>(count, kPageRawSize - 1 - readColumn_);
    n = static_cast<size_t>(std::min<uint64_t>(n, OperationsBeforeCut() / 6));
    if (n == 0) return 0;
    const uint8_t* page = readBase_ + readColumn_;
    const uint8_t ready = readyBit_;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t upper = static_cast<uint8_t>(StatusOfNibble(page[i] >> 4) | ready);
        const uint8_t lower = static_cast<uint8_t>(StatusOfNibble(page[i] & 0x0F) | ready);
        uint8_t* s = statuses + 4 * i;
        s[0] = s[1] = upper;
        s[2] = s[3] = lower;
    }
    readColumn_ += static_cast<uint32_t>(n);
    status_ = lowStatus_ = StatusOfNibble(page[n - 1] & 0x0F);
    control_ = high;
    writes_ += 2 * n;
    reads_ += 4 * n;
    return n;
}

void VirtualPlayer::OnFastByte(uint8_t byte) {
    if (programFill_ < kPageRawSize) programBuffer_[programFill_++] = byte;
    if (speedLimit_) Pace(1);
}

void VirtualPlayer::OnFlashCommand(uint8_t command) {
    // Until the host has greeted, the player passes nothing to its chips.
    if (!greeted_) return;
    switch (command) {
    case 0x90:
    case 0x00:
    case 0x60:
        flashCommand_ = command;
        addressCount_ = 0;
        idIndex_ = 0;
        break;
    // Clearing the page register to 0xFF means bytes the host does not send leave the flash
    // unchanged when Program ANDs the register in.
    case 0x80:
        flashCommand_ = command;
        addressCount_ = 0;
        programFill_ = 0;
        std::memset(programBuffer_, 0xFF, sizeof programBuffer_);
        break;
    case 0x10:
        // Programming needs a pending 0x80 and three address bytes (column, page low, page high);
        // flashCommand_ is reset afterwards so a repeated 0x10 does nothing.
        if (flashCommand_ == 0x80 && addressCount_ >= 3) Program();
        flashCommand_ = 0xFF;
        break;
    case 0xD0:
        // Erase needs a pending 0x60 and two address bytes, the page low and high; a repeated 0xD0
        // likewise does nothing.
        if (flashCommand_ == 0x60 && addressCount_ >= 2) Erase();
        flashCommand_ = 0xFF;
        break;
    case 0x70: flashCommand_ = command; break;
    default: flashCommand_ = 0xFF; break;
    }
}

void VirtualPlayer::OnAddressByte(uint8_t byte) {
    // Only the first three address bytes are kept; later ones are dropped.
    if (addressCount_ < 3) address_[addressCount_++] = byte;
    if (flashCommand_ == 0x00 && addressCount_ == 3) {
        // Example: bytes 0x10, 0x40, 0x01 after command 0x00 give column 16 and page 0x0140, i.e.
        // 320.
        readColumn_ = address_[0];
        readPage_ = static_cast<uint32_t>(address_[1] | (address_[2] << 8));
    }
}

uint8_t VirtualPlayer::NextOutputByte() {
    // Link status is answered even before the greeting; everything from the chips reads 0xFF until
    // then.
    if (source_ == Source::LinkStatus) return greeted_ ? 0x0A : 0x0C;
    if (!greeted_) return 0xFF;
    switch (flashCommand_) {
    case 0x00: {
        if (!readBase_) return 0xFF;
        const uint8_t b = readBase_[readColumn_];
        // Past column 527 the read moves to column 0 of readPage_ + 1; beyond the chip readBase_
        // is null and further reads return 0xFF.
        if (++readColumn_ == kPageRawSize) {
            // Reading on past the page continues with the next one, as NAND does.
            readColumn_ = 0;
            size_t position = 0;
            VirtualFlashImage* chip = SelectedChip(position);
            readBase_ = chip ? chip->Page(position, ++readPage_) : nullptr;
            pageStream_ = pageStream_ && readBase_;  // past the chip's last page: 0xFF follows
        }
        if (speedLimit_) Pace(1);
        return b;
    }
    case 0x90: {
        size_t position = 0;
        VirtualFlashImage* chip = SelectedChip(position);
        if (!chip) return 0xFF;
        // idIndex_ is reset by each 0x90 command: the first byte read is the maker code, the
        // second the chip's code, then 0xFF.
        const int index = idIndex_++;
        return index == 0 ? kMakerCode : index == 1 ? chip->Code(position) : 0xFF;
    }
    case 0x70: {
        size_t position = 0;
        return SelectedChip(position) ? flashStatus_ : 0xFF;
    }
    default: return 0xFF;
    }
}

VirtualFlashImage* VirtualPlayer::SelectedChip(size_t& position) {
    VirtualFlashImage* image = nullptr;
    // Selection values 0..3 are internal positions 0..3 and 4..5 are card positions 0..1, the
    // latter only with a card present; any other value, such as 0xFF after a link reset, selects
    // nothing.
    if (selected_ < 4) {
        image = &internal_;
        position = selected_;
    } else if (selected_ < 6 && CardPresent()) {
        image = &card_;
        position = selected_ - 4u;
    }
    // A position holding code 0 does not answer, exactly as an unselected chip.
    if (!image || !image->IsOpen() || image->Code(position) == 0) return nullptr;
    return image;
}

// Counts the blocks of the filled positions before the selected one and adds the block of the
// page. Example: if position 0 had 1024 blocks and a block had 64 pages, page 130 at position 1
// would be logical block 1026.
uint16_t VirtualPlayer::SelectedLogicalBlock(uint32_t page) const {
    const VirtualFlashImage& image = selected_ >= 4 ? card_ : internal_;
    const size_t position = selected_ >= 4 ? selected_ - 4u : selected_;
    uint32_t before = 0;
    for (size_t p = 0; p < position; ++p)
        if (const ChipKind* k = FindChipKind(image.Code(p))) before += k->blocks;
    return static_cast<uint16_t>(before + page / kPagesPerBlock);
}

bool VirtualPlayer::InFaultSet(const std::set<std::pair<MemoryType, uint16_t>>& set,
                               uint32_t page) const {
    // The empty check skips computing the logical block when no fault of that kind is set.
    return !set.empty() && set.count({SelectedMemory(), SelectedLogicalBlock(page)}) > 0;
}

void VirtualPlayer::Program() {
    size_t position = 0;
    VirtualFlashImage* chip = SelectedChip(position);
    if (!chip) return;
    const uint32_t page = static_cast<uint32_t>(address_[1] | (address_[2] << 8));
    const uint32_t column = address_[0];
    uint8_t* target = chip->Page(position, page);
    // Write protection is checked before the page range, so a protected player reports 0x40 even
    // for a page beyond the chip.
    if (writeProtected_) {
        flashStatus_ = kStatusProtected;
        return;
    }
    if (!target || InFaultSet(programFails_, page)) {
        flashStatus_ = kStatusFail;
        return;
    }
    flashStatus_ = kStatusOk;
    // A matching verify fault consumes one of its times and returns with status ok, leaving the
    // page unchanged; once times reach 0 programs work again.
    if (!verifyFails_.empty()) {
        auto it = verifyFails_.find({SelectedMemory(), SelectedLogicalBlock(page)});
        if (it != verifyFails_.end() && it->second.times > 0 &&
            static_cast<uint32_t>(it->second.page) == page % kPagesPerBlock) {
            --it->second.times;
            return;  // reports success, programs nothing
        }
    }
    // Programming can only clear bits.
    ClearBits(target + column, programBuffer_ + column, kPageRawSize - column);
    // Records the total register count at the confirming command, the point from which a later
    // power cut keeps this change.
    if (changeLog_) changeLog_->push_back(reads_ + writes_);
}

void VirtualPlayer::Erase() {
    size_t position = 0;
    VirtualFlashImage* chip = SelectedChip(position);
    if (!chip) return;
    const uint32_t page = static_cast<uint32_t>(address_[0] | (address_[1] << 8));
    const ChipKind* kind = FindChipKind(chip->Code(position));
    if (writeProtected_) {
        flashStatus_ = kStatusProtected;
        return;
    }
    // The erase fault and range checks use the page the host sent, not the start of its erase
    // unit.
    if (!kind || page >= chip->PageCount(position) || InFaultSet(eraseFails_, page)) {
        flashStatus_ = kStatusFail;
        return;
    }
    // Rounds down to the erase unit. Example: with 32 pages a unit, page 70 erases pages 64..95.
    const uint32_t first = page / kind->pagesPerUnit * kind->pagesPerUnit;
    for (uint32_t p = first; p < first + kind->pagesPerUnit; ++p)
        std::memset(chip->Page(position, p), 0xFF, kPageRawSize);
    flashStatus_ = kStatusOk;
    if (changeLog_) changeLog_->push_back(reads_ + writes_);
}

// Writes straight into the image: neither write protection nor the change log applies, and the
// mark stays until the block is erased.
bool VirtualPlayer::MarkFactoryBad(MemoryType memory, uint16_t block) {
    VirtualFlashImage& image = Image(memory);
    size_t position = 0;
    uint16_t inChip = 0;
    if (!image.IsOpen() || !image.Locate(block, position, inChip)) return false;
    const ChipKind* kind = FindChipKind(image.Code(position));
    // Spare byte 5 is cleared in the first two pages (k = 0, 1) of each erase unit of the block.
    for (uint32_t u = 0; u < kind->unitsPerBlock; ++u) {
        for (uint32_t k = 0; k < 2; ++k) {
            uint8_t* page = image.Page(position, inChip * 64u + u * kind->pagesPerUnit + k);
            page[kPageDataSize + 5] = 0x00;
        }
    }
    return true;
}

uint8_t* VirtualPlayer::BlockPage(MemoryType memory, uint16_t block, size_t page) {
    VirtualFlashImage& image = Image(memory);
    size_t position = 0;
    uint16_t inChip = 0;
    // Returns null for a page number of kPagesPerBlock or more, a closed image, or a block beyond
    // the memory.
    if (page >= kPagesPerBlock || !image.IsOpen() || !image.Locate(block, position, inChip))
        return nullptr;
    return image.Page(position, inChip * 64u + static_cast<uint32_t>(page));
}

bool VirtualPlayer::ApplyFaults(const std::string& text, std::string* error) {
    struct Step {
        std::string verb;
        MemoryType memory = MemoryType::Internal;
        unsigned long long a = 0, b = 0, c = 63;
    };
    std::vector<Step> steps;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // All lines are parsed before any is applied, so a bad line returns false with nothing
    // changed.
    while (std::getline(lines, line)) {
        ++number;
        // Text from '#' on is dropped; a line left empty is skipped by the failed read of the
        // verb.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Step step;
        if (!(words >> step.verb)) continue;
        auto fail = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        const bool onBlock = step.verb == "bad" || step.verb == "erase-fail" ||
                             step.verb == "program-fail" || step.verb == "verify-fail";
        const bool counted = step.verb == "disconnect-after" || step.verb == "power-cut-after" ||
                             step.verb == "kill-after";
        const bool flag = step.verb == "ready-stuck" || step.verb == "write-protect" ||
                          step.verb == "refuse-greeting" || step.verb == "card-removed";
        if (!onBlock && !counted && !flag) return fail("unknown fault '" + step.verb + "'");
        if (onBlock) {
            std::string memory;
            if (!(words >> memory >> step.a) || (memory != "internal" && memory != "card") ||
                step.a >= kBlockLimit)
                return fail("expected: " + step.verb + " internal|card BLOCK");
            step.memory = memory == "card" ? MemoryType::Card : MemoryType::Internal;
            if (step.verb == "verify-fail") {
                if (!(words >> step.b)) return fail("expected: verify-fail MEMORY BLOCK TIMES [PAGE]");
                // Without a page the last page of the block, 63, is used; TIMES above 1000000 or a
                // page of kPagesPerBlock or more is refused.
                if (!(words >> step.c)) step.c = 63;
                if (step.c >= kPagesPerBlock || step.b > 1000000) return fail("page or count out of range");
            }
        } else if (counted && !(words >> step.a)) {
            return fail("expected: " + step.verb + " N");
        }
        std::string extra;
        // Any word beyond the expected ones rejects the line.
        if (words >> extra) return fail("unexpected '" + extra + "'");
        steps.push_back(step);
    }
    // Steps apply in file order; several cut-after lines each set deadAt_, so the last one wins.
    for (const auto& s : steps) {
        const auto block = static_cast<uint16_t>(s.a);
        // MarkFactoryBad's result is not checked here; a block beyond an existing memory passes
        // parsing and changes nothing.
        if (s.verb == "bad") MarkFactoryBad(s.memory, block);
        else if (s.verb == "erase-fail") FailErase(s.memory, block);
        else if (s.verb == "program-fail") FailProgram(s.memory, block);
        else if (s.verb == "verify-fail") FailVerify(s.memory, block, static_cast<int>(s.b), static_cast<int>(s.c));
        else if (s.verb == "ready-stuck") SetReadyStuck(true);
        else if (s.verb == "write-protect") SetWriteProtected(true);
        else if (s.verb == "refuse-greeting") SetGreetingRefused(true);
        else if (s.verb == "card-removed") SetCardRemoved(true);
        else if (s.verb == "disconnect-after") DisconnectAfter(s.a);
        else if (s.verb == "power-cut-after") PowerCutAfter(s.a);
        else if (s.verb == "kill-after") KillAfter(s.a);
    }
    return true;
}

void VirtualPlayer::ClearFaults() {
    eraseFails_.clear();
    programFails_.clear();
    verifyFails_.clear();
    // Besides clearing the fault sets and flags, this reconnects, which clears a pending cut and,
    // after a power cut, resets the link state.
    readyBit_ = 0x08;
    writeProtected_ = greetingRefused_ = cardRemoved_ = false;
    Reconnect();
}

void VirtualPlayer::DisconnectAfter(uint64_t operations) {
    // deadAt_ is an absolute operation count. Example: at 100 operations, DisconnectAfter(5) sets
    // 105; operations 101..105 answer, and the 106th makes CountOperation call Die first.
    deadAt_ = reads_ + writes_ + operations;
    powerCut_ = false;
}

void VirtualPlayer::PowerCutAfter(uint64_t operations) {
    deadAt_ = reads_ + writes_ + operations;
    powerCut_ = true;
}

void VirtualPlayer::KillAfter(uint64_t operations) {
    deadAt_ = reads_ + writes_ + operations;
    killProcess_ = true;
}

void VirtualPlayer::ResetCounters() {
    // A pending disconnection keeps counting from where it stands.
    if (deadAt_ != UINT64_MAX) deadAt_ -= std::min(deadAt_, reads_ + writes_);
    reads_ = writes_ = 0;
}

void VirtualPlayer::Die() {
    // The program that drives the player ends as kill -9 ends it, at a point a test chose.
    if (killProcess_) ::kill(::getpid(), SIGKILL);
    dead_ = true;
    // With answering_ false the status register reads kFloatingStatus and register writes no
    // longer reach the state machine.
    UpdateAnswering();
    // A player without power forgets its greeting and any page it had not yet programmed; one
    // whose cable is pulled keeps its state.
    if (powerCut_) ResetLinkState();
}

void VirtualPlayer::Reconnect() {
    // Ran already in Die for a power cut; running it again here changes nothing further, and after
    // a pulled cable the state kept through the cut resumes.
    if (powerCut_) ResetLinkState();
    dead_ = false;
    powerCut_ = false;
    // UINT64_MAX marks no pending cut; OperationsBeforeCut then stays large, so the batch paths
    // are not limited.
    deadAt_ = UINT64_MAX;
    UpdateAnswering();
}

void VirtualPlayer::ResetLinkState() {
    mode_ = Mode::Idle;
    expect_ = Expect::None;
    source_ = Source::None;
    greeted_ = greetingStarted_ = false;
    // 0xFF selects no chip, so the host must select one again after power returns.
    selected_ = 0xFF;
    flashCommand_ = 0xFF;
    addressCount_ = 0;
    programFill_ = 0;
    readBase_ = nullptr;
    pageStream_ = false;
    status_ = 0;
    flashStatus_ = kStatusOk;
}

void VirtualPlayer::SetSpeedLimit(uint64_t bytesPerSecond) {
    speedLimit_ = bytesPerSecond;
    pacedBytes_ = 0;
    // Stops any page stream so page bytes go through NextOutputByte, which calls Pace.
    pageStream_ = false;
}

void VirtualPlayer::Pace(size_t bytes) {
    if (pacedBytes_ == 0) paceStart_ = clock_.Now();
    pacedBytes_ += bytes;
    // Time is checked once per 512 paced bytes; bytes in between only add to the count.
    if (pacedBytes_ % 512 != 0) return;
    const auto now = clock_.Now();
    // Example: at 1000000 bytes a second, 512 bytes are due 512 microseconds after paceStart_;
    // finishing sooner sleeps the difference.
    const auto due = paceStart_ + std::chrono::nanoseconds(pacedBytes_ * 1000000000ull / speedLimit_);
    if (due > now) {
        clock_.Sleep(due - now);
    } else if (now - due > std::chrono::milliseconds(100)) {
        pacedBytes_ = 0;  // after a pause, start a fresh measure instead of racing to catch up
    }
}

}  // namespace zanto
