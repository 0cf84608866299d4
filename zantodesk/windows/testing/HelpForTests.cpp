// Help for test programs that build windows without the main frame's module: opening the guide is
// the shell's business, and a test only records that it was asked.
#include "zantodesk/windows/WindowKinds.h"

namespace zanto::shell {

int g_lastHelpContext = -1;

void OpenHelp(int context) { g_lastHelpContext = context; }

}  // namespace zanto::shell
