// Every test run has folders of its own: nothing another test (or an earlier run of this one)
// left behind is there, and nothing this run leaves behind reaches another.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/Paths.h"
#include "common/SettingsFile.h"

namespace fs = std::filesystem;

TEST(TestFoldersTest, EachRunStartsWithEmptyFoldersOfItsOwn) {
    const std::string folders[] = {zanto::TempFolder(), zanto::ConfigFolder(), zanto::DataFolder(),
                                   zanto::RuntimeFolder(), fs::temp_directory_path().string(),
                                   fs::path(zanto::SettingsFilePath()).parent_path().string()};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        if (!fs::exists(folder)) continue;  // not made yet: nothing in it either
        for (const auto& entry : fs::directory_iterator(folder)) {
            // The per-user folders inside the temporary and data folders are made on demand.
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() && fs::is_empty(entry.path()) && name.rfind("zanto", 0) == 0) continue;
            ADD_FAILURE() << "left by someone else: " << entry.path();
        }
    }
    // The runtime folder is private, as the toolkit insists.
    struct stat st {};
    ASSERT_EQ(::stat(zanto::RuntimeFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // What this run leaves behind must not be seen by the next one.
    for (const std::string& folder : folders) {
        fs::create_directories(folder);
        std::ofstream(folder + "/left-behind") << "x";
    }
    std::ofstream(zanto::SettingsFilePath()) << "left behind";
}
