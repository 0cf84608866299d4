// zantoplay [--plugins DIR] FILE...: plays the files in order through the decoder plug-ins.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Settings.h"
#include "tools/zantoplay/Keys.h"
#include "tools/zantoplay/Session.h"
#include "tools/zantoplay/Terminal.h"
#include "plugins/host/PluginHost.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) { interrupted = 1; }

// --help answers on stdout with success; a wrong call gets the same text on stderr.
int Usage(std::ostream& to, int status) {
    to << "usage: zantoplay [--plugins DIR] FILE...\n\n"
          "Plays media files through the decoder plug-ins on a terminal.\n\n"
          "  --plugins DIR  the decoder plug-ins' folder (default: Plug-in beside the program)\n\n"
          "exit status: 0 when every file played, 1 otherwise, 2 usage\n"
       << zantoplay::KeyHelp();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = zanto::PluginHost::DefaultPluginFolder();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc)
            folder = argv[++i];
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Usage(std::cout, 0);
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) return Usage(std::cerr, 2);

    zanto::PluginHost host(folder);
    host.Initialise(nullptr);
    if (!host.HasPlugins()) {
        std::cerr << "zantoplay: no decoder plug-ins in " << folder << "\n";
        return 1;
    }

    // Ctrl-C ends the item and the run the same way q does, so the terminal is given back.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    zantoplay::Terminal terminal;
    if (terminal.Interactive()) std::cerr << zantoplay::KeyHelp();
    zantoplay::SessionIo io;
    io.readKeys = [&] { return interrupted ? std::string("q") : terminal.ReadKeys(); };
    io.out = &std::cout;
    io.err = &std::cerr;
    io.statusInPlace = isatty(STDOUT_FILENO) != 0;
    int32_t volume = zanto::settings::ReadVolume();
    zantoplay::Session session(host, zanto::Clock::System(), io, volume);
    int status = session.Run(files);
    if (session.Volume() != volume) zanto::settings::WriteVolume(session.Volume());
    return interrupted ? 130 : status;
}
