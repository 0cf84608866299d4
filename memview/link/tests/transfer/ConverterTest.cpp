// Finding the converter module: beside the link library in the build tree as when installed, and a
// reason the user can act on, never a crash, when it is missing or not a module at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/convert/ConverterModule.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/TempDir.h"
#include "memview/link/transfer/Converter.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

TEST(ConverterTest, TheProgramsFindTheModuleBesideTheLinkLibrary) {
    const ConverterLoad load = LoadConverter(ConverterFolders());
    ASSERT_NE(load.api, nullptr) << load.problem;
    EXPECT_EQ(load.api->version, ZANTO_CONVERTER_VERSION);
    EXPECT_TRUE(load.problem.empty());
    EXPECT_EQ(Converter(), load.api) << "loaded once for the whole run";
}

TEST(ConverterTest, AMissingOrBrokenModuleIsExplained) {
    TempDir empty, broken;
    ASSERT_TRUE(WriteFile(broken / kConverterModuleName, Bytes(64, 0x5A)));
    struct Case {
        std::vector<std::string> folders;
        const char* problem;
        std::string names;
    } cases[] = {
        {{empty.Path()}, "the converter is not installed (no libzanto_converter.so in ",
         empty.Path()},
        {{}, "the converter is not installed (no libzanto_converter.so in any folder)", ""},
        {{empty.Path(), broken.Path()}, "the converter cannot be loaded (", broken.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const ConverterLoad load = LoadConverter(c.folders);
        EXPECT_EQ(load.api, nullptr);
        EXPECT_EQ(load.problem.rfind(c.problem, 0), 0u) << load.problem;
        EXPECT_NE(load.problem.find(c.names), std::string::npos) << load.problem;
    }
}

}  // namespace
