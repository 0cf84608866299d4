// libFuzzer target for playlist files: a list of any bytes loads without a stray read, only names of
// existing files and folders (full, or relative to the current folder) become entries, and a list
// saved from those entries loads back to the same entries.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/testing/TempDir.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/playlist/PlaylistFiles.h"

namespace {

class AnswerOk final : public zanto::playlist::PlaylistMessages {
public:
    int Show(const std::string&, unsigned) override { return zanto::playlist::kAnswerOk; }
};

// A folder with a few files for relative lines to name; the process works inside it.
const zanto::testkit::TempDir& Folder() {
    static zanto::testkit::TempDir dir;
    static const bool made = [] {
        std::filesystem::create_directory(dir / "sub");
        const char frame[] = "\xFF\xFB\x90\x64";
        std::ofstream(dir / "a.mp3", std::ios::binary) << std::string(frame, 4) << std::string(400, '\0');
        std::ofstream(dir / "b c.wav", std::ios::binary) << "RIFF";
        std::ofstream(dir / "sub/d.m3u", std::ios::binary) << "../a.mp3\n";
        return ::chdir(dir.Path().c_str()) == 0;
    }();
    if (!made) std::abort();
    return dir;
}

std::vector<std::string> Paths(const zanto::player::PlayQueue& queue) {
    std::vector<std::string> paths;
    for (const auto& entry : queue.Entries()) paths.push_back(entry.path);
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zanto;
    const testkit::TempDir& dir = Folder();
    const std::string list = dir / "in.pst";
    std::ofstream(list, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    FakeClock clock;
    AnswerOk messages;
    player::PlayQueue queue(clock);
    playlist::PlaylistFiles files(queue, messages);
    const int end = files.LoadPlaylistFile(list, -1);
    if (end != queue.Count()) std::abort();
    for (const std::string& path : Paths(queue))
        // Relative names stay as written and are found from the current folder.
        if (struct stat st {}; path.empty() || ::stat(path.c_str(), &st) != 0) std::abort();

    // The same entries saved in either format and loaded again.
    const std::string saved = dir / "out.pst";
    files.Save(saved);
    player::PlayQueue reloaded(clock);
    playlist::PlaylistFiles reader(reloaded, messages);
    reader.AddPath(saved, -1);
    if (Paths(reloaded) != Paths(queue)) std::abort();
    files.Save(dir / "out.m3u");
    reader.AddPath(dir / "out.m3u", 0);
    return 0;
}
