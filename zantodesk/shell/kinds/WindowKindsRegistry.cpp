#include "zantodesk/cd/CdTrackFrame.h"
#include "zantodesk/playlist/PlaylistFrame.h"
#include "zantodesk/windows/WindowKinds.h"
#include "zantodesk/shell/about/AboutBox.h"
#include "zantodesk/shell/options/OptionsDialog.h"

namespace zanto::shell {

WindowKinds& TheWindowKinds() {
    static WindowKinds kinds;
    return kinds;
}

// Each window module adds its slot here as it comes into the program.
void RegisterWindowKinds() {
    WindowKinds& kinds = TheWindowKinds();
    kinds.cdWindow = &cd::OpenCdWindow;
    kinds.playlistEditor = &playlist::OpenPlaylistEditor;
    kinds.about = &RunAboutBox;
    kinds.options = &RunOptionsDialog;
}

}  // namespace zanto::shell
