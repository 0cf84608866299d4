#pragma once
// The playlist editor's frame: a top-level window without caption or border, shaped by skin
// region 2, holding the view.
#include "common/ui/SkinnedForm.h"

#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/windows/WindowKinds.h"

namespace zanto::playlist {

class PlaylistDialogs;
class PlaylistMessages;
class PlaylistView;

inline constexpr const char* kPlaylistTitle = "Playlist Editor";

class PlaylistFrame : public ui::SkinnedFrame {
    Q_OBJECT
public:
    // mainFrame is the parent and receives the editor's messages.
    PlaylistFrame(QWidget* mainFrame, player::PlayQueue& queue, PlaylistDialogs* dialogs = nullptr,
                  PlaylistMessages* messages = nullptr);

    PlaylistView* View() const { return view_; }

private:
    PlaylistView* view_;
};

// The main frame's factory for "MxCreateFrame" kind 2: the editor over the process's queue,
// shown; it deletes itself when closed.
QWidget* OpenPlaylistEditor(QWidget* mainFrame, shell::HelpOpener openHelp);

}  // namespace zanto::playlist
