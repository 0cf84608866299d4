#pragma once
// One host's link to the player through a port: register access, the byte level of the protocol
// (strobes and nibble reads), the probe, the greeting, the link's opening and closing and the
// identification of the chips of one memory. The last error of whatever ran on the link stays here.
#include <chrono>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/Clock.h"
#include "memview/link/format/FlashGeometry.h"
#include "memview/link/port/PortDriver.h"
#include "memview/link/port/PortValue.h"
#include "memview/link/protocol/DeviceError.h"

namespace zanto {

// Port register offsets from the base.
inline constexpr uint16_t kDataRegister = 0;
inline constexpr uint16_t kStatusRegister = 1;
inline constexpr uint16_t kControlRegister = 2;
inline constexpr uint16_t kEcpControlRegister = 0x402;  // ECP extended control (kind 1 only)

// Control register bits and status bits of the link.
inline constexpr uint8_t kDataStrobe = 0x04;
inline constexpr uint8_t kCommandStrobe = 0x08;
inline constexpr uint8_t kStatusReady = 0x08;

class LinkSession {
public:
    // The session talks through the driver's registers and takes its time from the clock. Both
    // must outlive it.
    LinkSession(PortDriver& driver, Clock& clock);
    virtual ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // The two register operations; a subclass may route them elsewhere. Offsets are added to the
    // port base with 16-bit wrap-around. Writing always reports success.
    virtual uint8_t ReadRegister(uint16_t offset);
    virtual bool WriteRegister(uint16_t offset, uint8_t value);

    // ---- Port and link -------------------------------------------------------------------
    // Stores the port only while no error is pending; returns whether none is.
    bool SetPort(PortValue port);
    PortValue Port() const { return MakePortValue(portBase_, portKind_); }
    uint16_t PortBase() const { return portBase_; }
    uint16_t PortKind() const { return portKind_; }
    // Returns the previous type.
    MemoryType SetMemoryType(MemoryType type);
    MemoryType GetMemoryType() const { return memoryType_; }

    // Start and end of every device operation. CloseLink is called even when OpenLink failed.
    bool OpenLink();
    bool CloseLink();
    bool HoldsAcquisition() const { return holdsAcquisition_; }
    int64_t LastLinkEnd() const { return lastLinkEnd_; }  // calendar seconds

    DeviceError LastError() const { return lastError_; }
    void SetLastError(DeviceError error) { lastError_ = error; }
    void ClearError() { lastError_ = DeviceError::None; }

    Clock& GetClock() { return clock_; }
    PortDriver& Driver() { return driver_; }

    // ---- Byte level ----------------------------------------------------------------------
    void SendCommand(uint8_t command);
    void SendData(uint8_t data);
    void SendDataFast(uint8_t data);  // one strobe edge per byte
    // The same register operations as the single-byte calls, handed to the driver as one run.
    void SendDataFast(const uint8_t* data, size_t count);
    uint8_t ReadByte();
    void ReadBytes(uint8_t* out, size_t count);
    void ResetLink();                 // control = data strobe only
    bool WaitReady();                 // Timeout after 1000 ms
    uint8_t ControlShadow() const { return control_; }

    // ---- Link level ----------------------------------------------------------------------
    bool Probe();     // true when a player answers (link status 0xA or 0xC)
    bool Greet();     // true when the greeting is answered with 0xA
    // Probe and greeting, as the link's opening and every block transfer make them: false with
    // NotConnected when nothing answers, HandshakeFailed when the greeting is not returned.
    bool Handshake();
    void Farewell();
    bool IdentifyChips();  // builds the chip table; NoFlash when nothing answers
    const ChipTable& Chips() const { return chips_; }
    uint16_t TotalBlocks() const { return chips_.totalBlocks; }
    // For tests and tools that know the chips already (the table of the last identification).
    void SetChips(const ChipTable& chips) { chips_ = chips; }
    BlockAddress AddressOf(uint16_t block) const {
        return BuildBlockAddress(chips_, memoryType_, block);
    }
    // The chip-select code of the position an address names.
    uint8_t ChipSelectOf(const BlockAddress& address) const;

private:
    bool IdentifyPass();
    // The register operations as the byte level uses them: straight to the driver when no
    // subclass routes them elsewhere, which saves a virtual call on each of the ~200 000
    // register accesses of a block.
    bool DirectRegisters() {
        if (registerRoute_ == 0) registerRoute_ = typeid(*this) == typeid(LinkSession) ? 1 : 2;
        return registerRoute_ == 1;
    }
    uint8_t InRegister(uint16_t offset) {
        return DirectRegisters() ? driver_.ReadRegister(static_cast<uint16_t>(portBase_ + offset))
                                 : ReadRegister(offset);
    }
    void OutRegister(uint16_t offset, uint8_t value) {
        if (DirectRegisters())
            driver_.WriteRegister(static_cast<uint16_t>(portBase_ + offset), value);
        else
            WriteRegister(offset, value);
    }
    void WriteControl() { OutRegister(kControlRegister, control_); }
    void Pause(std::chrono::milliseconds ms) { clock_.Sleep(ms); }

    PortDriver& driver_;
    Clock& clock_;
    uint16_t portBase_ = 0xFFFF;
    uint16_t portKind_ = 0xFFFF;
    uint8_t savedEcp_ = 0;
    uint8_t control_ = 0;
    std::vector<uint8_t> statuses_;  // the status values of a page read's run
    uint8_t registerRoute_ = 0;  // 0 not yet known, 1 straight to the driver, 2 virtual
    MemoryType memoryType_ = MemoryType::Internal;
    int64_t lastLinkEnd_;
    bool holdsAcquisition_ = false;
    DeviceError lastError_ = DeviceError::None;
    ChipTable chips_;
};

}  // namespace zanto
