#pragma once
// How the main frame reaches the windows it opens on "MxCreateFrame" and the dialogs the player
// asks for. RegisterWindowKinds fills them once at start-up from the program's one table of
// windows (WindowKindsRegistry.cpp); a kind with nothing registered makes its request answer 0
// and do nothing visible.
#include <functional>
#include <vector>

class QWidget;

namespace zanto::shell {

// "MxCreateFrame" kinds.
inline constexpr int kFrameCd = 0;
inline constexpr int kFrameMemory = 1;
inline constexpr int kFramePlaylist = 2;
inline constexpr int kFrameAbout = 3;

// Help contexts of the windows: the section of the user guide a window's Help opens.
inline constexpr int kHelpPlayer = 0;
inline constexpr int kHelpPlaylist = 1;
inline constexpr int kHelpCd = 2;
inline constexpr int kHelpInternalMemory = 3;
inline constexpr int kHelpCard = 4;
inline constexpr int kHelpOptions = 5;
// Shows the user guide at a help context's section. The main frame hands its own to every window
// and dialog it opens, so none of them depends on the program that shows the guide.
using HelpOpener = std::function<void(int context)>;

// Creates a new top-level frame window with the main frame as its parent, shows it, and returns
// it; null when it could not be made. The main frame keeps the pointer in its frame list and
// brings an existing one up instead of calling again.
using FrameFactory = QWidget* (*)(QWidget* mainFrame, HelpOpener openHelp);
// Runs the About box modally, owned by owner.
using AboutRunner = void (*)(QWidget* owner);
// Runs the Options dialog modally, owned by owner; true when it ended with OK (settings stored).
using OptionsRunner = bool (*)(QWidget* owner, HelpOpener openHelp);

// A window the main frame opens by its kind, one of each kind at a time.
struct FrameWindow {
    int kind;           // its "MxCreateFrame" kind
    const char* name;   // its entry in the player's context menu
    FrameFactory open;
};

struct WindowKinds {
    // The frame windows, in the order the player's context menu lists them.
    std::vector<FrameWindow> frames;
    AboutRunner about = nullptr;
    OptionsRunner options = nullptr;

    // The frame window of a kind; null when none is registered.
    const FrameWindow* Frame(int kind) const {
        for (const FrameWindow& w : frames)
            if (w.kind == kind) return &w;
        return nullptr;
    }
};

// The process-wide registrations. Filled by RegisterWindowKinds before the main frame is created;
// tests may set their own.
WindowKinds& TheWindowKinds();
// Registers every window of the program.
void RegisterWindowKinds();

}  // namespace zanto::shell
