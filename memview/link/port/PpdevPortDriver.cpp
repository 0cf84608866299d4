/*
 * Drives parallel ports through Linux ppdev, finding them under a proc root and a device root that
 * can both be replaced. Listing fills listed_ with ports the user can open. A link's Claim takes
 * one port exclusively. Register reads and writes route an I/O address through DescriptorFor to
 * the claimed descriptor or to a shared one opened on demand and kept in looseFds_. A failed
 * register request moves the port into lost_, so later accesses on it read as an empty bus until
 * the next listing. Diagnose walks LPT1..LPT4 and reports every missing setup step for each.
 */
#include "memview/link/port/PpdevPortDriver.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zanto {

namespace {

int IndexOfName(const std::string& name) {
    // Only "LPT1".."LPT4" map to indices 0..3; "LPT5", "lpt1" and "LPT10" all give -1.
    if (name.size() == 4 && name.compare(0, 3, "LPT") == 0 && name[3] >= '1' && name[3] <= '4')
        return name[3] - '1';
    return -1;
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string FromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, so the fallback path is used.
    return value && *value ? value : fallback;
}

}  // namespace

std::string PpdevProcRoot() { return FromEnvironment("ZANTO_PARPORT_PROC", "/proc/sys/dev/parport"); }
std::string PpdevDeviceDir() { return FromEnvironment("ZANTO_PPDEV_DIR", "/dev"); }

int PpdevPortDriver::Ioctl(int fd, unsigned long request, void* arg) {
    // Counted once per call, before the loop, so retries after EINTR do not add to the count.
    ioctls_.fetch_add(1, std::memory_order_relaxed);
    int result;
    do {
        result = ::ioctl(fd, request, arg);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Opens and claims a port; exclusive for a link. -1 with errno on failure.
int PpdevPortDriver::OpenClaimed(const std::string& path, bool exclusive) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    if ((exclusive && Ioctl(fd, PPEXCL, nullptr) != 0) || Ioctl(fd, PPCLAIM, nullptr) != 0) {
        // errno is saved across close() so the caller still sees why the claim failed; Diagnose
        // tells EBUSY and ENXIO apart from other errors.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

void PpdevPortDriver::CloseClaimed(int fd) {
    // Lets callers pass -1 for a port already dropped after a failed request, as Unclaim does.
    if (fd < 0) return;
    Ioctl(fd, PPRELEASE, nullptr);
    ::close(fd);
}

PpdevPortDriver::PpdevPortDriver(std::string procRoot, std::string devRoot, const PortUser& user)
    : procRoot_(std::move(procRoot)), devRoot_(std::move(devRoot)), user_(user) {}

PpdevPortDriver::~PpdevPortDriver() {
    // Loose holds are released before the link's claim, so nothing stays held once the driver is
    // gone.
    Idle();
    CloseClaimed(claimedFd_);
}

std::string PpdevPortDriver::DevicePath(int index) const {
    return devRoot_ + "/parport" + std::to_string(index);
}

bool PpdevPortDriver::PrinterDriverHolds(int index) const {
    return Exists(procRoot_ + "/parport" + std::to_string(index) + "/devices/lp");
}

bool PpdevPortDriver::Describe(int index, Port& port) const {
    const std::string dir = procRoot_ + "/parport" + std::to_string(index);
    std::string base = ReadSmallFile(dir + "/base-addr");
    if (base.empty()) return false;
    char* end = nullptr;
    // base-addr is read in decimal; for a value of 888 the port's registers sit at 888..890.
    unsigned long value = std::strtoul(base.c_str(), &end, 10);
    // Base 0 or one beyond 16 bits is refused, so a described port always has a usable I/O base.
    if (end == base.c_str() || value == 0 || value > 0xFFFF) return false;
    port.index = index;
    port.base = static_cast<uint16_t>(value);
    // ECP is recognised by the substring "ECP" anywhere in the modes file.
    port.ecp = ReadSmallFile(dir + "/modes").find("ECP") != std::string::npos;
    return true;
}

bool PpdevPortDriver::BeginList() {
    // lost_ is cleared here, so a port that dropped out gets another chance at the next listing.
    listed_.clear();
    lost_.clear();
    listCursor_ = 0;
    for (int i = 0; i < 4; ++i) {
        Port port;
        // A port without its device file, or one this user may not open, is simply absent.
        if (Describe(i, port) && user_.MayReadWrite(DevicePath(i)))
            listed_[i] = port;
    }
    return true;
}

bool PpdevPortDriver::NextPort(PortRecord& record) {
    while (listCursor_ < 4) {
        // The cursor walks indices 0..3, skipping those not listed, so records come out in LPT
        // order.
        int i = listCursor_++;
        auto it = listed_.find(i);
        if (it == listed_.end()) continue;
        record.base = it->second.base;
        record.identification = std::string("parport") + std::to_string(i) +
                                (it->second.ecp ? " PNP0401" : " PNP0400");
        record.name = "LPT" + std::to_string(i + 1);
        return true;
    }
    return false;
}

bool PpdevPortDriver::Claim(const std::string& name) {
    int index = IndexOfName(name);
    if (index < 0) return false;
    // A hold taken for a search gives way to the exclusive one.
    if (auto it = looseFds_.find(index); it != looseFds_.end()) {
        CloseClaimed(it->second);
        looseFds_.erase(it);
    }
    // The exclusive claim is refused while the loose hold taken above is still open, so that hold
    // has to be closed first.
    int fd = OpenClaimed(DevicePath(index), true);
    if (fd < 0) return false;
    lost_.erase(index);
    claimedIndex_ = index;
    claimedFd_ = fd;
    // A port claimed without having been listed is described now, so DescriptorFor can route its
    // addresses.
    if (!listed_.count(index)) {
        Port port;
        if (Describe(index, port)) listed_[index] = port;
    }
    return true;
}

bool PpdevPortDriver::Unclaim() {
    // A port lost during the link has no descriptor left, but its claim ends here all the same.
    if (claimedIndex_ < 0) return false;
    CloseClaimed(claimedFd_);
    claimedFd_ = -1;
    claimedIndex_ = -1;
    savedMode_ = -1;
    return true;
}

void PpdevPortDriver::Idle() {
    for (auto& [index, fd] : looseFds_) CloseClaimed(fd);
    looseFds_.clear();
}

int PpdevPortDriver::DescriptorFor(uint16_t address, uint16_t& offset) {
    for (const auto& [index, port] : listed_) {
        // Unsigned 16-bit subtraction: with base 888, address 890 gives offset 2 and address 1914
        // gives 0x402, the extended control register. Addresses below the base wrap to large
        // offsets and are skipped.
        uint16_t off = static_cast<uint16_t>(address - port.base);
        if (off > 2 && off != 0x402) continue;
        offset = off;
        if (lost_.count(index)) return -1;
        if (index == claimedIndex_) return claimedFd_;
        auto it = looseFds_.find(index);
        if (it != looseFds_.end()) return it->second;
        // The hold is shared, not exclusive, so a register access never shuts out another program.
        int fd = OpenClaimed(DevicePath(index), false);
        if (fd < 0) return -1;
        looseFds_[index] = fd;
        return fd;
    }
    return -1;
}

bool PpdevPortDriver::RegisterRequest(int fd, unsigned long request, unsigned char* value) {
    // Only failures here mark the port lost; PPGETMODE and PPSETMODE calls go straight to Ioctl
    // and never do.
    if (Ioctl(fd, request, value) == 0) return true;
    // The port is gone: forget the descriptor, so nothing waits on it again.
    ::close(fd);
    if (fd == claimedFd_) {
        claimedFd_ = -1;
        lost_.insert(claimedIndex_);
    }
    for (auto it = looseFds_.begin(); it != looseFds_.end(); ++it) {
        if (it->second != fd) continue;
        lost_.insert(it->first);
        looseFds_.erase(it);
        break;
    }
    return false;
}

uint8_t PpdevPortDriver::ReadRegister(uint16_t address) {
    uint16_t offset = 0;
    int fd = DescriptorFor(address, offset);
    if (fd < 0) return 0xFF;  // nothing there: the bus floats high
    unsigned char value = 0xFF;
    switch (offset) {
    case 0: RegisterRequest(fd, PPRDATA, &value); break;
    case 1: RegisterRequest(fd, PPRSTATUS, &value); break;
    case 2: RegisterRequest(fd, PPRCONTROL, &value); break;
    default: {
        int mode = 0;
        // The mode is remembered only when the read succeeds, so savedMode_ keeps its last good
        // value otherwise.
        if (Ioctl(fd, PPGETMODE, &mode) == 0) savedMode_ = mode;
        value = 0x01;  // stands for "the mode remembered by the driver"
        break;
    }
    }
    return value;
}

void PpdevPortDriver::WriteRegister(uint16_t address, uint8_t value) {
    uint16_t offset = 0;
    int fd = DescriptorFor(address, offset);
    if (fd < 0) return;
    unsigned char v = value;
    switch (offset) {
    case 0: RegisterRequest(fd, PPWDATA, &v); break;
    case 1: break;  // the status register is read-only
    case 2: RegisterRequest(fd, PPWCONTROL, &v); break;
    default: {
        int mode = IEEE1284_MODE_COMPAT;
        // Writing 0 switches to compatibility mode; a nonzero write restores the mode saved by the
        // last read, or compatibility when none was saved.
        if (value != 0 && savedMode_ >= 0) mode = savedMode_;
        Ioctl(fd, PPSETMODE, &mode);
        break;
    }
    }
}

std::array<PortDiagnosis, 4> PpdevPortDriver::Diagnose() {
    std::array<PortDiagnosis, 4> out;
    // Without the proc root every port gets the same module-loading step and nothing else is
    // checked.
    const bool parportLoaded = Exists(procRoot_);
    for (int i = 0; i < 4; ++i) {
        PortDiagnosis& d = out[i];
        d.name = "LPT" + std::to_string(i + 1);
        Port port;
        const std::string dev = DevicePath(i);
        if (!parportLoaded) {
            d.problem = "no parallel-port support in the kernel: load it with "
                        "'sudo modprobe parport_pc ppdev'";
            continue;
        }
        if (!Describe(i, port)) {
            d.problem = "the machine has no such port";
            continue;
        }
        // Every setup step still missing, in the order they are taken.
        std::string steps;
        auto missing = [&steps](const std::string& step) { steps += (steps.empty() ? "" : "; ") + step; };
        const bool deviceFile = Exists(dev);
        if (!deviceFile)
            missing("the ppdev module is not loaded (" + dev + " is missing): load it with 'sudo modprobe ppdev'");
        if (PrinterDriverHolds(i))
            missing("the printer driver lp holds the port: unload it with 'sudo rmmod lp'");
        if (deviceFile) {
            if (std::string step = MissingAccessStep(dev, user_); !step.empty()) missing(step);
        }
        // present reflects only whether the device file can be opened, even when other steps are
        // listed as missing.
        d.present = deviceFile && user_.MayReadWrite(dev);
        if (!steps.empty()) {
            d.problem = steps;
            continue;
        }
        // The port this driver holds for a link is not trial-claimed; it is reported as usable.
        if (i == claimedIndex_) continue;
        int fd = OpenClaimed(dev, true);
        if (fd < 0) {
            // An exclusive claim is refused while any other driver or program holds the port.
            d.problem = errno == EBUSY || errno == ENXIO ? "the port is held by another program"
                                                          : "the port cannot be claimed";
            continue;
        }
        // The trial claim only proves the port can be claimed; it is released at once.
        CloseClaimed(fd);
    }
    return out;
}

}  // namespace zanto
