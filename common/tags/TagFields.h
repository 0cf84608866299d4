#pragma once
// The tag fields a music file carries, read with TagLib whatever the file's format (ID3v2 and
// ID3v1, Vorbis comments, MP4 atoms, RIFF INFO, ASF attributes). Used by the plug-ins for their
// titles and by the converter for the tags it writes.
#include <optional>
#include <string>

namespace zanto::tags {

struct TagFields {
    std::string title;
    std::string artist;
    std::string album;
    std::string track;  // as written: "3" or "3/12"
    std::string disc;
    std::string year;
    std::string genre;
};

// Empty fields for a file without tags or one TagLib cannot read. UTF-8 throughout.
TagFields ReadTagFields(const std::string& path);

// "Artist – Title", or the title alone without an artist; nothing without a title.
std::optional<std::string> DisplayTitle(const TagFields& fields);

}  // namespace zanto::tags
