// The per-user folder in the shared temporary folder: whoever makes it first must not be able to
// take over the program's files there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/FileInPlace.h"
#include "common/Paths.h"
#include "common/testing/TempDir.h"

using namespace zanto;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for a scope, or removes it with nullptr.
class EnvScope {
public:
    // had_ tells an unset variable apart from one set to empty text, so the destructor can put
    // either back as it was.
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvScope() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the scope; the literals passed here do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// lstat judges a link as itself, never as the folder it points to; only a folder owned by the
// effective user with no group or other permission bits passes.
bool IsPrivateFolderOfMine(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

TEST(PrivateFolderTest, AFolderMadeFirstBySomeoneElseIsNeverUsed) {
    testkit::TempDir tmp;
    // With TMPDIR on a fresh folder, the per-user folder is expected at tmp/zanto-<uid>, where
    // each case plants its trap before the code under test looks.
    EnvScope tmpdir("TMPDIR", tmp.Path().c_str());
    EnvScope testTmp("ZANTO_TEST_TMP", nullptr);
    const std::string folder = tmp / ("zanto-" + std::to_string(::getuid()));
    const std::string elsewhere = tmp / "elsewhere";

    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"open to everyone", [&] { fs::create_directory(folder); ::chmod(folder.c_str(), 0777); },
         "is open to other users (mode 0777)"},
        {"open to the group", [&] { fs::create_directory(folder); ::chmod(folder.c_str(), 0750); },
         "is open to other users (mode 0750)"},
        {"a link to a folder", [&] {
             fs::create_directory(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             fs::create_directory_symlink(elsewhere, folder);
         }, "is a link"},
        {"a file", [&] { std::ofstream(folder) << "x"; }, "is not a folder"},
        // Only root can make a folder that belongs to another user.
        {"another user's", [&] {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             // Without root the chown is skipped, so this case plants a private folder of this
             // user's own, and it must be accepted: problem is nullptr and the loop expects an
             // empty string.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
             }
         }, ::geteuid() == 0 ? "belongs to another user (uid 4242)" : nullptr},
    };
    // Four cases are refused for an ordinary user, five for root.
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing. remove_all on a link removes only the link, so elsewhere
        // is removed on its own.
        fs::remove_all(folder);
        fs::remove_all(elsewhere);
        c.plant();
        const std::string problem = PrivateFolderProblem(folder);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(problem.rfind(folder, 0), 0u) << "names the folder: " << problem;
        // Even with the trap in place, both calls must hand out a different folder that is private
        // to this user.
        for (const std::string& used : {PrivateTempFolder(), TempFolder()}) {
            EXPECT_NE(used, folder);
            EXPECT_TRUE(IsPrivateFolderOfMine(used)) << used;
        }
        ++refused;
    }
    std::printf("per-user folder: %d takeover cases refused\n", refused);

    // A folder of this user's own, private, is used; a missing one is made private.
    fs::remove_all(folder);
    // With the folder gone, the check makes it, and it must come out owned by the effective user
    // and closed to others.
    EXPECT_EQ(PrivateFolderProblem(folder), "");
    EXPECT_TRUE(IsPrivateFolderOfMine(folder));
    EXPECT_EQ(TempFolder(), folder);
}

TEST(PrivateFolderTest, FilesPutInPlaceNeverFollowAPlantedLink) {
    testkit::TempDir tmp;
    const std::string victim = tmp / "victim";
    std::ofstream(victim) << "precious";
    const std::string path = tmp / "Track1.cda";
    fs::create_symlink(victim, path);

    // The name is a link to victim. After a committed write with replace, the victim still reads
    // "precious" and the name is a plain 3-byte file, so the commit replaces the link itself
    // instead of writing through it.
    FileInPlace file(path);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit(true));
    std::ifstream in(victim);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "precious");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fs::file_size(path), 3u);

    // Without replace an existing name is left alone; an unfinished file never takes the name.
    {
        FileInPlace second(path);
        ASSERT_TRUE(second.Open());
        // With replace off, an existing name makes Commit fail and Error() report EEXIST.
        EXPECT_FALSE(second.Commit(false));
        EXPECT_EQ(second.Error(), EEXIST);
    }
    {
        // torn goes out of scope without Commit, so its bytes must never appear under the name.
        FileInPlace torn(tmp / "torn.mp3");
        ASSERT_TRUE(torn.Open());
        ASSERT_TRUE(torn.Write("abc", 3));
    }
    EXPECT_FALSE(fs::exists(tmp / "torn.mp3"));
    // Nothing but the two names is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 2);
}

}  // namespace
