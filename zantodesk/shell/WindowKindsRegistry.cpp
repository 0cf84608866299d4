#include "zantodesk/cd/CdTrackFrame.h"
#include "zantodesk/playlist/PlaylistFrame.h"
#include "zantodesk/shell/WindowKinds.h"
#include "zantodesk/shell/about/AboutBox.h"
#include "zantodesk/shell/options/OptionsDialog.h"

namespace zanto::shell {

namespace {

// The program's frame windows: a new one is a new row here. The main frame serves its kind, the
// player's context menu lists it (in this order) and the window tests open it.
const FrameWindow kFrameWindows[] = {
    {kFramePlaylist, "Playlist", &playlist::OpenPlaylistEditor},
    {kFrameCd, "CD Track", &cd::OpenCdWindow},
};

}  // namespace

WindowKinds& TheWindowKinds() {
    static WindowKinds kinds;
    return kinds;
}

void RegisterWindowKinds() {
    WindowKinds& kinds = TheWindowKinds();
    kinds.frames.assign(std::begin(kFrameWindows), std::end(kFrameWindows));
    kinds.about = &RunAboutBox;
    kinds.options = &RunOptionsDialog;
}

}  // namespace zanto::shell
