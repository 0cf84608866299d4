#pragma once
// The player window's texts: its messages, the tooltips of its buttons and its menu.
namespace zanto::player {

inline constexpr const char* kCannotOpenText = "%1\nCannot open file or file type is unsupported. Continue?";
inline constexpr const char* kLoadingText = "Loading...";
inline constexpr const char* kPlayTip = "Begin playback of current selection";
inline constexpr const char* kPauseTip = "Pause playback of current selection";
// Tooltips of the mode button for play modes 0 to 4.
inline constexpr const char* kModeTips[5] = {
    "Play through playlist once",
    "Repeat current selection forever",
    "Repeat current playlist forever",
    "Randomly select tracks from current playlist once",
    "Randomly select tracks from current playlist forever",
};
inline constexpr const char* kWindowTitle = "Zanto KP50";

}  // namespace zanto::player
