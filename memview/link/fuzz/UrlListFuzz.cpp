// libFuzzer target for a fetched address list: the lines taken out do not depend on how the text
// is cut into chunks, each is a bounded web address, and each splits into a host and port or is
// refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "memview/link/transfer/UrlListLines.h"
#include "memview/link/transfer/WebAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte seeds the chunk sizes; the rest is the list as the server sends it.
    uint32_t seed = data[0] * 2654435761u + 1;
    ++data;
    --size;

    std::vector<std::string> whole;
    zanto::UrlListLines wholeLines(whole);
    wholeLines.Feed(data, size);
    wholeLines.End();

    std::vector<std::string> chunked;
    zanto::UrlListLines chunkedLines(chunked);
    for (size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - at, (seed >> 16) % 64);
        chunkedLines.Feed(data + at, n);  // a chunk of 0 bytes happens too
        at += n;
    }
    chunkedLines.End();
    if (chunked != whole) std::abort();

    for (const std::string& line : whole) {
        if (line.size() > zanto::UrlListLines::kMaxLine || !zanto::IsWebAddress(line)) std::abort();
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
        const std::optional<zanto::WebAddress> address = zanto::ParseWebAddress(line);
        if (!address) continue;
        if (address->host.empty() || address->port == 0 || address->object.empty() || address->object[0] != '/')
            std::abort();
        if (address->hasCredentials && zanto::Base64Encode(address->credentials).size() % 4 != 0) std::abort();
    }
    return 0;
}
