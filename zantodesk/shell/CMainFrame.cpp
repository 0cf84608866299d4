/*
 * Top-level frameless window that hosts the player view, keeps one extra frame window per
 * registered kind, and answers custom create-frame and play-files events. Options can supply the
 * memory-view API and the message box; otherwise the library API and the skin message box are
 * used. Closing is gated: while the memory-view windows refuse closeAll, the close is ignored and
 * retried on a timer until they agree or the time limit passes. The Closed signal is emitted only
 * when a close is accepted.
 */
#include "zantodesk/shell/CMainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "common/ui/PlayFilesRequest.h"
#include "resources/Pictures.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/player/PlayerStrings.h"
#include "zantodesk/shell/CommandWire.h"
#include "zantodesk/shell/Help.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinMessageBox.h"

namespace zanto::shell {

namespace {

// Clears the re-entrancy flag however the request ends.
struct FlagGuard {
    bool& flag;
    // Setting the flag in the constructor and clearing it in the destructor keeps serving_ correct
    // even on an early return from a switch case.
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

CMainFrame::CMainFrame(player::PlayQueue& queue, Options options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      options_(std::move(options)),
      opener_(options_.memView != nullptr ? *options_.memView : LibraryMemViewApi(), this) {
    setObjectName(QString::fromLatin1(kSocketName));
    setWindowTitle(QString::fromLatin1(player::kWindowTitle));
    setWindowIcon(QIcon(resources::LoadIcon(resources::Icon::Program)));
    setAttribute(Qt::WA_OpaquePaintEvent);
    player::CPlayerView::Options viewOptions;
    if (!options_.pluginFolder.empty()) viewOptions.pluginFolder = options_.pluginFolder;
    viewOptions.prompt = options_.playerPrompt;
    // Returns false when no options runner is registered, rather than calling a null function.
    viewOptions.runOptions = [](QWidget* owner) {
        const OptionsRunner run = TheWindowKinds().options;
        return run != nullptr && run(owner, &OpenHelp);
    };
    viewOptions.openHelp = &OpenHelp;
    for (const FrameWindow& w : TheWindowKinds().frames) viewOptions.frameWindows.push_back({QString::fromLatin1(w.name), w.kind});
    view_ = new player::CPlayerView(queue, this, std::move(viewOptions));
    view_->move(0, 0);
    // InitialUpdate runs after the view is placed at the origin; its title signals are connected
    // only afterwards.
    view_->InitialUpdate();
    connect(view_, &player::CPlayerView::StateChanged, this, &CMainFrame::UpdateTitle);
    connect(view_, &player::CPlayerView::TrackChanged, this, &CMainFrame::UpdateTitle);
    closeRetry_.setInterval(kCloseRetryMs);
    connect(&closeRetry_, &QTimer::timeout, this, &CMainFrame::RetryClose);
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::Ask(const QString& text, unsigned type) {
    if (options_.messageBox) return options_.messageBox(text, type);
    return skin::SkinMessageBox(text, this, type);
}

void CMainFrame::UpdateTitle() {
    // The title shows the track only while the player is not stopped and has a non-empty title;
    // otherwise it falls back to the fixed window title.
    const bool playing = view_->State() != player::CPlayerView::kStopped && !view_->CurrentTitle().isEmpty();
    setWindowTitle(playing ? view_->CurrentTitle() : QString::fromLatin1(player::kWindowTitle));
}

std::vector<QWidget*> CMainFrame::Frames() {
    std::vector<QWidget*> alive;
    for (const Frame& f : frames_)
        if (f.window) alive.push_back(f.window);
    return alive;
}

QWidget* CMainFrame::ShowOrCreate(int kind) {
    // Null entries are erased while scanning. The first live window of the requested kind is
    // restored, raised and activated instead of opening a second one.
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (!it->window) {
            it = frames_.erase(it);
            continue;
        }
        if (it->kind == kind) {
            it->window->showNormal();
            it->window->raise();
            it->window->activateWindow();
            return it->window;
        }
        ++it;
    }
    const FrameWindow* registered = TheWindowKinds().Frame(kind);
    // Returns null for a kind with no registration or no opener; only a non-null window is
    // tracked.
    if (registered == nullptr || registered->open == nullptr) return nullptr;
    QWidget* window = registered->open(this, &OpenHelp);
    if (window != nullptr) frames_.push_back({kind, window});
    return window;
}

QWidget* CMainFrame::CreateFrame(const ui::CreateFrameRequest& request) {
    // A request that arrives while another is being served gets null, so an opener that sends
    // requests of its own cannot recurse.
    if (serving_) return nullptr;
    FlagGuard guard(serving_);
    switch (request.kind) {
    case kFrameMemory: {
        auto ask = [this](const char* text, unsigned type) { return Ask(QString::fromUtf8(text), type); };
        auto options = [this] {
            const OptionsRunner run = TheWindowKinds().options;
            return run != nullptr && run(this, &OpenHelp);
        };
        return opener_.OpenFromButton(request.openFlags, ask, options);
    }
    case kFrameAbout:
        if (const AboutRunner about = TheWindowKinds().about) {
            about(request.owner != nullptr ? request.owner : this);
        }
        // The about box reports no window back, so the answer is always null.
        return nullptr;
    default:
        return ShowOrCreate(request.kind);
    }
}

void CMainFrame::SendPlayFiles(const ui::PlayFilesRequest& request) {
    // Every descendant sees it as it came; the player acts on it.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Each descendant gets its own event object, so one child accepting it does not change
        // what the next child receives.
        ui::MxPlayFilesEvent event(ui::kMxPlayFiles, request);
        QCoreApplication::sendEvent(child, &event);
    }
}

bool CMainFrame::event(QEvent* event) {
    // Both custom events are consumed here with true; anything else goes to QWidget.
    if (auto* create = ui::MxCreateFrameEvent::As(event, ui::kMxCreateFrame)) {
        create->answer = CreateFrame(create->request);
        return true;
    }
    if (auto* play = ui::MxPlayFilesEvent::As(event, ui::kMxPlayFiles)) {
        SendPlayFiles(play->request);
        return true;
    }
    return QWidget::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Boxes still up are closed with their Cancel (or No, or OK) answer: nothing waits on a person
    // once the program is to end.
    skin::CloseOpenMessageBoxes();
    const MemViewApi& api = options_.memView != nullptr ? *options_.memView : LibraryMemViewApi();
    // The close goes through once it was agreed earlier, when there is no closeAll, or when
    // closeAll returns non-zero.
    if (closeAgreed_ || api.closeAll == nullptr || api.closeAll() != 0) {
        closeRetry_.stop();
        event->accept();
        emit Closed();
        return;
    }
    // A player-memory window is busy (a transfer runs; it was told to stop): ask again every
    // 100 ms, for at most the close limit.
    event->ignore();
    // Checking isActive keeps repeated close attempts from restarting the tick count.
    if (!closeRetry_.isActive()) {
        closeTicks_ = 0;
        closeRetry_.start();
    }
}

void CMainFrame::RetryClose() {
    const MemViewApi& api = options_.memView != nullptr ? *options_.memView : LibraryMemViewApi();
    ++closeTicks_;
    // With a 100 ms interval and a 3000 ms limit it gives up on the 30th tick. Setting
    // closeAgreed_ before close() makes the re-entered closeEvent accept without asking again.
    if (api.closeAll == nullptr || api.closeAll() != 0 || closeTicks_ * kCloseRetryMs >= options_.closeLimitMs) {
        closeRetry_.stop();
        closeAgreed_ = true;
        close();
    }
}

}  // namespace zanto::shell
