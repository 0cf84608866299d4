/*
 * Finds the player's port and opens the player-memory window through a table of the library's
 * exported functions. FindPort uses the stored port setting and searches only when that is -1,
 * recording what the search returns. LendAndOpen hands the library the skin callbacks right before
 * each open. The button path may ask the user and run the Options dialog when no port is known;
 * the command path opens regardless.
 */
#include "zantodesk/shell/MemoryWindowOpener.h"

#include "common/Settings.h"
#include "memview/link/drivers/DevicePort.h"
#include "memview/window/MemViewExports.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "skin/SkinMessageBox.h"
#include "skin/SkinStore.h"

namespace zanto::shell {

const MemViewApi& LibraryMemViewApi() {
    // A function-local static, built once on first use, so the reference an opener keeps in api_
    // stays valid for the program's lifetime.
    static const MemViewApi api{&::FindMxDevice,     &::SetSkinRgnProc,  &::SetSkinBitmapProc,   &::SetSkinFontProc,
                                &::SetMessageBoxProc, &::OpenMediaWindow, &::CloseAllMediaWindows,
                                &::SetMessageBoxMakeProc};
    return api;
}

int32_t MemoryWindowOpener::FindPort() {
    int32_t port = settings::ReadPort();
    if (port == -1 && api_.findDevice != nullptr) {
        port = static_cast<int32_t>(api_.findDevice(nullptr));
        RememberFoundPort(ProcessPortDriver(), static_cast<PortValue>(port));
    }
    return port;
}

QWidget* MemoryWindowOpener::LendAndOpen(uint32_t flags) {
    // The library calls these without checking them, so they are set before every window.
    api_.setRegionProc(&skin::GetSkinRegion);
    api_.setBitmapProc(&skin::GetSkinBitmap);
    api_.setFontProc(&skin::GetSkinFont);
    api_.setMessageBoxProc(&skin::SkinMessageBoxProc);
    if (api_.setMessageBoxMakeProc) api_.setMessageBoxMakeProc(&skin::MakeSkinMessageBoxProc);
    return api_.openWindow(frame_, flags);
}

QWidget* MemoryWindowOpener::OpenFromButton(uint32_t flags, const AskFn& ask, const OptionsFn& options) {
    if (FindPort() == -1) {
        if (ask(kNotDetectedText, ui::kMbOkCancel) != ui::kIdOk) return nullptr;
        // A missing Options callback counts as a cancel, so nothing opens.
        if (!options || !options()) return nullptr;
    }
    return LendAndOpen(flags);
}

QWidget* MemoryWindowOpener::OpenForCommand() {
    FindPort();
    return LendAndOpen(kCommandFlags);
}

}  // namespace zanto::shell
