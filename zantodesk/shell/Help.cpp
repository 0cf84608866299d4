#include <QDesktopServices>

#include "common/ui/HelpUrl.h"
#include "zantodesk/shell/WindowKinds.h"

namespace zanto::shell {

static_assert(kHelpPlayer == 0 && kHelpPlaylist == 1 && kHelpCd == 2 && kHelpInternalMemory == 3 &&
              kHelpCard == 4 && kHelpOptions == 5);

void OpenHelp(int context) { QDesktopServices::openUrl(ui::HelpUrl(context)); }

}  // namespace zanto::shell
