#pragma once
// "MxCreateFrame": open, or bring forward, one of the program's windows by kind.
#include <cstdint>

#include "common/ui/MxRequest.h"

class QWidget;

namespace zanto::ui {

struct CreateFrameRequest {
    int kind = 0;
    uint32_t openFlags = 0;   // how the player-memory window opens
    QWidget* owner = nullptr;  // the About box's owner; null: the main frame
    bool operator==(const CreateFrameRequest&) const = default;
};

// The answer of a sent one is the window reached.
using MxCreateFrameEvent = MxRequestEvent<CreateFrameRequest, QWidget*>;

}  // namespace zanto::ui
