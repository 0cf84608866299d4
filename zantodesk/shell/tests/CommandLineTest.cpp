/*
 * Tests the shell's start-up helpers: splitting a command line into tokens, resolving playable
 * files, parsing arguments, the single-instance lock and its runtime folder, and the help links.
 * Most tests feed a table of inputs or a temporary folder to one helper and compare the results
 * directly. The lock test also forks a child that takes the lock and ends without releasing it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/testing/TempDir.h"
#include "zantodesk/shell/CommandLine.h"
#include "zantodesk/shell/RuntimeFolder.h"
#include "zantodesk/shell/SingleInstance.h"

using namespace zanto::shell;
using zanto::testkit::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(CommandLineTest, TokensFollowTheQuoteRule) {
    // By these cases, blanks split tokens unless the token is quoted, a quote only at the start
    // stays in the token, and an empty quoted token stops the split, so "b" is dropped.
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"\"/m/with blank.mp3\" /m/plain.mp3", {"/m/with blank.mp3", "/m/plain.mp3"}},
        {"\"/m/open quote.mp3", {"\"/m/open quote.mp3"}},  // a quote only at the start stays
        {"  a   b ", {"a", "b"}},
        {"a\"b c\"d e", {"a\"b c\"d", "e"}},                  // quotes inside a token stay
        {"\"\" b", {}},                                       // an empty token ends the list
        {"", {}},
        {"\t x", {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTokens(c.text), c.tokens) << c.text;
}

TEST(CommandLineTest, OnlyExistingRegularFilesResolveToCanonicalPaths) {
    TempDir dir;
    // Expected paths are built from the canonical temporary folder, because resolution follows
    // links and removes "..".
    const std::string real = fs::canonical(dir.Path()).string();
    std::ofstream(dir / "song one.mp3") << "x";
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "song one.mp3", dir / "link.mp3");
    EXPECT_EQ(ResolvePlayablePath(dir / "link.mp3"), real + "/song one.mp3");
    EXPECT_EQ(ResolvePlayablePath(dir / "folder/../song one.mp3"), real + "/song one.mp3");
    // Folders, missing files, devices and the empty path all resolve to an empty string.
    EXPECT_EQ(ResolvePlayablePath(dir / "folder"), "");
    EXPECT_EQ(ResolvePlayablePath(dir / "missing.mp3"), "");
    EXPECT_EQ(ResolvePlayablePath("/dev/null"), "");
    EXPECT_EQ(ResolvePlayablePath(""), "");

    // The missing file is dropped and the link resolves to the same file, so the result holds two
    // equal entries in order, with duplicates kept.
    const std::string line = JoinArguments({dir / "song one.mp3", dir / "missing.mp3", dir / "link.mp3"});
    EXPECT_EQ(PlayableFiles(line), (std::vector<std::string>{real + "/song one.mp3", real + "/song one.mp3"}));
}

TEST(SingleInstanceTest, OneHolderAtATimeAndACrashedHolderBlocksNothing) {
    TempDir dir;
    const std::string lock = dir / "zantodesk.lock";
    {
        // The lock is held only within this block. A second holder in the same process is refused,
        // and leaving the block frees the lock.
        SingleInstance first(lock);
        ASSERT_TRUE(first.Acquire());
        SingleInstance second(lock);
        EXPECT_FALSE(second.Acquire());
        EXPECT_FALSE(second.IsFirst());
    }
    // A copy that dies without letting go: the kernel lets go for it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance holder(lock);
        _exit(holder.Acquire() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SingleInstance next(lock);
    EXPECT_TRUE(next.Acquire());
    // A lock path in a missing folder is refused rather than made.
    EXPECT_FALSE(SingleInstance(dir / "no/such/folder/lock").Acquire());
}

TEST(RuntimeFolderTest, AMissingRuntimeFolderIsMadeSoTheFirstCopyCanLock) {
    TempDir dir;
    const std::string folder = dir / "not/yet/there";
    // The variable is unset right after the call so later tests see no override. The call makes
    // the missing folder chain, checked below for owner-only mode 0700.
    setenv("ZANTO_RUNTIME_DIR", folder.c_str(), 1);
    const std::string lock = SingleInstanceLockPath(true);
    unsetenv("ZANTO_RUNTIME_DIR");
    EXPECT_EQ(lock, folder + "/zantodesk.lock");
    EXPECT_TRUE(SingleInstance(lock).Acquire());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace

#include "common/ui/HelpUrl.h"
#include "zantodesk/shell/Application.h"
#include "zantodesk/windows/WindowKinds.h"

namespace {

// Unknown options and --virtual-player without a folder are errors. After "--" every argument is a
// file, and a lone "-" is a file too.
TEST(ArgumentsTest, UnknownOptionsAreWrongUseAndFilesMayFollowADoubleDash) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        std::vector<std::string> files;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus", {}},
        {{"a.mp3", "-x"}, "unknown option -x", {"a.mp3"}},
        {{"--virtual-player"}, "--virtual-player needs a folder", {}},
        {{"a.mp3", "--", "-odd.mp3", "--bogus"}, "", {"a.mp3", "-odd.mp3", "--bogus"}},
        {{"-", "b.mp3"}, "", {"-", "b.mp3"}},
    };
    for (const Case& c : cases) {
        const Arguments a = ParseArguments(c.args);
        EXPECT_EQ(a.error, c.error) << c.args.front();
        // The file list is compared only for cases without an error.
        if (c.error.empty()) { EXPECT_EQ(a.files, c.files); }
    }
}

TEST(HelpTest, EveryContextOpensItsSectionOfTheGuide) {
    // HELP_SOURCE is joined to a literal, so it must expand to a string literal.
    std::ifstream in(HELP_SOURCE "/index.html");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    const char* expected[] = {"player", "playlist", "cd", "internal-memory", "card", "options"};
    // Each context's fragment must also appear as an id in the page, so the link lands on a real
    // section.
    for (int context = kHelpPlayer; context <= kHelpOptions; ++context) {
        const QUrl url = zanto::ui::HelpUrl(context);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.path().endsWith(QStringLiteral("/Help/index.html")));
        EXPECT_EQ(url.fragment().toStdString(), expected[context]);
        EXPECT_NE(page.find("id=\"" + url.fragment().toStdString() + "\""), std::string::npos) << context;
    }
    // An unknown context such as 99 falls back to the player section.
    EXPECT_EQ(zanto::ui::HelpUrl(99).fragment(), QStringLiteral("player"));
}

}  // namespace
