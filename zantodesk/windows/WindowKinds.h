#pragma once
// How the main frame reaches the windows it opens on "MxCreateFrame" and the dialogs the player
// asks for. Each window's module fills its slot once at start-up (RegisterWindowKinds); a slot
// left empty makes its request answer 0 and do nothing visible, so the frame builds and runs
// before every window exists.
#include <QString>
#include <QUrl>

class QWidget;

namespace zanto::shell {

// "MxCreateFrame" kinds.
inline constexpr int kFrameCd = 0;
inline constexpr int kFrameMemory = 1;
inline constexpr int kFramePlaylist = 2;
inline constexpr int kFrameAbout = 3;

// Creates a new top-level frame of kind 0 (CD track window) or 2 (playlist editor) with the main
// frame as its parent, shows it, and returns it; null when it could not be made. The main frame
// keeps the pointer in its frame list and brings an existing one up instead of calling again.
using FrameFactory = QWidget* (*)(QWidget* mainFrame);
// Runs the About box modally, owned by owner.
using AboutRunner = void (*)(QWidget* owner);
// Runs the Options dialog modally, owned by owner; true when it ended with OK (settings stored).
using OptionsRunner = bool (*)(QWidget* owner);

struct WindowKinds {
    FrameFactory cdWindow = nullptr;
    FrameFactory playlistEditor = nullptr;
    AboutRunner about = nullptr;
    OptionsRunner options = nullptr;
};

// The process-wide slots. Filled by RegisterWindowKinds (WindowKindsRegistry.cpp) before the main
// frame is created; tests may set their own.
WindowKinds& TheWindowKinds();
// Fills the slots with every window that exists in this build.
void RegisterWindowKinds();

// Help contexts of the windows; OpenHelp shows the user guide beside the program at that section
// in the desktop's browser.
inline constexpr int kHelpPlayer = 0;
inline constexpr int kHelpPlaylist = 1;
inline constexpr int kHelpCd = 2;
inline constexpr int kHelpInternalMemory = 3;
inline constexpr int kHelpCard = 4;
inline constexpr int kHelpOptions = 5;
// Without a browser to show it, a box says where the guide is.
void OpenHelp(int context);
// The text of that box.
QString HelpUnavailableText(int context);
// What shows a page (tests give their own); null: the desktop's browser.
using HelpBrowser = bool (*)(const QUrl& url);
void SetHelpBrowser(HelpBrowser browser);

}  // namespace zanto::shell
