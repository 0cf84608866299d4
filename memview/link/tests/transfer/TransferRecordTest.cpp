/*
 * Checks that LocalFileProducer feeding a TransferRecord stays at most one chunk ahead of a slow
 * consumer and pads a short last chunk with 0xFF. It also checks that Cancel wakes a producer
 * blocked on a full record, and how ProgressPercent maps produced and total bytes to a percentage.
 * Each test runs the producer on its own thread while the test thread takes chunks or cancels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "memview/link/device/ManualResetEvent.h"
#include "memview/link/transfer/Producers.h"
#include "memview/link/transfer/TransferRecord.h"

using namespace zanto;

namespace {

// The three events a TransferRecord is built on; the cancel test waits for ready, and both
// producer tests expect done once the producer returns.
struct Events {
    ManualResetEvent cancel, done, ready;
};

// Counts how far the producer has read while the consumer is slow.
struct CountingReader : SourceReader {
    std::atomic<int> chunksRead{0};
    int chunks;
    explicit CountingReader(int n) : chunks(n) {}
    // Reports 100 bytes less than whole blocks, which matches the last Read returning size - 100;
    // with 6 chunks that is 6 * kBlockSize - 100.
    int64_t Size() override { return int64_t(chunks) * int64_t(kBlockSize) - 100; }
    long Read(uint8_t* buffer, size_t size) override {
        // Atomic because the test thread reads the count while the producer thread advances it.
        const int i = chunksRead.load();
        if (i >= chunks) return 0;
        // Each chunk is filled with its own index, so the consumer can check order from the first
        // byte; past the last chunk Read returns 0.
        const size_t n = i == chunks - 1 ? size - 100 : size;
        for (size_t k = 0; k < n; ++k) buffer[k] = uint8_t(i);
        chunksRead = i + 1;
        return long(n);
    }
};

// Hands the producer a reader the test keeps, so the test can still look at it afterwards.
struct Borrowed : SourceReader {
    // Holds a reference only, so the producer can destroy its Borrowed without destroying the
    // reader the test still inspects.
    SourceReader& inner;
    explicit Borrowed(SourceReader& r) : inner(r) {}
    int64_t Size() override { return inner.Size(); }
    long Read(uint8_t* buffer, size_t size) override { return inner.Read(buffer, size); }
};

TEST(TransferRecordTest, OneChunkInFlightAndAShortLastChunkPaddedWithFF) {
    Events e;
    TransferRecord record(e.cancel, e.done, e.ready);
    record.Prepare("x");
    CountingReader counting(6);
    CountingReader* reader = &counting;
    std::thread producer([&] {
        LocalFileProducer(record, [&](const std::string&) { return std::make_unique<Borrowed>(counting); });
    });
    std::vector<uint8_t> staging(kBlockSize);
    int taken = 0;
    int64_t produced = 0;
    while (true) {
        // Before each take the producer is at most one chunk in the record and one being read.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The 2 ms sleep gives a producer that ignored the limit time to run ahead, so a violation
        // would show here.
        EXPECT_LE(reader->chunksRead.load(), taken + 2);
        TransferRecord::Taken t = record.Take(staging.data());
        // A count of 0 marks the end of the data; a negative count fails the expectation before
        // the loop ends.
        if (t.count <= 0) {
            EXPECT_EQ(t.count, 0);
            break;
        }
        EXPECT_EQ(staging[0], uint8_t(taken));
        produced += t.count;
        EXPECT_EQ(t.produced, produced);
        EXPECT_EQ(t.total, 6 * int64_t(kBlockSize) - 100);
        // With chunks of kBlockSize, the sixth chunk carries kBlockSize - 100 bytes of index 5,
        // and every byte from kBlockSize - 100 up to the end of the block must be 0xFF.
        if (taken == 5) {
            EXPECT_EQ(t.count, int64_t(kBlockSize) - 100);
            EXPECT_EQ(staging[kBlockSize - 101], 5);
            EXPECT_EQ(staging[kBlockSize - 100], 0xFF);
            EXPECT_EQ(staging[kBlockSize - 1], 0xFF);
        }
        ++taken;
    }
    producer.join();
    EXPECT_EQ(taken, 6);
    EXPECT_TRUE(e.done.IsSet());
}

TEST(TransferRecordTest, CancelWakesAProducerWaitingForRoom) {
    Events e;
    TransferRecord record(e.cancel, e.done, e.ready);
    record.Prepare("x");
    std::thread producer([&] {
        // A hundred chunks is far more than the record holds, so with nobody taking, the producer
        // blocks waiting for room.
        LocalFileProducer(record, [](const std::string&) { return std::make_unique<CountingReader>(100); });
    });
    // Nobody takes: the producer fills the record and waits; cancel ends it.
    while (!e.ready.IsSet()) std::this_thread::yield();
    record.Cancel();
    producer.join();
    EXPECT_TRUE(e.done.IsSet());
}

TEST(TransferRecordTest, ProgressPercent) {
    const struct {
        int64_t produced, total;
        int percent;
    } cases[] = {{0, 100, 0}, {32768, 100000, 32}, {100000, 100000, 100}, {5, -1, -1},
                 {5, 0, -1}, {int64_t(4) << 30, int64_t(5) << 30, 80}, {200, 100, 100}};
    // Covered cases: a total of 0 or below gives -1, 32768 of 100000 truncates to 32, 4 GiB of 5
    // GiB gives 80 without 32-bit overflow, and produced above total is capped at 100.
    for (const auto& c : cases) EXPECT_EQ(ProgressPercent(c.produced, c.total), c.percent);
}

}  // namespace
