#include <vector>

#include "memview/link/transfer/Converter.h"
#include "memview/link/transfer/Producers.h"

namespace zanto {

namespace {

// The progress of a conversion counts in the source: the MP3's size is known only at its end.
constexpr int64_t kProgressUnits = 10000;

void Produce(TransferRecord& record, const convert::ConvertOptions& options) {
    std::unique_ptr<ConvertedMp3> stream = ConvertToMp3(record.source, options);
    if (!stream) {
        record.HandOverFailure();
        return;
    }
    record.total = kProgressUnits;
    std::vector<uint8_t> buffer(kBlockSize);
    while (!record.cancel.IsSet()) {
        // The next chunk is encoded while the consumer still writes the previous one.
        const long n = stream->Read(buffer.data(), buffer.size());
        if (n < 0) {
            record.HandOverFailure();
            return;
        }
        if (n == 0) {
            record.headerWord = stream->FirstFrameHeader();
            record.HandOverEnd();
            return;
        }
        if (!record.WaitForRoom()) return;
        record.HandOver(buffer.data(), size_t(n),
                        int64_t(stream->Fraction() * double(kProgressUnits)));
    }
}

}  // namespace

void ConvertingProducer(TransferRecord& record, const convert::ConvertOptions& options) {
    Produce(record, options);
    record.Finish();
}

}  // namespace zanto
