/*
 * Implements the byte and link levels over a port's registers: each command or data byte is put on
 * the data register and clocked by a strobe bit in the control register, whose value is kept in
 * control_, and each byte read comes back as two status-register nibbles, data strobe low for the
 * high nibble and high for the low one. OpenLink acquires the port's slot, zeroes the ECP extended
 * control and runs Handshake; CloseLink undoes that and stamps the end time that the next OpenLink
 * waits on. Failures land in lastError_, which the flash level reads and sets too.
 */
#include "memview/link/protocol/LinkSession.h"

#include <array>
#include <ctime>

namespace zanto {

namespace {

// Calendar seconds of 1 January 1980, 00:00 local time: "no link has ended yet".
int64_t Start1980() {
    std::tm t{};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    // mktime reads the fields as local time; tm_isdst -1 lets it decide daylight saving.
    return static_cast<int64_t>(std::mktime(&t));
}

// Status register -> nibble: undo the port's inversion of bit 7, then bits 7,6,5,4 carry nibble
// bits 0,1,2,3.
constexpr std::array<uint8_t, 256> MakeNibbleTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned s = 0; s < 256; ++s) {
        // Example: status 0x70 becomes 0xF0 after the flip, so all four bits give nibble 0xF;
        // status 0x80 becomes 0 and gives 0.
        unsigned x = s ^ 0x80u;
        t[s] = static_cast<uint8_t>(((x >> 7) & 1) | (((x >> 6) & 1) << 1) | (((x >> 5) & 1) << 2) |
                                    (((x >> 4) & 1) << 3));
    }
    return t;
}
constexpr std::array<uint8_t, 256> kNibble = MakeNibbleTable();

// Busy polls before WaitReady starts yielding the processor between polls.
constexpr unsigned kBusyPolls = 64;
constexpr auto kPollPause = std::chrono::microseconds(100);
constexpr uint32_t kReadyLimitMs = 1000;

uint32_t TickMs(Clock& clock) {
    // The tick count is 32 bits wide and wraps; elapsed times are taken modulo 2^32.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now()).count());
}

}  // namespace

// lastLinkEnd_ starts far in the past so the first OpenLink does not wait.
LinkSession::LinkSession(PortDriver& driver, Clock& clock)
    : driver_(driver), clock_(clock), lastLinkEnd_(Start1980()) {}

LinkSession::~LinkSession() = default;

uint8_t LinkSession::ReadRegister(uint16_t offset) {
    return driver_.ReadRegister(static_cast<uint16_t>(portBase_ + offset));
}

bool LinkSession::WriteRegister(uint16_t offset, uint8_t value) {
    driver_.WriteRegister(static_cast<uint16_t>(portBase_ + offset), value);
    return true;
}

bool LinkSession::SetPort(PortValue port) {
    // A pending error blocks the change until ClearError.
    if (lastError_ != DeviceError::None) return false;
    portBase_ = PortBaseOf(port);
    portKind_ = PortKindOf(port);
    return true;
}

MemoryType LinkSession::SetMemoryType(MemoryType type) {
    MemoryType previous = memoryType_;
    memoryType_ = type;
    return previous;
}

bool LinkSession::OpenLink() {
    // A link opened within two calendar seconds of the last CloseLink first waits one second.
    if (clock_.CalendarSeconds() - lastLinkEnd_ < 2) Pause(std::chrono::milliseconds(1000));

    // A second OpenLink without CloseLink keeps the one acquisition it already holds, so the
    // shared count cannot be left raised for good.
    if (!holdsAcquisition_) {
        const std::string slot = driver_.SlotNameOf(portBase_);
        // A port with no slot name opens without an acquisition, and CloseLink then skips the
        // farewell, register reset and release.
        if (!slot.empty()) {
            if (!driver_.Acquire(slot)) {
                lastError_ = DeviceError::PortBusy;
                return false;
            }
            holdsAcquisition_ = true;
        }
    }
    // The ECP extended control is saved before it is zeroed; CloseLink writes the saved value
    // back.
    if (portKind_ == kPortKindEcp) {
        savedEcp_ = ReadRegister(kEcpControlRegister);
        WriteRegister(kEcpControlRegister, 0);
    }
    // The acquisition taken above stays held on this failure and on a handshake failure, for
    // CloseLink to release.
    if (portBase_ == 0xFFFF) {
        lastError_ = DeviceError::NoPort;
        return false;
    }
    return Handshake();
}

bool LinkSession::CloseLink() {
    if (holdsAcquisition_) {
        Farewell();
        WriteRegister(kDataRegister, 0);
        if (portKind_ == kPortKindEcp) WriteRegister(kEcpControlRegister, savedEcp_);
        driver_.Release();
        holdsAcquisition_ = false;
    }
    // Stamped whether or not anything was released.
    lastLinkEnd_ = clock_.CalendarSeconds();
    return true;
}

void LinkSession::SendCommand(uint8_t command) {
    OutRegister(kDataRegister, command);
    // The command strobe is raised then dropped; SendData pulses the data strobe the other way,
    // low then back high.
    control_ |= kCommandStrobe;
    WriteControl();
    control_ &= static_cast<uint8_t>(~kCommandStrobe);
    WriteControl();
}

void LinkSession::SendData(uint8_t data) {
    OutRegister(kDataRegister, data);
    control_ &= static_cast<uint8_t>(~kDataStrobe);
    WriteControl();
    control_ |= kDataStrobe;
    WriteControl();
}

void LinkSession::SendDataFast(uint8_t data) {
    OutRegister(kDataRegister, data);
    // One edge per byte: the strobe level alternates, and control_ keeps whichever level the last
    // byte left.
    control_ ^= kDataStrobe;
    WriteControl();
}

void LinkSession::SendDataFast(const uint8_t* data, size_t count) {
    if (!DirectRegisters()) {
        for (size_t i = 0; i < count; ++i) SendDataFast(data[i]);
        return;
    }
    // The driver returns the control value its run ended with, which becomes the shadow.
    control_ = driver_.WriteStrobedData(portBase_, control_, data, count);
}

void LinkSession::ReadBytes(uint8_t* out, size_t count) {
    if (!DirectRegisters()) {
        for (size_t i = 0; i < count; ++i) out[i] = ReadByte();
        return;
    }
    // Per byte, as ReadByte: strobe low, settle, high nibble, strobe high, settle, low nibble.
    const auto low = static_cast<uint8_t>(control_ & ~kDataStrobe);
    const auto high = static_cast<uint8_t>(control_ | kDataStrobe);
    // Four status reads per byte: entries 4i and 4i+2 are settle reads and are discarded, 4i+1
    // holds the high nibble and 4i+3 the low; the buffer only grows.
    if (statuses_.size() < 4 * count) statuses_.resize(4 * count);
    uint8_t* s = statuses_.data();
    driver_.ReadStrobedStatus(portBase_, low, high, s, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>((kNibble[s[4 * i + 1]] << 4) | kNibble[s[4 * i + 3]]);
    // Ends as ReadByte does, with the data strobe high.
    if (count > 0) control_ = high;
}

uint8_t LinkSession::ReadByte() {
    control_ &= static_cast<uint8_t>(~kDataStrobe);
    WriteControl();
    InRegister(kStatusRegister);  // the first read lets the lines settle
    uint8_t high = kNibble[InRegister(kStatusRegister)];
    control_ |= kDataStrobe;
    WriteControl();
    InRegister(kStatusRegister);
    uint8_t low = kNibble[InRegister(kStatusRegister)];
    return static_cast<uint8_t>((high << 4) | low);
}

void LinkSession::ResetLink() {
    control_ = kDataStrobe;
    WriteControl();
}

bool LinkSession::WaitReady() {
    // A chip that is already ready returns without reading the clock.
    if (InRegister(kStatusRegister) & kStatusReady) return true;
    const uint32_t start = TickMs(clock_);
    for (unsigned polls = 1;; ++polls) {
        if (InRegister(kStatusRegister) & kStatusReady) return true;
        // Unsigned subtraction survives the wrap: start 0xFFFFFF00 and now 0x000002E8 give 1000
        // ms, a timeout.
        if (static_cast<uint32_t>(TickMs(clock_) - start) >= kReadyLimitMs) {
            lastError_ = DeviceError::Timeout;
            return false;
        }
        // Erase takes milliseconds: after a short spin, give the processor away between polls.
        if (polls >= kBusyPolls) clock_.Sleep(kPollPause);
    }
}

bool LinkSession::Probe() {
    ResetLink();
    SendCommand(0xA8);
    // Only the low nibble of the answer counts.
    uint8_t low = ReadByte() & 0x0F;
    return low == 0x0C || low == 0x0A;
}

bool LinkSession::Greet() {
    SendCommand(0xAD);
    SendData(0x55);
    SendCommand(0xAE);
    SendData(0xAA);
    SendCommand(0xA8);
    return (ReadByte() & 0x0F) == 0x0A;
}

bool LinkSession::Handshake() {
    if (!Probe()) {
        lastError_ = DeviceError::NotConnected;
        return false;
    }
    if (!Greet()) {
        lastError_ = DeviceError::HandshakeFailed;
        return false;
    }
    return true;
}

uint8_t LinkSession::ChipSelectOf(const BlockAddress& address) const {
    return ChipSelectCode(memoryType_, address.Position());
}

void LinkSession::Farewell() {
    SendCommand(0xAD);
    SendData(0xFF);
}

bool LinkSession::IdentifyPass() {
    // Each pass starts from an empty table, so the total counts this pass's chips alone.
    lastError_ = DeviceError::None;
    chips_ = ChipTable{};
    const size_t positions = ChipPositions(memoryType_);
    for (size_t p = 0; p < positions; ++p) {
        SendCommand(0xAB);
        SendData(ChipSelectCode(memoryType_, p));
        SendCommand(0xA1);
        SendData(0x90);
        SendCommand(0xA2);
        SendData(0x00);
        SendCommand(0xA0);
        ReadByte();  // maker code
        uint8_t code = ReadByte();
        // Codes FindChipKind does not know leave their position unset and add no blocks.
        if (const ChipKind* kind = FindChipKind(code)) {
            chips_.codes[p] = code;
            chips_.totalBlocks = static_cast<uint16_t>(chips_.totalBlocks + kind->blocks);
        }
    }
    // Every pass ends with a half-second pause, chips found or not.
    Pause(std::chrono::milliseconds(500));
    if (chips_.totalBlocks == 0) {
        lastError_ = DeviceError::NoFlash;
        return false;
    }
    return true;
}

bool LinkSession::IdentifyChips() {
    // Two passes must see chips. Up to five passes for the first; after it, up to four more.
    int found = 0;
    int passesLeft = 5;
    while (passesLeft > 0) {
        --passesLeft;
        if (!IdentifyPass()) continue;
        if (++found == 2) {
            lastError_ = DeviceError::None;
            return true;
        }
        passesLeft = 4;
    }
    lastError_ = DeviceError::NoFlash;
    return false;
}

}  // namespace zanto
