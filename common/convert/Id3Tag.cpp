/*
 * Turns the source's tag fields and scaled cover into the bytes of an ID3v2.3 tag. Non-empty
 * fields go through a TagLib property map, and the cover becomes a front-cover picture frame. The
 * tag is then rendered into a plain byte vector, which Mp3Stream places first in its output.
 */
#include "common/convert/Id3Tag.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/tpropertymap.h>

namespace zanto::convert {

std::vector<uint8_t> RenderId3v2(const tags::TagFields& fields, const Cover& cover) {
    TagLib::PropertyMap map;
    const std::pair<const char*, const std::string*> keyed[] = {
        {"TITLE", &fields.title}, {"ARTIST", &fields.artist},     {"ALBUM", &fields.album},
        {"TRACKNUMBER", &fields.track}, {"DISCNUMBER", &fields.disc}, {"DATE", &fields.year},
        {"GENRE", &fields.genre}};
    // Empty fields are skipped, so a field the source lacks writes no frame at all.
    for (const auto& [key, value] : keyed)
        if (!value->empty()) map.insert(key, TagLib::String(*value, TagLib::String::UTF8));
    // With neither fields nor a cover, the result is empty and the stream begins straight with the
    // Info frame or the audio.
    if (map.isEmpty() && cover.bytes.empty()) return {};

    TagLib::ID3v2::Tag tag;
    tag.setProperties(map);
    if (!cover.bytes.empty()) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame();  // the tag owns its frames
        picture->setMimeType(cover.mimeType);
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(cover.bytes.data()),
                                               static_cast<unsigned>(cover.bytes.size())));
        tag.addFrame(picture);
    }
    const TagLib::ByteVector data = tag.render(TagLib::ID3v2::v3);
    return std::vector<uint8_t>(data.begin(), data.end());
}

}  // namespace zanto::convert
