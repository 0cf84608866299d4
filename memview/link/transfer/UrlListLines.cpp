/*
 * Splits fetched text into lines byte by byte and keeps the web-address lines. Every byte examined
 * counts toward kMaxBytes, and Feed stops mid-chunk once Full holds; End flushes the last
 * unterminated line.
 */
#include "memview/link/transfer/UrlListLines.h"

#include "memview/link/transfer/WebAddress.h"

namespace zanto {

void UrlListLines::Feed(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && !Full(); ++i) {
        ++bytes_;
        const char c = static_cast<char>(data[i]);
        if (c == '\r' || c == '\n') {
            // With "\r\n", the empty line between the two characters is simply not kept.
            Line();
        } else if (line_.size() < kMaxLine) {
            line_ += c;
        } else {
            // The line is dropped as a whole at its end, however many characters follow.
            overlong_ = true;
        }
    }
}

void UrlListLines::End() {
    if (added_ < kMaxAddresses) Line();
}

void UrlListLines::Line() {
    if (!overlong_ && IsWebAddress(line_) && added_ < kMaxAddresses) {
        out_.push_back(line_);
        ++added_;
    }
    line_.clear();
    overlong_ = false;
}

}  // namespace zanto
