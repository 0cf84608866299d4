// Another user on the machine: a runtime folder they made first is refused by the program, and a
// socket they listen on gets nothing from the program's clients.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/testing/TempDir.h"
#include "tools/zantoctl/Control.h"
#include "zantodesk/shell/CommandClient.h"

using namespace zanto;
using namespace zanto::shell;
namespace fs = std::filesystem;

namespace {

// Runs zantodesk with the runtime folder left to its fallback in tmp; its exit status and stderr.
std::pair<int, std::string> RunZantodesk(const std::string& tmp) {
    const std::string err = tmp + "/zantodesk.err";
    const std::string cmd = "env -u ZANTO_RUNTIME_DIR -u XDG_RUNTIME_DIR TMPDIR='" + tmp +
                            "' QT_QPA_PLATFORM=offscreen ZANTO_QUIT_WHEN_PAINTED=1 " +
                            ZANTODESK_PATH + " </dev/null >/dev/null 2>'" + err + "'";
    const int st = std::system(cmd.c_str());
    std::string text;
    if (FILE* f = std::fopen(err.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, text};
}

TEST(ForeignOwnerTest, ARuntimeFolderMadeFirstBySomeoneElseIsRefused) {
    testkit::TempDir tmp;
    const std::string folder = tmp / ("zanto-" + std::to_string(::getuid()));
    const std::string elsewhere = tmp / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    struct Case {
        const char* what;
        void (*plant)(const std::string& folder, const std::string& elsewhere);
        const char* said;
    };
    const Case cases[] = {
        {"open to everyone", [](const std::string& f, const std::string&) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0777);
         }, "is open to other users (mode 0777)"},
        {"a link", [](const std::string& f, const std::string& e) {
             fs::create_directory_symlink(e, f);
         }, "is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        c.plant(folder, elsewhere);
        const auto [status, said] = RunZantodesk(tmp.Path());
        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find(folder + " " + c.said), std::string::npos) << said;
        EXPECT_NE(said.find("XDG_RUNTIME_DIR"), std::string::npos) << said;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "the program put something in the folder";
    }
}

// Root only: a listener of another user (uid 4242) at the socket path. The client refuses it
// before sending, zantoctl says why, and the listener receives no byte.
TEST(ForeignOwnerTest, ClientsSendNothingToAListenerOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    // In /tmp itself, so that the other user can reach the folder.
    std::string dir = "/tmp/zt-owner-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    ::chmod(dir.c_str(), 0777);
    const std::string path = dir + "/Mx0909231010";
    int ready[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(20);
        if (::setgid(4242) != 0 || ::setuid(4242) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(3);
        (void)!::write(ready[1], "r", 1);
        // Two clients connect and go; count what either sent.
        long received = 0;
        for (int i = 0; i < 2; ++i) {
            const int c = ::accept(fd, nullptr, nullptr);
            char buf[512];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0) received += n;
            ::close(c);
        }
        (void)!::write(report[1], &received, sizeof received);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the listener did not start";

    CommandClient client;
    EXPECT_FALSE(client.Connect(path));
    EXPECT_TRUE(client.PeerRefused());
    EXPECT_NE(client.Error().find("is not yours (uid 4242)"), std::string::npos) << client.Error();

    // A file that exists, so that zantoctl gets as far as the listener.
    const std::string song = dir + "/a.mp3";
    std::ofstream(song) << "x";
    std::ostringstream out, err;
    EXPECT_EQ(zantoctl::Run({"play", song}, path, out, err), 1);
    EXPECT_NE(err.str().find("is not yours (uid 4242); nothing was sent"), std::string::npos)
        << err.str();

    long received = -1;
    ASSERT_EQ(::read(report[0], &received, sizeof received), ssize_t(sizeof received));
    EXPECT_EQ(received, 0);
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    ::close(ready[0]);
    ::close(report[0]);
    fs::remove_all(dir);
}

}  // namespace
