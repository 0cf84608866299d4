/*
 * Opens the skinned message box over the owner's top-level window and passes the answer callback
 * through.
 */
#include "zantodesk/player/WindowPrompt.h"

#include "skin/SkinMessageBox.h"

namespace zanto::player {

void WindowPrompt::Ask(const QString& text, unsigned type, std::function<void(int)> answer) {
    skin::OpenSkinMessageBox(text, owner_ ? owner_->window() : nullptr, type, std::move(answer));
}

}  // namespace zanto::player
