#pragma once
// The player's questions as the skinned message box, opened window-modal over a window.
#include <QPointer>
#include <QWidget>

#include "zantodesk/player/PlaybackPrompt.h"

namespace zanto::player {

class WindowPrompt : public PlaybackPrompt {
public:
    explicit WindowPrompt(QWidget* owner) : owner_(owner) {}
    void Ask(const QString& text, unsigned type, std::function<void(int)> answer) override;

private:
    QPointer<QWidget> owner_;
};

}  // namespace zanto::player
