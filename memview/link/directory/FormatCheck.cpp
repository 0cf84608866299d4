/*
 * Inspects a raw 32-KB block 0 to decide how a memory is initialized, and turns a failed directory
 * read into a plan for the older-format conversion.
 */
#include "memview/link/directory/FormatCheck.h"

#include <cstring>

namespace zanto {

bool HasCardSignature(const uint8_t* block) {
    // The signature may start at any of the block's four 8-KB quarters.
    for (size_t at : {size_t(0), size_t(8192), size_t(16384), size_t(24576)}) {
        if (std::memcmp(block + at, kCardSignature, sizeof kCardSignature) == 0) return true;
    }
    return false;
}

bool IsErasedBlock(const uint8_t* block) {
    for (size_t i = 0; i < kBlockSize; ++i)
        if (block[i] != 0xFF) return false;
    return true;
}

FormatState ClassifyUncheckedHeader(const DirectoryImage& raw, uint16_t chipTotal) {
    // Each check that fails ends in Unknown; only a header passing all of them is classified by
    // version.
    if (!raw.HeaderSumsToZero()) return FormatState::Unknown;
    if (raw.RawPlayCount() > kPlayListSlots || raw.RawDataCount() > kDataListSlots)
        return FormatState::Unknown;
    if (raw.Total() != chipTotal) return FormatState::Unknown;
    // Summed wide, so counts that wrap around 65536 do not pass for the total.
    const uint32_t counted = uint32_t(raw.Used()) + raw.FreeCount() + raw.BadCount();
    if (counted != raw.Total()) return FormatState::Unknown;
    // A version newer than this host's is not recognised.
    if (raw.Version() > kFormatVersion) return FormatState::Unknown;
    return raw.Version() == kFormatVersion ? FormatState::NeedsScan
                                           : FormatState::OlderFormatDamaged;
}

ConversionStart PlanConversion(DeviceError readError, uint16_t versionRead) {
    ConversionStart start;
    // A current or newer version never leads to conversion; applies stays false.
    if (versionRead >= kFormatVersion) return start;
    if (readError == DeviceError::UnsupportedVersion) {
        start.applies = true;
    } else if (readError == DeviceError::DirectoryChecksum) {
        start.applies = true;
        start.wipeEntries = true;
    }
    // Set even when the read error leads to no conversion; callers must check applies first.
    start.interimVersion = versionRead;
    return start;
}

}  // namespace zanto
