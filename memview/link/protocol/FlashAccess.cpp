#include "memview/link/protocol/FlashAccess.h"

namespace zanto {

VerifyMode FlashAccess::SetVerifyMode(VerifyMode mode) {
    VerifyMode previous = verifyMode_;
    verifyMode_ = mode;
    return previous;
}

bool FlashAccess::RetryOnce(const std::function<bool()>& transfer) {
    if (transfer()) return true;
    // Whatever an empty bus made of the transfer, the reason is that the port went away.
    if (PortLost()) {
        SetLastError(DeviceError::NotConnected);
        return false;
    }
    if (LastError() == DeviceError::BadBlock) return false;
    if (cancelled_ && cancelled_()) {
        SetLastError(DeviceError::Cancelled);
        return false;
    }
    // Anything else may be a player that lost its place: identify the chips again, then once more.
    const DeviceError remembered = LastError();
    SetLastError(DeviceError::None);
    if (!IdentifyChips()) {
        SetLastError(remembered);
        return false;
    }
    return transfer();
}

bool FlashAccess::ReadBlockRetry(uint16_t block, uint8_t* buffer, bool check) {
    return RetryOnce([&] { return ReadBlock(block, buffer, check); });
}

bool FlashAccess::WriteBlockRetry(uint16_t block, const uint8_t* data, uint16_t previous,
                                  uint16_t next) {
    return RetryOnce([&] { return WriteBlock(block, data, previous, next); });
}

}  // namespace zanto
