#include "zantodesk/shell/Help.h"

#include <QDesktopServices>
#include <QString>

#include "common/Paths.h"
#include "zantodesk/shell/WindowKinds.h"

namespace zanto::shell {

const char* HelpSection(int context) {
    switch (context) {
    case kHelpPlaylist:
        return "playlist";
    case kHelpCd:
        return "cd";
    case kHelpInternalMemory:
        return "internal-memory";
    case kHelpCard:
        return "card";
    case kHelpOptions:
        return "options";
    default:
        return "player";
    }
}

QUrl HelpUrl(int context) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(ModuleFolder()) + QStringLiteral("/Help/index.html"));
    url.setFragment(QString::fromLatin1(HelpSection(context)));
    return url;
}

void OpenHelp(int context) { QDesktopServices::openUrl(HelpUrl(context)); }

}  // namespace zanto::shell
