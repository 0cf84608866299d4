#pragma once
// Opening the player-memory window of the player-memory library: find the player's port (the
// "port" setting, else a search that stores what it finds), lend the library the four skin
// services in their order, then open the window. The library's exports are reached through a
// table so tests can stand in for the library.
#include <cstdint>
#include <functional>

#include "common/ui/SkinCallbacks.h"

class QWidget;

namespace zanto::shell {

struct MemViewApi {
    uint32_t (*findDevice)(void* reserved) = nullptr;
    void (*setRegionProc)(ui::SkinRgnProc) = nullptr;
    void (*setBitmapProc)(ui::SkinBitmapProc) = nullptr;
    void (*setFontProc)(ui::SkinFontProc) = nullptr;
    void (*setMessageBoxProc)(ui::MessageBoxProc) = nullptr;
    QWidget* (*openWindow)(QWidget* parent, uint32_t flags) = nullptr;
    int (*closeAll)() = nullptr;
    void (*setMessageBoxMakeProc)(ui::MessageBoxMakeProc) = nullptr;
};

// The library's own exports.
const MemViewApi& LibraryMemViewApi();

class MemoryWindowOpener {
public:
    // Shows text with the system's message-box type; answers the button code.
    using AskFn = std::function<int(const char* text, unsigned type)>;
    // Runs the Options dialog; true when it ended with OK.
    using OptionsFn = std::function<bool()>;

    MemoryWindowOpener(const MemViewApi& api, QWidget* mainFrame) : api_(api), frame_(mainFrame) {}

    // The buttons' request (flags 7): when no player is found, asks whether to look for it and offers the
    // Options dialog. Null when nothing was opened.
    QWidget* OpenFromButton(uint32_t flags, const AskFn& ask, const OptionsFn& options);
    // Another program's command (flags 11): no questions.
    QWidget* OpenForCommand();

    static constexpr uint32_t kCommandFlags = 11;
    static constexpr const char* kNotDetectedText =
        "Zanto was not detected on any parallel ports.\nWould you like to set it manually?";

private:
    // The port, searched for and stored when not chosen yet; -1 when none.
    int32_t FindPort();
    QWidget* LendAndOpen(uint32_t flags);

    const MemViewApi& api_;
    QWidget* frame_;
};

}  // namespace zanto::shell
