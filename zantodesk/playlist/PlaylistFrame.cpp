/*
 * Builds the playlist editor's window from the skin's playlist region, and puts the view inside
 * it. It also opens an editor over the process's play queue.
 */
#include "zantodesk/playlist/PlaylistFrame.h"

#include "zantodesk/playlist/PlaylistView.h"
#include "resources/ids/ResourceIds.h"
#include "skin/SkinStore.h"

namespace zanto::playlist {

PlaylistFrame::PlaylistFrame(QWidget* mainFrame, player::PlayQueue& queue, PlaylistDialogs* dialogs, PlaylistMessages* messages)
    : ui::SkinnedFrame(mainFrame, resources::Number(resources::Region::Playlist), &skin::GetSkinRegion) {
    setWindowTitle(QString::fromLatin1(kPlaylistTitle));
    // The view is given the main frame and this frame, along with the dialogs and messages passed
    // in, which may be null.
    view_ = new PlaylistView(mainFrame, queue, this, dialogs, messages);
    view_->FirstDisplay();
    Fit(view_);
}

QWidget* OpenPlaylistEditor(QWidget* mainFrame, shell::HelpOpener openHelp) {
    // No dialogs or messages are passed, so the constructor's null defaults reach the view.
    auto* frame = new PlaylistFrame(mainFrame, player::ProcessPlayQueue());
    frame->View()->SetHelpOpener(std::move(openHelp));
    // Qt deletes the frame once it is closed, so the returned pointer must not be used after that.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

}  // namespace zanto::playlist
