#include "zantodesk/shell/mpris/DesktopIntegration.h"

#include <QDBusConnection>

#include "zantodesk/player/PlayerControl.h"
#include "zantodesk/shell/mpris/MprisService.h"

namespace zanto::shell {

void AttachDesktopIntegration(player::PlayerControl& control) {
    // Without a session bus (a console, a container) the program simply runs without media keys.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The service lives as long as the player it controls.
    auto* mpris = new mpris::MprisService(control, bus, &control);
    if (!mpris->Start()) delete mpris;
}

}  // namespace zanto::shell
