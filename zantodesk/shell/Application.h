#pragma once
// The program's start-up and lifetime: arguments, the single-instance rule (a second copy hands
// its files to the first over the command socket and ends), the skin, the queue from the command
// line, the main frame and the command socket.
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace zanto::shell {

class CMainFrame;
class CommandServer;
class RequestRelay;
class SingleInstance;

struct Arguments {
    std::string virtualPlayer;        // --virtual-player DIR
    std::vector<std::string> files;   // everything else, in order
    bool help = false;
    bool version = false;             // --version
    std::string error;                // a wrong use of an option
};
Arguments ParseArguments(const std::vector<std::string>& args);

// A second copy's part: hands the files that resolve to the running copy as "MxPlayFiles".
// 0 when it was delivered or there was nothing to hand over; 1 with a message on stderr otherwise.
int HandFilesToRunningCopy(const std::vector<std::string>& files, int connectTimeoutMs);

class Application {
public:
    Application(int& argc, char** argv);
    ~Application();

    // Runs start-up. False when the program is to end now with *exitCode (a second copy, --help,
    // wrong usage).
    bool Start(int* exitCode);
    CMainFrame& Frame() { return *frame_; }
    int Exec();

private:
    int* argc_;
    char** argv_;
    std::vector<std::string> args_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<RequestRelay> relay_;
    std::unique_ptr<CommandServer> server_;
};

}  // namespace zanto::shell
