#pragma once
// One parallel port as ppdev answers the programs that open its device file, with the virtual
// player on the cable: the host-side stand-in that lets the real ppdev driver run through the
// kernel on a machine without a parallel port.
//
// What it keeps from ppdev: register requests only between PPCLAIM and PPRELEASE (else EINVAL,
// the kernel's "claim the port first"); PPEXCL only before the opener's first claim; an opener
// that registered exclusively keeps every other opener's claim out until it closes (EBUSY), and an
// exclusive claim is refused while others are registered; closing releases a claim. The port's
// IEEE 1284 mode belongs to the port and stays as the last holder left it, so a program that
// changes it must put it back itself. One difference: a claim the kernel would make wait for the
// holder is refused with EBUSY. Requests it does not serve answer ENOTTY.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace zanto {

class VirtualPlayer;

class PpdevPortModel {
public:
    // Capabilities reported by PPGETMODES and the /proc "modes" file.
    static constexpr unsigned kStandardModes = 0x13;  // PCSPP, TRISTATE, COMPAT
    static constexpr unsigned kEcpModes = 0x1B;       // ... and ECP

    explicit PpdevPortModel(VirtualPlayer& player, unsigned modes = kEcpModes);

    // An open of the device file; the number names the opener in later calls.
    uint64_t Open();
    // The opener's close: its claim ends and its registration goes.
    void Close(uint64_t opener);
    // One request with its input bytes and room for its output bytes (the sizes the request
    // encodes); 0 or an errno value.
    int Request(uint64_t opener, unsigned request, const void* in, size_t inSize, void* out,
                size_t outSize);

    // ---- For tests and benchmarks ----------------------------------------------------------
    unsigned Modes() const { return modes_; }
    int Mode() const;
    void SetMode(int mode);
    // An opener holds the port exclusively right now.
    bool HeldExclusively() const;
    uint64_t Requests() const;                // every request answered
    uint64_t RegisterRequests() const;        // data, status and control requests
    uint64_t RegisterRequestsOutsideCompat() const;  // ... while the port was not in COMPAT mode
    uint64_t ModeChanges() const;             // PPSETMODE on a claimed port

private:
    struct Opener {
        bool exclusive = false;   // PPEXCL asked for
        bool registered = false;  // the first claim registered it with the port
        bool claimed = false;
        std::optional<int> mode;  // set before a claim; takes effect with it
    };
    int Answer(Opener& who, uint64_t id, unsigned request, const void* in, size_t inSize,
               void* out, size_t outSize);
    int Claim(Opener& who, uint64_t id);
    void Release(Opener& who);

    mutable std::mutex mutex_;
    VirtualPlayer& player_;
    const unsigned modes_;
    std::map<uint64_t, Opener> openers_;
    uint64_t nextOpener_ = 1;
    int registered_ = 0;
    uint64_t exclusiveHolder_ = 0;
    uint64_t claimer_ = 0;
    int mode_;
    uint8_t control_ = 0;  // the control lines as last written, for PPFCONTROL
    uint64_t requests_ = 0;
    uint64_t registerRequests_ = 0;
    uint64_t outsideCompat_ = 0;
    uint64_t modeChanges_ = 0;
};

}  // namespace zanto
