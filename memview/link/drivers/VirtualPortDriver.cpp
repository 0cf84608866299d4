/*
 * Adapts a virtual player to the port-driver interface. Register accesses at the base plus offsets
 * 0..2 go to the player. In the strobed runs the player can take whole stretches of a page program
 * or read in one call, and the base class's single-access loops cover whatever it leaves. Listing
 * yields one record, LPT1. Claiming it takes a non-blocking exclusive flock on a lock file in the
 * player's folder, held through lockFd_ until Unclaim or destruction.
 */
#include "memview/link/drivers/VirtualPortDriver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zanto {

namespace {

constexpr const char* kLockName = ".port.lock";

// Always returns a player object, even for an unusable folder; callers learn the outcome through
// IsOpen and OpenError. Faults are applied only to a player that opened, while the speed limit is
// set either way.
std::shared_ptr<VirtualPlayer> OpenOrCreate(const std::string& folder, Clock& clock) {
    const std::string internal = folder + "/" + kInternalImageName;
    if (::access(internal.c_str(), F_OK) != 0) {
        std::string ignored;  // an unusable folder shows as a player that does not open
        VirtualPlayer::Create(folder, VirtualPlayer::DefaultInternalCodes(),
                              VirtualPlayer::DefaultCardCodes(), &ignored);
    }
    auto player = std::make_shared<VirtualPlayer>(folder, clock);
    // Faults for a run in another process (demos, tool tests) come from a file beside the images.
    std::ifstream faults(folder + "/" + kFaultsFileName);
    if (faults && player->IsOpen()) {
        std::stringstream text;
        text << faults.rdbuf();
        std::string error;
        if (!player->ApplyFaults(text.str(), &error))
            std::fprintf(stderr, "virtual player: %s/%s: %s\n", folder.c_str(), kFaultsFileName,
                         error.c_str());
    }
    // Only a value that is a decimal number in full sets the limit: strtoull stops at the first
    // non-digit, so "500k" leaves end at 'k' and is ignored, while "2000" sets 2000.
    if (const char* speed = std::getenv("ZANTO_VIRTUAL_SPEED"); speed && *speed) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(speed, &end, 10);
        if (end && *end == '\0') player->SetSpeedLimit(value);
    }
    return player;
}

}  // namespace

VirtualPortDriver::VirtualPortDriver(const std::string& folder, Clock& clock)
    : player_(OpenOrCreate(folder, clock)) {}

VirtualPortDriver::VirtualPortDriver(std::shared_ptr<VirtualPlayer> player)
    : player_(std::move(player)) {}

VirtualPortDriver::~VirtualPortDriver() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

uint8_t VirtualPortDriver::ReadRegister(uint16_t address) {
    // The unsigned subtraction wraps for addresses below the base, so only base..base+2 (data,
    // status, control) reach the player; for example 0x377 gives offset 0xFFFF and reads 0xFF, as
    // an empty bus would.
    const uint16_t offset = static_cast<uint16_t>(address - kVirtualPortBase);
    return offset <= 2 ? player_->ReadRegister(offset) : 0xFF;
}

void VirtualPortDriver::WriteRegister(uint16_t address, uint8_t value) {
    const uint16_t offset = static_cast<uint16_t>(address - kVirtualPortBase);
    if (offset <= 2) player_->WriteRegister(offset, value);
}

uint8_t VirtualPortDriver::WriteStrobedData(uint16_t base, uint8_t control, const uint8_t* bytes,
                                            size_t count) {
    // The player may take a leading part of the run itself; runs at any other base go entirely
    // through the base class's per-byte writes.
    const size_t taken = base == kVirtualPortBase ? player_->TakeProgramBytes(control, bytes, count) : 0;
    // Each byte the player took flipped the strobe once, so an odd count flips bit 2 here before
    // the rest continues from that value; for example 3 bytes taken from control 0x04 leave 0x00.
    if (taken % 2) control ^= 0x04;
    return PortDriver::WriteStrobedData(base, control, bytes + taken, count - taken);
}

void VirtualPortDriver::ReadStrobedStatus(uint16_t base, uint8_t low, uint8_t high,
                                          uint8_t* statuses, size_t count) {
    // A page read's run stops one byte short of the page's end, which the single steps take.
    while (count > 0) {
        // The player takes as many whole four-status steps as it will; when it takes none, one
        // step goes through the base class's register accesses. Each pass therefore advances by at
        // least one step, and the loop ends.
        const size_t taken =
            base == kVirtualPortBase ? player_->TakeReadBytes(low, high, statuses, count) : 0;
        const size_t single = taken ? 0 : 1;
        PortDriver::ReadStrobedStatus(base, low, high, statuses + 4 * taken, single);
        statuses += 4 * (taken + single);
        count -= taken + single;
    }
}

bool VirtualPortDriver::BeginList() {
    // Resetting the flag lets every listing yield the single record exactly once.
    listed_ = false;
    return true;
}

bool VirtualPortDriver::NextPort(PortRecord& record) {
    if (listed_) return false;
    listed_ = true;
    record.base = kVirtualPortBase;
    record.identification = "Virtual player port (PNP0400)";
    record.name = "LPT1";
    return true;
}

bool VirtualPortDriver::Claim(const std::string& name) {
    // Only LPT1 exists, and a second Claim while this driver already holds the lock fails, so
    // lockFd_ is never overwritten.
    if (name != "LPT1" || lockFd_ >= 0) return false;
    const std::string path = player_->Folder() + "/" + kLockName;
    // The lock file is created when absent and left in place. The lock belongs to this open
    // descriptor, so closing it gives the port back. Any other open of the same file, even in this
    // process, then fails to claim while it is held.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // LOCK_NB makes a held lock fail at once instead of waiting for its holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

bool VirtualPortDriver::Unclaim() {
    if (lockFd_ < 0) return false;
    ::close(lockFd_);
    lockFd_ = -1;
    return true;
}

// LPT1 is always listed as present, and slots LPT2..LPT4 always carry a problem. With the player
// open and no claim of its own, a probe lock shows whether another program holds the folder and is
// dropped at once. While this driver holds the lock no probe is made, since it would fail against
// itself.
std::array<PortDiagnosis, 4> VirtualPortDriver::Diagnose() {
    std::array<PortDiagnosis, 4> out;
    for (int i = 0; i < 4; ++i) {
        out[i].name = "LPT" + std::to_string(i + 1);
        if (i > 0) out[i].problem = "the virtual machine has only LPT1";
    }
    out[0].present = true;
    if (!player_->IsOpen()) {
        out[0].problem = "the virtual player cannot be opened: " + player_->OpenError();
    } else if (lockFd_ < 0) {
        const std::string path = player_->Folder() + "/" + kLockName;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            out[0].problem = "the port is held by another program";
        if (fd >= 0) ::close(fd);
    }
    return out;
}

}  // namespace zanto
