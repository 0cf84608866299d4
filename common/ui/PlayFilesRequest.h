#pragma once
// "MxPlayFiles": the player is to play, sent or posted to the main frame, which hands it to its
// descendants; the player acts on it.
#include <string>
#include <vector>

#include "common/ui/MxRequest.h"

namespace zanto::ui {

struct PlayFilesRequest {
    enum class Action {
        Play,     // the queue becomes paths first (when there are any), then play
        Restart,  // the playing entry went from the list: stop and play again (nothing while stopped)
    };
    Action action = Action::Play;
    // A playlist file among them adds its entries.
    std::vector<std::string> paths{};
    bool operator==(const PlayFilesRequest&) const = default;
};

using MxPlayFilesEvent = MxRequestEvent<PlayFilesRequest, NoAnswer>;

}  // namespace zanto::ui
