#pragma once
// The program's ties to the desktop beyond its own windows (media keys and desktop media controls).
// Called once by main after the main frame exists; does nothing where the desktop offers nothing.
namespace zanto::player {
class PlayerControl;
}

namespace zanto::shell {

void AttachDesktopIntegration(player::PlayerControl& control);

}  // namespace zanto::shell
