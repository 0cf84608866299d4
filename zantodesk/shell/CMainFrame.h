#pragma once
// The main frame: a frameless top-level window shaped by the skin, with the player as its client
// area. It opens the program's other windows on "MxCreateFrame", hands "MxPlayFiles" to its
// descendants, and closes only once every player-memory window agrees.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "common/ui/CreateFrameRequest.h"
#include "common/ui/PlayFilesRequest.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/shell/MemoryWindowOpener.h"

namespace zanto::player {
class CPlayerView;
class PlaybackPrompt;
}

namespace zanto::shell {

struct MainFrameOptions {
    const MemViewApi* memView = nullptr;  // default: the library's exports
    std::string pluginFolder;             // default: "Plug-in" beside the program
    // Questions of the frame (default: the skinned message box).
    std::function<int(const QString& text, unsigned type)> messageBox;
    // Questions of the player (default: the skinned message box, window-modal).
    player::PlaybackPrompt* playerPrompt = nullptr;
    // How long a close waits for the player-memory windows to agree before the program ends
    // anyway (their transfers were told to stop at the first ask); a logout must not hang.
    int closeLimitMs = 4000;
};

class CMainFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseRetryMs = 100;

    using Options = MainFrameOptions;

    explicit CMainFrame(player::PlayQueue& queue, MainFrameOptions options = MainFrameOptions());
    ~CMainFrame() override;

    player::CPlayerView* View() const { return view_; }
    MemoryWindowOpener& MemoryWindows() { return opener_; }
    // Serves "MxCreateFrame"; the answer is the window reached (null when none, or while another
    // request is being served).
    QWidget* CreateFrame(const ui::CreateFrameRequest& request);
    // Sends "MxPlayFiles" to every descendant window.
    void SendPlayFiles(const ui::PlayFilesRequest& request);
    bool CloseRetryActive() const { return closeRetry_.isActive(); }
    // The frames of kinds 0 and 2 still alive, in the order they were made.
    std::vector<QWidget*> Frames();

signals:
    // The frame agreed to close: the program ends (its other windows with it).
    void Closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* ShowOrCreate(int kind);
    void RetryClose();
    void UpdateTitle();
    int Ask(const QString& text, unsigned type);

    struct Frame {
        int kind;
        QPointer<QWidget> window;
    };
    Options options_;
    MemoryWindowOpener opener_;
    player::CPlayerView* view_ = nullptr;
    std::vector<Frame> frames_;
    bool serving_ = false;
    bool closeAgreed_ = false;
    int closeTicks_ = 0;
    QTimer closeRetry_;
};

}  // namespace zanto::shell
