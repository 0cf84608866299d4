#pragma once
// The fixed layout of the built-in skin: which picture fills each picture slot and where, and the
// fonts' faces, boxes and colours. The picture generator and the skin store both read it.
#include <array>
#include <cstdint>

#include "resources/ResourceIds.h"

namespace zanto::skin {

using resources::Picture;

using resources::kFontCount;
using resources::kRegionCount;
using resources::kSlotCount;

struct Point {
    int x = 0;
    int y = 0;
};

// Where a slot's picture goes in its window. Keys and pictures on the display have their top-left
// corner; sliders add the width of their track; the time digits place the minutes and the seconds.
struct BitmapSlot {
    Picture picture = Picture::None;  // None: the slot stays empty
    bool mask = false;                // hit mask: loaded without palette
    Point at;
    int trackWidth = 0;
    Point seconds;
};

constexpr BitmapSlot Empty() { return {}; }
constexpr BitmapSlot Background(Picture p) { return {p, false, {}, 0, {}}; }
constexpr BitmapSlot Mask(Picture p) { return {p, true, {}, 0, {}}; }
constexpr BitmapSlot Key(Picture p, int x, int y) { return {p, false, {x, y}, 0, {}}; }
constexpr BitmapSlot Slider(Picture p, int x, int y, int trackWidth) { return {p, false, {x, y}, trackWidth, {}}; }
constexpr BitmapSlot Digits(Picture p, int minutesX, int minutesY, int secondsX, int secondsY) {
    return {p, false, {minutesX, minutesY}, 0, {secondsX, secondsY}};
}

// The two position words the skin-bitmap callback hands out: x (and a slider's track width, or the
// seconds' x, in the high 16 bits), then y (and the seconds' y in the high 16 bits).
constexpr uint32_t Words(int low, int high) {
    return (static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu);
}
constexpr std::array<uint32_t, 2> PositionWords(const BitmapSlot& s) {
    return {Words(s.at.x, s.trackWidth != 0 ? s.trackWidth : s.seconds.x), Words(s.at.y, s.seconds.y)};
}

// clang-format off
inline constexpr std::array<BitmapSlot, kSlotCount> kBitmapSlots = {{
    Background(Picture::PlayerBackground),                  // PlayerBackground
    Mask(Picture::PlayerHitMask),                           // PlayerHitMask
    Key(Picture::ModeOnceKey, 121, 77),                     // PlayerFirstMode: slots 2 to 6, one per play mode
    Key(Picture::ModeRepeatKey, 121, 77),
    Key(Picture::ModeRepeatAllKey, 121, 77),
    Key(Picture::ModeRandomKey, 121, 77),
    Key(Picture::ModeRandomRepeatKey, 121, 77),
    Key(Picture::NextKey, 98, 77),                          // PlayerNext
    Key(Picture::PauseKey, 52, 77),                         // PlayerPause
    Key(Picture::PlayKey, 52, 77),                          // PlayerPlay
    Key(Picture::PreviousKey, 28, 77),                      // PlayerPrevious
    Key(Picture::StopKey, 75, 77),                          // PlayerStop
    Key(Picture::OpenKey, 148, 77),                         // PlayerOpen
    Slider(Picture::SeekSlider, 133, 67, 148),              // PlayerSeek
    Slider(Picture::VolumeSlider, 176, 80, 106),            // PlayerVolume
    Key(Picture::PlayerCloseKey, 317, 7),                   // PlayerExit
    Key(Picture::ListKey, 297, 27),                         // PlayerPlaylist
    Key(Picture::OptionsKey, 297, 76),                      // PlayerOptions
    Key(Picture::PlayerMinimizeKey, 306, 7),                // PlayerMinimize
    Key(Picture::MemoryKey, 297, 57),                       // PlayerMemory
    Key(Picture::CdKey, 297, 42),                           // PlayerCd
    Digits(Picture::TimeDigits, 56, 47, 85, 47),            // PlayerTimeDigits
    Key(Picture::Channels, 245, 46),                        // PlayerChannels
    Key(Picture::PlayerAboutKey, 33, 6),                    // PlayerAbout
    Key(Picture::PlayerHelpKey, 295, 7),                    // PlayerHelp
    Key(Picture::PlayMark, 46, 49),                         // PlayerPlayMark
    Background(Picture::CdBackground),                      // CdBackground
    Key(Picture::CloseKey, 381, 8),                         // CdClose
    Key(Picture::EjectKey, 19, 109),                        // CdEject
    Empty(),                                                // CdEmptyFirst
    Empty(),                                                // CdEmptySecond
    Key(Picture::PlayerKey, 19, 92),                        // CdPlayer
    Key(Picture::ListKey, 14, 170),                         // CdPlaylist
    Key(Picture::MemoryKey, 43, 170),                       // CdMemory
    Mask(Picture::CdHitMask),                               // CdHitMask
    Key(Picture::AboutKey, 25, 11),                         // CdAbout
    Key(Picture::HelpKey, 351, 8),                          // CdHelp
    Key(Picture::MinimizeKey, 366, 8),                      // CdMinimize
    Background(Picture::PlaylistBackground),                // PlaylistBackground
    Mask(Picture::PlaylistHitMask),                         // PlaylistHitMask
    Key(Picture::PlayListKey, 17, 101),                     // PlaylistPlay
    Key(Picture::AddKey, 17, 125),                          // PlaylistAdd
    Key(Picture::MarkAllKey, 21, 65),                       // PlaylistMarkAll
    Key(Picture::ClearMarksKey, 21, 75),                    // PlaylistClearMarks
    Key(Picture::RemoveKey, 17, 141),                       // PlaylistRemove
    Key(Picture::NewListKey, 93, 20),                       // PlaylistNew
    Key(Picture::OpenListKey, 135, 20),                     // PlaylistOpen
    Key(Picture::SaveListKey, 175, 20),                     // PlaylistSave
    Key(Picture::SaveListAsKey, 213, 20),                   // PlaylistSaveAs
    Key(Picture::CloseKey, 380, 8),                         // PlaylistClose
    Key(Picture::MinimizeKey, 365, 8),                      // PlaylistMinimize
    Key(Picture::CdKey, 14, 170),                           // PlaylistCd
    Key(Picture::MemoryKey, 43, 170),                       // PlaylistMemory
    Key(Picture::AboutKey, 25, 10),                         // PlaylistAbout
    Key(Picture::HelpKey, 350, 8),                          // PlaylistHelp
    Background(Picture::InternalMemoryBackground),          // InternalBackground
    Mask(Picture::InternalMemoryHitMask),                   // 56 its hit mask
    Key(Picture::DownloadKey, 15, 75),                      // 57
    Key(Picture::OpenFileKey, 15, 58),                      // 58
    Key(Picture::UploadKey, 15, 41),                        // 59
    Key(Picture::RefreshKey, 15, 92),                       // 60
    Key(Picture::DeleteKey, 15, 109),                       // 61
    Key(Picture::InitializeKey, 15, 126),                   // 62
    Key(Picture::CloseKey, 380, 8),                         // 63
    Key(Picture::MinimizeKey, 365, 8),                      // 64
    Key(Picture::ListKey, 14, 205),                         // 65
    Key(Picture::CdKey, 43, 205),                           // 66
    Key(Picture::AboutKey, 25, 19),                         // 67
    Key(Picture::HelpKey, 350, 8),                          // 68
    Background(Picture::CardMemoryBackground),              // CardBackground
    Mask(Picture::CardMemoryHitMask),                       // 70 its hit mask
    Key(Picture::DownloadKey, 15, 75),                      // 71
    Key(Picture::OpenFileKey, 15, 58),                      // 72
    Key(Picture::UploadKey, 15, 41),                        // 73
    Key(Picture::RefreshKey, 15, 92),                       // 74
    Key(Picture::DeleteKey, 15, 109),                       // 75
    Key(Picture::InitializeKey, 15, 126),                   // 76
    Key(Picture::CloseKey, 380, 8),                         // 77
    Key(Picture::MinimizeKey, 365, 8),                      // 78
    Key(Picture::ListKey, 14, 205),                         // 79
    Key(Picture::CdKey, 43, 205),                           // 80
    Key(Picture::AboutKey, 25, 19),                         // 81
    Key(Picture::HelpKey, 350, 8),                          // 82
}};
// clang-format on

// The box of the control a text element dresses; the player's small texts give only their place.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct FontSlot {
    const char* face;
    int height;
    Box box;
};

// The two box words the skin-font callback hands out: x and width, then y and height.
constexpr std::array<uint32_t, 2> BoxWords(const Box& b) { return {Words(b.x, b.width), Words(b.y, b.height)}; }

inline constexpr uint32_t kDisplayText = 0x000000;  // black, as 0xRRGGBB
inline constexpr uint32_t kDisplayBack = 0xC0DCC0;  // RGB(192, 220, 192)

// clang-format off
inline constexpr std::array<FontSlot, kFontCount> kFontSlots = {{
    {"MS Sans Serif", -11, {45, 28, 227, 0}},     // PlayerTitle
    {"MS Serif", -8, {127, 45, 0, 0}},            // PlayerBitRate
    {"MS Serif", -8, {169, 45, 0, 0}},            // PlayerSampleRate
    {"MS Serif", -8, {212, 45, 0, 0}},            // PlayerType
    {"MS Sans Serif", -11, {89, 44, 301, 15}},    // CdAlbum
    {"MS Sans Serif", -11, {89, 59, 301, 12}},    // CdArtist
    {"MS Sans Serif", -11, {89, 74, 301, 115}},   // CdList
    {"MS Sans Serif", -11, {89, 192, 301, 12}},   // CdStatus
    {"MS Sans Serif", -11, {89, 50, 301, 154}},   // PlaylistList
    {"MS Sans Serif", -11, {89, 221, 151, 13}},   // InternalRemain
    {"MS Sans Serif", -11, {240, 221, 150, 13}},  // InternalTotal
    {"MS Sans Serif", -11, {89, 44, 301, 177}},   // InternalList
    {"MS Sans Serif", -11, {89, 221, 151, 13}},   // CardRemain
    {"MS Sans Serif", -11, {240, 221, 150, 13}},  // CardTotal
    {"MS Sans Serif", -11, {89, 44, 301, 177}},   // CardList
}};
// clang-format on

}  // namespace zanto::skin
