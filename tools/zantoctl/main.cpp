// zantoctl: sends files to play and player-memory commands to the running zantodesk.
#include <iostream>

#include "tools/zantoctl/Control.h"
#include "zantodesk/shell/RuntimeFolder.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return zantoctl::Run(args, zanto::shell::CommandSocketPath(), std::cout, std::cerr);
}
