/*
 * Passes a file's data from a producer thread to the consumer one block-sized chunk at a time. The
 * producer calls WaitForRoom, then HandOver (or HandOverEnd/HandOverFailure, which wait for room
 * themselves), and each of these sets ready; Take waits for ready, copies the chunk out, resets
 * ready and wakes the producer. Cancel sets the cancel event and wakes that same wait, so a
 * blocked producer returns false at once.
 */
#include "memview/link/transfer/TransferRecord.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zanto {

// Must run before a producer starts: a count of -1 left from the last write would read as a
// failure.
void TransferRecord::Prepare(const std::string& sourceText) {
    source = sourceText;
    sourceMemory = MemoryType::Internal;
    count = 0;
    total = -1;
    produced = 0;
    headerWord = 0;
}

bool TransferRecord::WaitForRoom() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (cancel.IsSet()) return false;
        if (!ready.IsSet()) return true;
        // The consumer's Take and Cancel wake this wait; the time limit only bounds a cancel
        // made by setting the event directly.
        taken_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void TransferRecord::HandOver(const uint8_t* data, size_t size, int64_t producedNow) {
    // Anything beyond one block is dropped, not carried into the next chunk; HandOver does not
    // wait for room itself, so WaitForRoom must come first.
    size = std::min(size, kBlockSize);
    // The unused tail of a short chunk is 0xFF, so the whole block can be copied out unchanged.
    chunk.fill(0xFF);
    if (size) std::memcpy(chunk.data(), data, size);
    count = static_cast<int64_t>(size);
    produced = producedNow;
    ready.Set();
}

void TransferRecord::HandOverCount(int64_t value) {
    if (!WaitForRoom()) return;
    count = value;
    ready.Set();
}

void TransferRecord::Finish() {
    ready.Set();
    done.Set();
}

TransferRecord::Taken TransferRecord::Take(uint8_t* staging) {
    ready.Wait();
    const Taken taken{count, produced, total, headerWord};
    // The whole padded block is copied; an end (0) or failure (-1) leaves staging untouched.
    if (taken.count > 0) std::memcpy(staging, chunk.data(), kBlockSize);
    ready.Reset();
    Wake();
    return taken;
}

void TransferRecord::Cancel() {
    cancel.Set();
    Wake();
}

void TransferRecord::Wake() {
    { std::lock_guard lock(mutex_); }
    taken_.notify_all();
}

int ProgressPercent(int64_t produced, int64_t total) {
    // For example, 50 of 200 bytes gives 25; a total of 0 or an unknown total gives -1.
    if (total <= 0 || produced < 0) return -1;
    if (produced >= total) return 100;
    return static_cast<int>(produced * 100 / total);
}

}  // namespace zanto
