#pragma once
// Takes the web addresses out of a fetched playlist text as it arrives in chunks. Lines end at
// every carriage return and line feed; a line cut by a chunk boundary is joined with its rest, and
// the text's last line counts even without a line end. Lines beginning with "http://" or
// "https://" are kept; an overlong line is dropped rather than grown without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanto {

class UrlListLines {
public:
    static constexpr size_t kMaxLine = 8192;
    // The play list holds 50 entries: a list is read well past that and then no further, so a
    // list that never ends cannot grow without bound.
    static constexpr size_t kMaxAddresses = 1000;
    static constexpr uint64_t kMaxBytes = 4u << 20;
    explicit UrlListLines(std::vector<std::string>& out) : out_(out) {}
    void Feed(const uint8_t* data, size_t size);
    void End();
    // True once this list gave kMaxAddresses addresses or kMaxBytes of text: read no more.
    bool Full() const { return added_ >= kMaxAddresses || bytes_ >= kMaxBytes; }

private:
    void Line();
    std::vector<std::string>& out_;
    std::string line_;
    bool overlong_ = false;
    size_t added_ = 0;
    uint64_t bytes_ = 0;
};

}  // namespace zanto
