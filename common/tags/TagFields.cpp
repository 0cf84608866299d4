/*
 * Reads a file's tags through TagLib's format-independent property map, taking the first value of
 * each known key with trailing blanks and NULs removed. A file TagLib cannot open or finds invalid
 * yields all fields empty. DisplayTitle joins artist and title for display.
 */
#include "common/tags/TagFields.h"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace zanto::tags {

namespace {

std::string First(const TagLib::PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) return {};
    // to8Bit(true) gives UTF-8, and only the first of several values is kept.
    std::string text = it->second.front().to8Bit(true);
    // Trailing blanks and NULs of fixed-size fields (ID3v1, INFO) are no part of the text.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace

TagFields ReadTagFields(const std::string& path) {
    TagFields fields;
    // false skips reading audio properties; only the tags are needed.
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.file() || !file.file()->isValid()) return fields;
    const TagLib::PropertyMap map = file.file()->properties();
    fields.title = First(map, "TITLE");
    fields.artist = First(map, "ARTIST");
    fields.album = First(map, "ALBUM");
    fields.track = First(map, "TRACKNUMBER");
    fields.disc = First(map, "DISCNUMBER");
    fields.year = First(map, "DATE");
    fields.genre = First(map, "GENRE");
    return fields;
}

std::optional<std::string> DisplayTitle(const TagFields& fields) {
    if (fields.title.empty()) return std::nullopt;
    if (fields.artist.empty()) return fields.title;
    // Joined by an en dash with spaces, for example "Band – Song".
    return fields.artist + " \u2013 " + fields.title;
}

}  // namespace zanto::tags
