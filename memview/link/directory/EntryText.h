#pragma once
// The texts a row of the player's file list shows for an entry (window and command-line tool).
#include <cstdint>
#include <string>

#include "memview/link/directory/DirectoryImage.h"

namespace zanto {

// Play time, bit rate and sample rate from the entry's frame header and size, e.g.
// "04:10 128Kbps 44.1KHz"; empty for an address entry, an invalid header or one without a bit
// rate; "MP3 to be made" for a file still to be converted.
std::string EntryPropertyText(const FileEntry& entry);

// The entry time as local time, "%y-%m-%d %p %I:%M:%S"; empty for an address entry.
std::string EntryDateText(const FileEntry& entry);

// The size as "%lu"; "~%lu" for the estimate of a file still to be converted; empty for an
// address entry.
std::string EntrySizeText(const FileEntry& entry);

// The header word of a waiting local file that is converted to MP3 as it is written: no frame
// header ("MP3 " in ASCII), apart from 0, which marks data that is not MPEG audio and is dropped.
inline constexpr uint32_t kToBeConvertedHeader = 0x4D503320;

// A waiting local file to be converted; its size is an estimate until it is written.
bool IsToBeConverted(const FileEntry& entry);

}  // namespace zanto
