/*
 * Downloads a web source through HttpGet and feeds it into the TransferRecord in whole kBlockSize
 * chunks. ChunkSink gathers HttpGet's pieces in its buffer and hands each full block over after
 * WaitForRoom. It also appends each block to a TemporaryCopy, which, when wanted, keeps the data
 * in a temporary file so the MPEG frame header can be probed once everything has arrived. Produce
 * then maps the request outcome onto the record, and HttpProducer calls Finish after every
 * outcome.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/MediaProbe.h"
#include "common/Paths.h"
#include "memview/link/transfer/Producers.h"

namespace zanto {

namespace {

// The downloaded data kept on disk, so the frame header is found however long a tag precedes it.
class TemporaryCopy {
public:
    explicit TemporaryCopy(bool wanted) {
        if (!wanted) return;
        path_ = TempFolder() + "/ITemp-XXXXXX";
        // mkostemp fills in the XXXXXX of path_ in place; on failure the path is cleared so the
        // destructor unlinks nothing and FrameHeader returns 0.
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) path_.clear();  // writing goes on without it
    }
    ~TemporaryCopy() {
        Close();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    void Append(const uint8_t* data, size_t size) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped and
        // retries on EINTR. Any other failure closes the file, and every later Append then does
        // nothing because fd_ is -1.
        while (fd_ >= 0 && size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Close();
                return;
            }
            data += n;
            size -= size_t(n);
        }
    }
    uint32_t FrameHeader() {
        // The descriptor is closed before the probe opens the file by path.
        Close();
        return path_.empty() ? 0 : ProbeMpegFile(path_);
    }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string path_;
    int fd_ = -1;
};

// Gathers the pieces of the answer into whole chunks and hands each over.
class ChunkSink final : public HttpSink {
public:
    ChunkSink(TransferRecord& record, TemporaryCopy& copy) : record_(record), copy_(copy) {}
    void OnResponse(int64_t contentLength) override {
        // contentLength is -1 when the answer has no Content-Length, which leaves the total
        // unknown to the consumer.
        record_.total = contentLength;
        record_.produced = 0;
    }
    bool OnData(const uint8_t* data, size_t size) override {
        while (size > 0) {
            // When filled_ is 100 short of kBlockSize, 100 bytes complete the block, which is
            // flushed, and the rest of the piece goes into the next block on later turns of the
            // loop.
            size_t take = std::min(size, kBlockSize - filled_);
            std::copy(data, data + take, buffer_.begin() + long(filled_));
            filled_ += take;
            data += take;
            size -= take;
            if (filled_ == kBlockSize && !Flush()) return false;
        }
        // A false return makes HttpGet stop the request, so it ends as Cancelled.
        return !record_.cancel.IsSet();
    }
    // Hands over what is gathered; false when cancelled meanwhile.
    bool Flush() {
        if (filled_ == 0) return true;
        if (!record_.WaitForRoom()) return false;
        // The copy is appended only after room was granted, so the temporary file holds exactly
        // what was handed over.
        copy_.Append(buffer_.data(), filled_);
        produced_ += int64_t(filled_);
        record_.HandOver(buffer_.data(), filled_, produced_);
        filled_ = 0;
        return true;
    }

private:
    TransferRecord& record_;
    TemporaryCopy& copy_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kBlockSize);
    size_t filled_ = 0;
    int64_t produced_ = 0;
};

void Produce(TransferRecord& record, const HttpProducerOptions& options) {
    TemporaryCopy copy(options.findFrameHeader);
    ChunkSink sink(record, copy);
    HttpGetOptions get;
    get.proxy = options.proxy;
    get.clock = options.clock;
    get.stallLimit = options.stallLimit;
    get.cancelled = [&] { return record.cancel.IsSet(); };
    HttpResult result = HttpGet(record.source, sink, get);
    switch (result.outcome) {
    case HttpOutcome::Ok:
        // The last partial block goes out here; if that is cancelled, no end is handed over.
        if (!sink.Flush()) return;
        if (options.findFrameHeader) record.headerWord = copy.FrameHeader();
        record.HandOverEnd();
        return;
    case HttpOutcome::Status:
        // Nothing was handed over: the consumer sees an empty file.
        record.HandOverEnd();
        return;
    case HttpOutcome::Failed:
        record.HandOverFailure();
        return;
    case HttpOutcome::Cancelled:
        // A cancel hands over neither an end nor a failure.
        return;
    }
}

}  // namespace

void HttpProducer(TransferRecord& record, const HttpProducerOptions& options) {
    Produce(record, options);
    record.Finish();
}

}  // namespace zanto
