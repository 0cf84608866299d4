#pragma once
// The real parallel ports through Linux ppdev: /dev/parport0../dev/parport3 stand for LPT1..LPT4,
// described by /proc/sys/dev/parport/parportN. A link claims its port exclusively; a search claims
// a port only for the moment of its probe. The ECP extended control register is out of ppdev's
// reach, so its save/clear/restore becomes: remember the port's mode, switch to compatibility
// mode, restore the remembered mode.
//
// One ioctl per register access: the link protocol never reads back a register it wrote (it keeps
// its own control shadow), so there is nothing the driver could answer without asking the port.
// A register request that fails means the port went away (the hardware or the program serving the
// device file is gone): the driver drops its descriptor and the port reads as an empty bus from
// then on, so a link ends at its next probe instead of waiting on a port that cannot answer.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "memview/link/port/PortDriver.h"
#include "memview/link/port/PortUser.h"

namespace zanto {

// Where ports are looked up: ZANTO_PARPORT_PROC (else /proc/sys/dev/parport) and ZANTO_PPDEV_DIR
// (else /dev), so a program can be pointed at a served port without a parallel port.
std::string PpdevProcRoot();
std::string PpdevDeviceDir();

class PpdevPortDriver final : public PortDriver {
public:
    // The roots and the user are replaceable so that tests can describe a machine and its user.
    explicit PpdevPortDriver(std::string procRoot = PpdevProcRoot(),
                             std::string devRoot = PpdevDeviceDir(),
                             const PortUser& user = PortUser::Process());
    ~PpdevPortDriver() override;

    uint8_t ReadRegister(uint16_t address) override;
    void WriteRegister(uint16_t address, uint8_t value) override;
    std::array<PortDiagnosis, 4> Diagnose() override;
    void Idle() override;
    bool PortLost() const override { return !lost_.empty(); }

    // Every ioctl this driver has issued (claims, modes and register requests).
    uint64_t IoctlCount() const { return ioctls_.load(std::memory_order_relaxed); }

protected:
    bool BeginList() override;
    bool NextPort(PortRecord& record) override;
    bool Claim(const std::string& name) override;
    bool Unclaim() override;

private:
    struct Port {
        int index = -1;      // N of /dev/parportN
        uint16_t base = 0;
        bool ecp = false;
    };
    // Reads /proc for port N; false when the kernel does not list it.
    bool Describe(int index, Port& port) const;
    std::string DevicePath(int index) const;
    // The kernel's printer driver has registered on port N (it keeps others from claiming it).
    bool PrinterDriverHolds(int index) const;
    // The open descriptor serving an I/O address and the register offset within the port.
    int DescriptorFor(uint16_t address, uint16_t& offset);
    // One register request; false when the port did not take it (then it counts as gone).
    bool RegisterRequest(int fd, unsigned long request, unsigned char* value);
    int Ioctl(int fd, unsigned long request, void* arg);
    int OpenClaimed(const std::string& path, bool exclusive);
    void CloseClaimed(int fd);

    std::string procRoot_;
    std::string devRoot_;
    const PortUser& user_;
    std::map<int, Port> listed_;   // ports of the last listing, by index
    int listCursor_ = 0;
    int claimedIndex_ = -1;        // the port held for a link
    int claimedFd_ = -1;
    std::map<int, int> looseFds_;  // ports held only for register access, by index
    int savedMode_ = -1;
    std::set<int> lost_;           // ports whose register requests failed, until listed again
    std::atomic<uint64_t> ioctls_{0};
};

}  // namespace zanto
