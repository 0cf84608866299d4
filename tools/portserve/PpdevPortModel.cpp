/*
 * Models the ppdev side of one parallel port shared by several openers, with one mutex held around
 * every public call. Open hands out opener numbers from 1, so 0 in exclusiveHolder_ and claimer_
 * means no opener. Request finds the opener and lets Answer route the ioctl. PPCLAIM registers an
 * opener on its first claim and takes the port; PPRELEASE and Close give the port back. Only the
 * claimer reaches the register requests, which go straight to the VirtualPlayer's registers, and
 * the counters kept along the way are read back by the getters.
 */
#include "tools/portserve/PpdevPortModel.h"

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "memview/link/virtual/VirtualPlayer.h"

namespace zanto {

namespace {

// The port's register offsets on the player's side.
constexpr uint16_t kData = 0;
constexpr uint16_t kStatus = 1;
constexpr uint16_t kControl = 2;

}  // namespace

// The port starts in COMPAT mode until a claimer or SetMode changes it.
PpdevPortModel::PpdevPortModel(VirtualPlayer& player, unsigned modes)
    : player_(player), modes_(modes), mode_(IEEE1284_MODE_COMPAT) {}

uint64_t PpdevPortModel::Open() {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextOpener_++;
    openers_[id] = Opener{};
    return id;
}

void PpdevPortModel::Close(uint64_t opener) {
    std::lock_guard lock(mutex_);
    auto it = openers_.find(opener);
    if (it == openers_.end()) return;
    Opener& who = it->second;
    // Closing while holding the port frees it for the next claim.
    if (who.claimed) Release(who);
    if (who.registered) {
        --registered_;
        // The exclusive hold ends with its opener, so others can register again.
        if (exclusiveHolder_ == opener) exclusiveHolder_ = 0;
    }
    openers_.erase(it);
}

int PpdevPortModel::Request(uint64_t opener, unsigned request, const void* in, size_t inSize,
                            void* out, size_t outSize) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests from unknown openers are counted too.
    ++requests_;
    auto it = openers_.find(opener);
    if (it == openers_.end()) return EBADF;
    return Answer(it->second, opener, request, in, inSize, out, outSize);
}

int PpdevPortModel::Claim(Opener& who, uint64_t id) {
    if (who.claimed) return EINVAL;  // already claimed by this opener
    if (!who.registered) {
        // An exclusive registration keeps everyone else off the port, and needs it to itself.
        if (exclusiveHolder_ != 0 || (who.exclusive && registered_ > 0)) return EBUSY;
        who.registered = true;
        ++registered_;
        if (who.exclusive) exclusiveHolder_ = id;
    }
    // The registration stays even when the claim is refused here, so a later PPEXCL answers EINVAL
    // and the next PPCLAIM only needs the port to be free.
    if (claimer_ != 0) return EBUSY;
    who.claimed = true;
    claimer_ = id;
    // A mode set before the claim becomes the port's mode now; with none set, the port keeps the
    // mode it already had.
    if (who.mode) mode_ = *who.mode;
    who.mode.reset();
    return 0;
}

void PpdevPortModel::Release(Opener& who) {
    who.claimed = false;
    claimer_ = 0;
}

int PpdevPortModel::Answer(Opener& who, uint64_t id, unsigned request, const void* in,
                           size_t inSize, void* out, size_t outSize) {
    // Both helpers copy exactly the size asked for. A short or null buffer fails: output returns
    // EFAULT, and input returns false, which its callers turn into EFAULT.
    auto input = [&](void* to, size_t size) {
        if (inSize < size || !in) return false;
        std::memcpy(to, in, size);
        return true;
    };
    auto output = [&](const void* from, size_t size) {
        if (outSize < size || !out) return EFAULT;
        std::memcpy(out, from, size);
        return 0;
    };
    // Requests that need no claim.
    switch (request) {
    case PPCLAIM: return Claim(who, id);
    case PPEXCL:
        // Asking again after an exclusive registration answers 0.
        if (who.registered) return who.exclusive ? 0 : EINVAL;  // too late to ask
        who.exclusive = true;
        return 0;
    case PPSETMODE: {
        int mode = 0;
        if (!input(&mode, sizeof mode)) return EFAULT;
        // Only a claimer changes the port's mode at once, and only that change counts in
        // ModeChanges; otherwise the mode waits for this opener's claim.
        if (who.claimed) {
            mode_ = mode;
            ++modeChanges_;
        } else {
            who.mode = mode;
        }
        return 0;
    }
    case PPGETMODE: {
        // An unclaimed opener sees its pending mode if it set one, and otherwise the port's mode.
        const int mode = who.claimed ? mode_ : who.mode.value_or(mode_);
        return output(&mode, sizeof mode);
    }
    case PPGETMODES: return output(&modes_, sizeof modes_);
    // These requests go on to the claim check below; any other request answers ENOTTY.
    case PPRSTATUS: case PPRDATA: case PPRCONTROL: case PPWDATA: case PPWCONTROL:
    case PPFCONTROL: case PPDATADIR: case PPYIELD: case PPRELEASE:
        break;
    default: return ENOTTY;
    }
    if (!who.claimed) return EINVAL;  // claim the port first

    uint8_t value = 0;
    switch (request) {
    case PPRELEASE: Release(who); return 0;
    case PPYIELD: return 0;  // nobody waits: the port stays with its holder
    case PPDATADIR: {
        int direction = 0;
        return input(&direction, sizeof direction) ? 0 : EFAULT;
    }
    default: break;
    }
    // Only data, status and control reads and writes get this far, so claims, mode requests,
    // yields, releases and direction changes are not counted here.
    ++registerRequests_;
    if (mode_ != IEEE1284_MODE_COMPAT) ++outsideCompat_;
    switch (request) {
    case PPRSTATUS: value = player_.ReadRegister(kStatus); return output(&value, 1);
    case PPRDATA: value = player_.ReadRegister(kData); return output(&value, 1);
    case PPRCONTROL: value = player_.ReadRegister(kControl); return output(&value, 1);
    case PPWDATA:
        if (!input(&value, 1)) return EFAULT;
        player_.WriteRegister(kData, value);
        return 0;
    case PPWCONTROL:
        if (!input(&value, 1)) return EFAULT;
        // Kept so that a later PPFCONTROL changes only the masked lines of the value last written.
        control_ = value;
        player_.WriteRegister(kControl, value);
        return 0;
    case PPFCONTROL: {
        ppdev_frob_struct frob{};
        if (!input(&frob, sizeof frob)) return EFAULT;
        // Lines in the mask take their value from val and the rest keep their state: control 0x0F
        // with mask 0x03 and val 0x01 gives 0x0D.
        control_ = static_cast<uint8_t>((control_ & ~frob.mask) | (frob.val & frob.mask));
        player_.WriteRegister(kControl, control_);
        return 0;
    }
    default: return ENOTTY;
    }
}

int PpdevPortModel::Mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void PpdevPortModel::SetMode(int mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

bool PpdevPortModel::HeldExclusively() const {
    std::lock_guard lock(mutex_);
    // True only while the exclusive registrant is also the current claimer; once it releases, it
    // stays registered but this returns false.
    return exclusiveHolder_ != 0 && claimer_ == exclusiveHolder_;
}

uint64_t PpdevPortModel::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

uint64_t PpdevPortModel::RegisterRequests() const {
    std::lock_guard lock(mutex_);
    return registerRequests_;
}

uint64_t PpdevPortModel::RegisterRequestsOutsideCompat() const {
    std::lock_guard lock(mutex_);
    return outsideCompat_;
}

uint64_t PpdevPortModel::ModeChanges() const {
    std::lock_guard lock(mutex_);
    return modeChanges_;
}

}  // namespace zanto
