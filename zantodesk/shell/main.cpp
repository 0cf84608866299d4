// zantodesk: the desktop program (player window, playlists, CD, the player's memories).
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/shell/Application.h"
#include "zantodesk/shell/CMainFrame.h"
#include "zantodesk/shell/mpris/DesktopIntegration.h"

int main(int argc, char** argv) {
    zanto::shell::Application app(argc, argv);
    int exitCode = 0;
    if (!app.Start(&exitCode)) return exitCode;
    zanto::shell::AttachDesktopIntegration(app.Frame().View()->Control());
    return app.Exec();
}
