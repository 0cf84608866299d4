/*
 * Fills the numbered placeholders of a pattern. Only %1 to %9 are recognised, one digit each, so
 * "%12" is argument 1 followed by "2". A placeholder with no matching argument stays as written.
 */
#include "memview/link/transfer/TransferTexts.h"

namespace zanto::texts {

std::string Substitute(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            size_t n = size_t(pattern[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace zanto::texts
