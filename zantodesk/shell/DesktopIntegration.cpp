/*
 * Provides a desktop-integration hook that takes the player control and does nothing with it.
 */
#include "zantodesk/shell/DesktopIntegration.h"

namespace zanto::shell {

void AttachDesktopIntegration(player::PlayerControl& control) { (void)control; }

}  // namespace zanto::shell
