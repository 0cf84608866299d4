#pragma once
// The ID3v2 tag at the head of a converted file: the source's fields and its cover.
#include <cstdint>
#include <vector>

#include "common/convert/CoverArt.h"
#include "common/tags/TagFields.h"

namespace zanto::convert {

// ID3v2.3 (the version most players read); empty when there is nothing to write.
std::vector<uint8_t> RenderId3v2(const tags::TagFields& fields, const Cover& cover);

}  // namespace zanto::convert
