#pragma once
// Another program's player-memory command on its way through the program: "MxZantoInterface"
// hands it to the player-memory frame, which answers now or later ("MxZantoCommandAnswer" to the
// client), and reports the end of a download it started ("MxZantoCommandStatus" to the client).
// The client is the command socket's connection of that program; the words are the ones the
// socket carries.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "common/ui/MxRequest.h"

namespace zanto::ui {

struct ZantoCommandRequest {
    // The record as the program sent it: its kind and bytes (CopyData.h).
    uint32_t kind = 0;
    QByteArray record{};
    // Receives the later answer and the status; may be gone by then.
    QPointer<QObject> client{};
};

// What a sent "MxZantoInterface" answers: the word now, or later, when the command needs the
// player first; the word then comes to the client as "MxZantoCommandAnswer". A frame that does not
// take the command leaves 0.
struct ZantoCommandAnswer {
    uint32_t word = 0;
    bool later = false;
    bool operator==(const ZantoCommandAnswer&) const = default;
};
inline constexpr ZantoCommandAnswer kMxAnswerLater{0, true};

// "MxZantoCommandAnswer": the answer word of a command answered later.
struct ZantoLaterAnswer {
    uint32_t word = 0;
};

// "MxZantoCommandStatus": the status word at the end of a download (low 16 bits 2 done or 4
// error, high 16 bits the error code).
struct ZantoCommandStatus {
    uint32_t word = 0;
};

using MxZantoInterfaceEvent = MxRequestEvent<ZantoCommandRequest, ZantoCommandAnswer>;
using MxZantoCommandAnswerEvent = MxRequestEvent<ZantoLaterAnswer, NoAnswer>;
using MxZantoCommandStatusEvent = MxRequestEvent<ZantoCommandStatus, NoAnswer>;

}  // namespace zanto::ui
