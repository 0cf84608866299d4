#pragma once
// The copy of the directory kept in a spare block, so that a power cut while block 0 is being
// rewritten never leaves a memory without a readable directory. The copy is the same image as
// block 0 and marks its own block used, so the player never hands that block out; no file's chain
// passes through it, which is how the next write finds it again.
#include <cstdint>

#include "memview/link/directory/DirectoryImage.h"

namespace zanto {

// Every directory block (block 0, a relocated directory, the pointer in block 0 and the copy)
// names block 0 as both neighbours on its link page, as the player writes its directory.
inline constexpr uint16_t kDirectoryNeighbour = 0;

// The block for the copy of image: the block the image already keeps for it (the highest used
// block on no file's chain, other than the directory's own), else the highest block free in image
// and in mirror (when given). High blocks stay clear of the files, which are laid from the bottom,
// so the copy keeps its place from one write to the next. kNoBlock when the memory is full.
uint16_t SpareBlockFor(const DirectoryImage& image, const DirectoryImage* mirror);

// Whether a block's first page could start a copy: header words adding up to 0, list counts in
// range, this version, the memory's total and no relocation.
bool HeaderStartsCopy(const uint8_t* firstPage, uint16_t chipTotal);

// Whether a whole block read from `block` is a sound copy: both checksums, this version, the
// memory's total, no relocation, and the block used by the copy itself and on no file's chain.
bool IsCopyAt(const DirectoryImage& copy, uint16_t block, uint16_t chipTotal);

}  // namespace zanto
