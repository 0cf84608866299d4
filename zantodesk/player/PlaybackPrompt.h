#pragma once
// How the player asks its questions without waiting for the answer: the window passes the
// skinned box opened window-modal, tests pass one they answer when they choose.
#include <QString>
#include <functional>

namespace zanto::player {

class PlaybackPrompt {
public:
    virtual ~PlaybackPrompt() = default;
    // Shows text as a box of the system's message-box type and returns at once; answer is called
    // once with the button code when the person has answered (never, when the program ends first).
    virtual void Ask(const QString& text, unsigned type, std::function<void(int)> answer) = 0;
};

}  // namespace zanto::player
