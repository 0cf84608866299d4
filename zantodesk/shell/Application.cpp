/*
 * Runs the program's start-up. It parses arguments and answers --help, --version and wrong usage,
 * then checks the runtime folder and takes the single-instance lock. A second copy sends its
 * playable files over the command socket and ends without building Qt. The copy that stays builds
 * the QApplication and the skin, loads the command-line files into the process-wide play queue,
 * shows the main frame and serves the command socket through a relay to the frame. Destruction
 * runs in reverse order of construction, so the server is closed before the relay and frame it
 * reaches.
 */
#include "zantodesk/shell/Application.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/ui/CopyData.h"
#include "memview/window/MemViewExports.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/shell/CMainFrame.h"
#include "zantodesk/shell/CommandClient.h"
#include "zantodesk/shell/CommandLine.h"
#include "zantodesk/shell/CommandServer.h"
#include "zantodesk/shell/RequestRelay.h"
#include "zantodesk/shell/RuntimeFolder.h"
#include "zantodesk/shell/SingleInstance.h"
#include "zantodesk/shell/TerminationSignals.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinStore.h"

namespace zanto::shell {

namespace {

constexpr const char* kUsage =
    "usage: zantodesk [--virtual-player DIR] [--] [FILE...]\n\n"
    "  --virtual-player DIR  use the built-in virtual player kept in DIR (made on first use;\n"
    "                        also $ZANTO_VIRTUAL_PLAYER) instead of the parallel port\n"
    "  --version             print the program's version and end\n\n"
    "FILEs are played at once; when zantodesk already runs they are handed to it.\n";

// Says "painted" on stdout and quits once the window has been painted the first time (start-up
// measurements: the line tells when, as the end also waits for work still running).
class QuitWhenPainted : public QObject {
public:
    using QObject::QObject;
    // Only the first paint quits. The quit goes through a zero-delay timer so it runs after the
    // current paint event returns, and the event is passed on rather than swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

// Keys go to the player-memory library first, which takes those its windows need before their
// target (its dialog keys); everything else is delivered by Qt as usual.
class MediaKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true when the library reports it took a key stops Qt from delivering it; every
    // other event type goes on unchanged.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride)
            return ::MediaPreTranslateMessage(receiver, event) != 0;
        return false;
    }
};

}  // namespace

// Stops at the first error and returns what was parsed so far with the error set. A lone "-"
// counts as a file because options need more than one character. A repeated --virtual-player keeps
// the last folder. For {"a", "--", "-x"} the files are a and -x.
Arguments ParseArguments(const std::vector<std::string>& args) {
    Arguments a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--virtual-player") {
            if (i + 1 >= args.size()) {
                a.error = "--virtual-player needs a folder";
                return a;
            }
            a.virtualPlayer = args[++i];
        } else if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (arg == "--") {
            // Everything after it is a file, whatever it begins with.
            a.files.insert(a.files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return a;
        } else if (arg.size() > 1 && arg[0] == '-') {
            a.error = "unknown option " + arg;
            return a;
        } else {
            a.files.push_back(arg);
        }
    }
    return a;
}

int HandFilesToRunningCopy(const std::vector<std::string>& files, int connectTimeoutMs) {
    // Files that resolve to nothing playable are dropped; with none left nothing is sent and the
    // result is 0.
    const std::vector<std::string> paths = PlayableFiles(JoinArguments(files));
    if (paths.empty()) return 0;
    const std::string text = JoinArguments(paths);
    CommandClient client;
    // The running copy may hold the lock a moment before its socket listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    // Retries every 50 ms until the deadline, and stops early when the peer refuses, since a
    // refusal will not clear by waiting.
    while (!client.Connect(CommandSocketPath())) {
        if (client.PeerRefused() || std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "zantodesk: cannot reach the running zantodesk: %s\n", client.Error().c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Only the presence of an answer counts; its value is not inspected.
    const std::optional<uint32_t> answer =
        client.Request(ui::kPlayFilesCopyDataId, text.data(), static_cast<uint32_t>(text.size()), 10000);
    if (!answer) {
        std::fprintf(stderr, "zantodesk: the running zantodesk did not answer: %s\n", client.Error().c_str());
        return 1;
    }
    return 0;
}

Application::Application(int& argc, char** argv) {
    // argv[0] is skipped so args_ holds only the user's arguments.
    for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
    // The toolkit is made only once this copy is known to stay, so a second copy ends quickly.
    instance_ = std::make_unique<SingleInstance>(SingleInstanceLockPath(true));
    // A pointer to argc is kept because QApplication takes argc by reference and needs it valid
    // for its whole life.
    argc_ = &argc;
    argv_ = argv;
}

Application::~Application() {
    // Closing the server first means no request can reach the relay or frame while they are being
    // destroyed; the relay goes before the frame it refers to, and the QApplication goes last.
    if (server_) server_->Close();
    server_.reset();
    relay_.reset();
    frame_.reset();
    app_.reset();
}

// Exit codes: 0 for --help and --version, 2 for wrong usage, 1 for a runtime folder problem,
// otherwise the hand-over result of a second copy.
bool Application::Start(int* exitCode) {
    const Arguments a = ParseArguments(args_);
    if (!a.error.empty() || a.help) {
        std::fprintf(a.help ? stdout : stderr, a.help ? "%s" : "zantodesk: %s\n\n%s", a.help ? kUsage : a.error.c_str(), kUsage);
        *exitCode = a.help ? 0 : 2;
        return false;
    }
    if (a.version) {
        std::printf("zantodesk %s\n", ZANTO_VERSION_TEXT);
        *exitCode = 0;
        return false;
    }
    if (const std::string problem = RuntimeFolderProblem(); !problem.empty()) {
        std::fprintf(stderr, "zantodesk: %s\n", problem.c_str());
        *exitCode = 1;
        return false;
    }
    // Failing to acquire means another copy holds the lock, so this one only hands its files over,
    // waiting up to 3000 ms for the socket.
    if (!instance_->Acquire()) {
        *exitCode = HandFilesToRunningCopy(a.files, 3000);
        return false;
    }
    // The link reads this when it first needs its port driver.
    if (!a.virtualPlayer.empty()) setenv("ZANTO_VIRTUAL_PLAYER", a.virtualPlayer.c_str(), 1);

    app_ = std::make_unique<QApplication>(*argc_, argv_);
    QApplication::setApplicationName(QStringLiteral("zantodesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zanto KP50"));
    QApplication::setDesktopFileName(QStringLiteral("zantodesk"));
    skin::TheSkinStore().Build();

    // Files go into the queue before the frame is built, so the view starts with them.
    player::PlayQueue& queue = player::ProcessPlayQueue();
    for (const std::string& path : PlayableFiles(JoinArguments(a.files))) queue.Add(path);

    RegisterWindowKinds();
    frame_ = std::make_unique<CMainFrame>(queue);
    if (qEnvironmentVariableIsSet("ZANTO_QUIT_WHEN_PAINTED")) {
        // The filter is parented to the frame, so it is deleted with it.
        frame_->View()->installEventFilter(new QuitWhenPainted(frame_.get()));
    }
    frame_->show();
    CloseOnTerminationSignals(frame_.get());

    relay_ = std::make_unique<RequestRelay>(*frame_);
    server_ = std::make_unique<CommandServer>(*relay_);
    const std::string socketPath = CommandSocketPath(true);
    // A failed listen is reported but not fatal; the window still runs without the socket.
    if (!server_->Listen(QString::fromStdString(socketPath))) {
        std::fprintf(stderr, "zantodesk: cannot serve %s: %s\n", socketPath.c_str(), qPrintable(server_->ErrorText()));
    }
    // The CD and playlist windows may still be open: the main frame's close ends the program.
    QObject::connect(frame_.get(), &CMainFrame::Closed, app_.get(), &QCoreApplication::quit, Qt::QueuedConnection);
    // Installed on the application, the key filter sees key events for every widget before their
    // targets do.
    app_->installEventFilter(new MediaKeyFilter(app_.get()));
    return true;
}

int Application::Exec() { return QApplication::exec(); }

}  // namespace zanto::shell
