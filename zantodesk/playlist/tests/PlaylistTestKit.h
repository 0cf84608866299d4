/*
 * Gives the playlist tests a fixture that drives a fake clock into a play queue, and that queue
 * plus a message recorder into the playlist file code, beside a temporary folder. Tests write
 * small MPEG, WAVE or text files through the helpers and hand the paths to the code under test.
 * They then compare the queue's paths, the recorded messages or a file's bytes with what they
 * expect.
 */
#pragma once
// A play queue, a message recorder and a folder of generated media files for the playlist tests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/TempDir.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/playlist/PlaylistFiles.h"

namespace zanto::playlist::testkit {

// Stands in for the playlist's message boxes. Each Show call is kept in order in shown, and every
// call returns answer, which a test sets beforehand to choose the reply.
struct RecordingMessages : PlaylistMessages {
    struct Shown {
        std::string text;
        unsigned type;
    };
    std::vector<Shown> shown;
    int answer = kAnswerOk;
    int Show(const std::string& text, unsigned type) override {
        shown.push_back({text, type});
        return answer;
    }
};

class PlaylistFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so clock must precede queue, and queue and messages
    // must precede files, which take them at construction.
    FakeClock clock;
    player::PlayQueue queue{clock};
    RecordingMessages messages;
    PlaylistFiles files{queue, messages};
    zanto::testkit::TempDir dir;

    std::string Mp3(const std::string& name) {
        const std::string path = dir / name;
        zanto::testkit::WriteFile(path, zanto::testkit::MpegFrames(zanto::testkit::kMp3Header, 8));
        return path;
    }
    std::string Wav(const std::string& name) {
        const std::string path = dir / name;
        zanto::testkit::WriteFile(path, zanto::testkit::WaveFile(1, 2, 44100, 16, zanto::testkit::Bytes(64, 0)));
        return path;
    }
    // The stream opens without truncation flags beyond the default, so an existing file of that
    // name is replaced by content.
    std::string Text(const std::string& name, const std::string& content) {
        const std::string path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The queue's paths in entry order, so a test can compare the whole queue in one expectation.
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const auto& e : queue.Entries()) out.push_back(e.path);
        return out;
    }
};

}  // namespace zanto::playlist::testkit
