#include "zantodesk/shell/RequestRelay.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "common/ui/CopyData.h"
#include "common/ui/ZantoCommandRequest.h"
#include "zantodesk/shell/CMainFrame.h"
#include "zantodesk/shell/CommandLine.h"

namespace zanto::shell {

void RequestRelay::HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                                 std::function<void(uint32_t)> answer) {
    if (kind == ui::kPlayFilesCopyDataId) {
        // Answered before anything is played: the sender never waits on the player or a person.
        answer(1);
        const std::vector<std::string> files = PlayableFiles(std::string(body.constData(), static_cast<size_t>(body.size())));
        if (!files.empty()) frame_.SendPlayFiles({.paths = files});
        return;
    }
    if (kind == ui::kMediaCopyDataId) {
        RelayMediaCommand(connection, body, std::move(answer));
        return;
    }
    answer(0);
}

void RequestRelay::RelayMediaCommand(CommandConnection* connection, const QByteArray& body,
                                     std::function<void(uint32_t)> answer) {
    QPointer<QWidget> window = frame_.MemoryWindows().OpenForCommand();
    if (!window) {
        answer(0);
        return;
    }
    QPointer<CommandConnection> sender(connection);
    QTimer::singleShot(readyMs_, this, [window, sender, body, answer = std::move(answer)] {
        if (!window || !sender) {
            answer(0);
            return;
        }
        ui::MxZantoInterfaceEvent event(ui::kMxZantoInterface, {ui::kMediaCopyDataId, body, sender.data()});
        QCoreApplication::sendEvent(window, &event);
        // A command that needs the player first is answered by the window when its work has ended.
        if (!event.answer.later) answer(event.answer.word);
    });
}

}  // namespace zanto::shell
