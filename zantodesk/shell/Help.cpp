/*
 * Opens the user guide at a help context's page, through a test-settable browser hook or else the
 * desktop's URL handler. When neither shows the page, it prints the guide's local path to stderr
 * and shows it in a skin message box.
 */
#include "zantodesk/shell/Help.h"

#include <QApplication>
#include <QDesktopServices>
#include <cstdio>

#include "common/ui/HelpUrl.h"
#include "common/ui/SkinCallbacks.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinMessageBox.h"

namespace zanto::shell {

// Pins the six help contexts to 0 through 5, so renumbering them in WindowKinds.h fails the build
// rather than opening the wrong section.
static_assert(kHelpPlayer == 0 && kHelpPlaylist == 1 && kHelpCd == 2 && kHelpInternalMemory == 3 &&
              kHelpCard == 4 && kHelpOptions == 5);

namespace {
HelpBrowser g_browser = nullptr;
}  // namespace

void SetHelpBrowser(HelpBrowser browser) { g_browser = browser; }

QString HelpUnavailableText(int context) {
    return QStringLiteral("No web browser could be started to show the user guide.\nIt is at %1")
        .arg(ui::HelpUrl(context).toLocalFile());
}

void OpenHelp(int context) {
    const QUrl url = ui::HelpUrl(context);
    const bool shown = g_browser != nullptr ? g_browser(url) : QDesktopServices::openUrl(url);
    if (shown) return;
    // Say where the guide is, without waiting for the answer.
    const QString text = HelpUnavailableText(context);
    // Newlines become spaces so the message stays on one stderr line.
    std::fprintf(stderr, "zantodesk: %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    skin::OpenSkinMessageBox(text, QApplication::activeWindow(), ui::kMbOk, nullptr);
}

}  // namespace zanto::shell
