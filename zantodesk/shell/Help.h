#pragma once
// The user guide beside the program, shown at a help context's section (WindowKinds.h) in the
// desktop's browser. The main frame hands OpenHelp to the windows it opens.
#include <QString>
#include <QUrl>

namespace zanto::shell {

// Without a browser to show it, a box says where the guide is.
void OpenHelp(int context);
// The text of that box.
QString HelpUnavailableText(int context);
// What shows a page (tests give their own); null: the desktop's browser.
using HelpBrowser = bool (*)(const QUrl& url);
void SetHelpBrowser(HelpBrowser browser);

}  // namespace zanto::shell
