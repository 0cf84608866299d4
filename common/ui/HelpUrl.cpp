/*
 * Maps a help context number to a section id and builds a local file address to the guide with
 * that id as the fragment.
 */
#include "common/ui/HelpUrl.h"

#include <QString>

#include "common/Paths.h"

namespace zanto::ui {

const char* HelpSection(int context) {
    switch (context) {
    case 1:
        return "playlist";
    case 2:
        return "cd";
    case 3:
        return "internal-memory";
    case 4:
        return "card";
    case 5:
        return "options";
    default:
        return "player";
    }
}

QUrl HelpUrl(int context) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(ModuleFolder()) + QStringLiteral("/Help/index.html"));
    // For example, context 2 gives …/Help/index.html#cd.
    url.setFragment(QString::fromLatin1(HelpSection(context)));
    return url;
}

}  // namespace zanto::ui
