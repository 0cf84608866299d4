// The memory window never waits on a person or the player: its boxes open without a loop of their
// own, the player is read and written on the view's device thread while the window goes on, other
// programs' commands are answered when that work has ended, and a question asked while the
// directory can change applies to the entry it names.
#include <QAbstractEventDispatcher>
#include <QFileDialog>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/testing/LoadGate.h"
#include "common/testing/MusicFixtures.h"
#include "common/ui/CopyData.h"
#include "common/ui/ZantoCommandRequest.h"
#include "memview/link/device/StringTable.h"
#include "memview/link/transfer/Converter.h"
#include "memview/window/MediaCommand.h"
#include "memview/window/TransferDialog.h"
#include "memview/window/tests/MemViewFixture.h"

namespace zanto::memview::testing {
namespace {

// The deepest event loop that processed anything while the probe lived. The tests pump without a
// loop of their own, so any level above 0 is a loop something ran nested (a dialog's exec()).
class LoopDepth {
public:
    LoopDepth() {
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &context_,
                         [this] { deepest = std::max(deepest, QThread::currentThread()->loopLevel()); });
    }
    int deepest = 0;

private:
    QObject context_;
};

// Counts the turns of the event loop while it lives.
class Ticks {
public:
    Ticks() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++count; });
        timer_.start(1);
    }
    int count = 0;

private:
    QTimer timer_;
};

class NeverWaitsTest : public MemViewTest {
protected:
    NeverWaitsTest() {
        safety_.setSingleShot(true);
        QObject::connect(&safety_, &QTimer::timeout, [this] { clock_.Release(); });
    }

    // Holds the device and transfer threads at their next pause of the link until Release; a
    // safety timer lets them go should something wait for them on the window's thread.
    void HoldThePlayer() {
        player_->SetSpeedLimit(2'000'000);  // the pacing sleeps, where the clock holds the threads
        clock_.Hold();
        safety_.start(3000);
    }
    void Release() {
        safety_.stop();
        clock_.Release();
    }

    ProgramSender sender_;
    QTimer safety_;
};

// The boxes of a drop's address list, Download, Upload and Initialize open window-modal and the
// work goes on in their continuations: no loop runs nested while they are up.
TEST_F(NeverWaitsTest, BoxesOpenWithoutALoopOfTheirOwn) {
    struct Case {
        const char* what;
        std::function<void(CMediaMemoryView*)> act;
        std::vector<std::string> player;  // what the player holds afterwards
    };
    const std::string a = Mp3("a.mp3", 40000), b = Mp3("b.mp3", 30000, 2);
    const std::string out = dir_.Path() + "/out";
    std::filesystem::create_directories(out);
    std::ofstream(dir_.Path() + "/list.m3u") << b << "\n";
    settings::WriteM3u(true);
    const Case cases[] = {
        {"a dropped address list", [&](CMediaMemoryView* view) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir_.Path() + "/list.m3u"))});
             view->ReadDrop(&mime, -1);
             QApplication::processEvents();  // the drop's processing is posted
             ASSERT_TRUE(Settle());
             EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3"}));
         }, {"a.mp3"}},
        {"Download", [&](CMediaMemoryView* view) {
             view->Queues().localPaths = {b};
             ASSERT_TRUE(view->ProcessAdditions(-1));
             view->OnCommand(kCmdDownload);
         }, {"a.mp3", "b.mp3"}},
        {"Upload", [&](CMediaMemoryView* view) {
             view->List()->SetItemSelected(0, true);
             view->UploadTo(out);
         }, {"a.mp3"}},
        {"Initialize", [&](CMediaMemoryView* view) { view->OnCommand(kCmdInitialize); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(NewDevice(MemoryType::Internal)->InitializeQuick());
        PutOnPlayer(MemoryType::Internal, {a});
        CMediaMemoryFrm* frame = Open(1);
        CMediaMemoryView* view = frame->Views()[0];
        ASSERT_TRUE(Read(view));
        LoopDepth depth;
        c.act(view);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(depth.deepest, 0);
        EXPECT_EQ(PlayerNames(MemoryType::Internal), c.player);
        delete frame;
    }
    EXPECT_EQ(std::filesystem::file_size(out + "/a.mp3"), 40000u);  // the upload's copy
}

// Another program's commands that need the player are answered once the device thread has done
// the work; meanwhile the window's event loop runs, and nothing runs nested.
TEST_F(NeverWaitsTest, CommandsNeedingThePlayerAreAnsweredWhenItsWorkEnds) {
    struct Case {
        uint32_t command;
        std::string path;
        uint32_t answer;
    };
    const std::string song = Mp3("Song.mp3", 40000);
    const Case cases[] = {
        {kCmdMediaTotalBytes, {}, 1536u * 32768},
        {kCmdMediaConnected, {}, 1},
        {kCmdMediaFind, "SONG.MP3", 1},
        {kCmdMediaFind, "other.mp3", 0},
        {kCmdMediaDownload, Mp3("New.mp3", 9000, 3), 1},
        {kCmdMediaInitialize, {}, kStatusDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(NewDevice(MemoryType::Internal)->InitializeQuick());
        PutOnPlayer(MemoryType::Internal, {song});
        CMediaMemoryFrm* frame = Open(11);
        sender_.answers.clear();
        LoopDepth depth;
        HoldThePlayer();
        EXPECT_EQ(PostCommand(frame, &sender_, c.command, 1, c.path), ui::kMxAnswerLater);
        Ticks ticks;
        EXPECT_TRUE(Pump([&] { return ticks.count >= 5; }, 2000));  // the window goes on
        EXPECT_TRUE(sender_.answers.empty());                       // while the player is held
        Release();
        ASSERT_TRUE(Pump([&] { return !sender_.answers.empty(); }));
        EXPECT_EQ(sender_.answers, std::vector<uint32_t>{c.answer});
        ASSERT_TRUE(Settle());
        EXPECT_EQ(depth.deepest, 0);
        delete frame;
    }
    EXPECT_EQ(sender_.statuses, std::vector<uint32_t>{kStatusDone});  // the download's end
    EXPECT_TRUE(PlayerNames(MemoryType::Internal).empty());            // the last one initialized
}

// The write that follows Delete and Rename of a stored entry, and the memory's format check of
// Initialize, run on the device thread: the view is busy and the window goes on until it ends.
TEST_F(NeverWaitsTest, WritesAndTheFormatCheckRunOffTheWindowsThread) {
    struct Case {
        const char* what;
        std::function<void(CMediaMemoryView*)> act;
        std::vector<std::string> player;
    };
    settings::WriteWarning(false);
    const Case cases[] = {
        {"delete", [](CMediaMemoryView* view) {
             view->List()->SetItemSelected(0, true);
             view->OnCommand(kCmdDelete);
         }, {"b.mp3"}},
        {"rename", [](CMediaMemoryView* view) { view->Rename(1, QStringLiteral("renamed.mp3")); }, {"a.mp3", "renamed.mp3"}},
        {"initialize", [](CMediaMemoryView* view) { view->OnCommand(kCmdInitialize); }, {}},
    };
    const std::vector<std::string> files = {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000, 2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(NewDevice(MemoryType::Internal)->InitializeQuick());
        PutOnPlayer(MemoryType::Internal, files);
        CMediaMemoryFrm* frame = Open(1);
        CMediaMemoryView* view = frame->Views()[0];
        ASSERT_TRUE(Read(view));
        HoldThePlayer();
        c.act(view);
        // Busy on the device thread, with no box up yet: the link is held, the loop runs.
        int heldTurns = 0;
        Ticks ticks;
        EXPECT_TRUE(Pump([&] {
            if (view->Busy() && TransferDialog::Running() == nullptr && Boxes::Get().open == 0) ++heldTurns;
            return ticks.count >= 5 && heldTurns >= 5;
        }, 2000));
        Release();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(PlayerNames(MemoryType::Internal), c.player);
        EXPECT_EQ(RowNames(view), c.player);
        delete frame;
    }
}

// Open's overwrite question opens without waiting and names the entry it asks about: when that
// entry moved or went while the question was up, Yes replaces it where it is, or removes nothing.
TEST_F(NeverWaitsTest, OpensOverwriteQuestionNamesItsEntry) {
    struct Case {
        const char* what;
        bool entryGoes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"the entry moved meanwhile", false, {"a.mp3", "c.mp3", "b.mp3"}},
        {"the entry went meanwhile", true, {"a.mp3", "c.mp3", "b.mp3"}},
    };
    const std::vector<std::string> files = {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000, 2), Mp3("c.mp3", 9000, 3)};
    const std::string folder = dir_.Path() + "/new";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Mp3("b-new.mp3", 12000, 6), folder + "/b.mp3");
    settings::WriteLodir(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaMemoryFrm* frame = Open(1);
        CMediaMemoryView* view = frame->Views()[0];
        ASSERT_TRUE(Read(view));
        view->Queues().localPaths.assign(files.begin(), files.end());  // waiting: no player write
        ASSERT_TRUE(view->ProcessAdditions(-1));
        ASSERT_TRUE(Settle());
        Boxes::Get() = Boxes();
        Boxes::Get().holdOpen = true;
        // The file dialog is the person's own: it picks the new b.mp3.
        QTimer::singleShot(0, [folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(folder + "/b.mp3"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        view->OnCommand(kCmdOpen);
        ASSERT_EQ(Boxes::Get().open, 1);  // the question is up, nothing waited for it
        EXPECT_EQ(Boxes::Get().texts, std::vector<std::string>{"File 'b.mp3' already exist.\nOverwrite it?"});
        EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
        view->List()->clearSelection();
        view->List()->SetItemSelected(1, true);
        if (c.entryGoes)
            view->DeleteEntries(view->SelectedIds());
        else
            view->MoveUp();
        ASSERT_TRUE(AnswerOpenBox(view, ui::kIdYes));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(RowNames(view), c.rows);
        EXPECT_EQ(ImageNames(view), c.rows);
        const int newB = static_cast<int>(std::find(c.rows.begin(), c.rows.end(), "b.mp3") - c.rows.begin());
        EXPECT_EQ(view->Device().Entry(newB)->size, 12000u);
        delete frame;
    }
}

// The first file to convert needs the converter module (some hundred libraries): the view has it
// loaded on its device thread and the additions go on from that file once it is; the window's
// thread never loads it.
TEST_F(NeverWaitsTest, TheConverterIsLoadedOffTheWindowsThread) {
    const testkit::MusicFormat& wave = testkit::MusicFormats()[5];
    if (!testkit::HaveEncoder(wave.encoder)) GTEST_SKIP() << "ffmpeg cannot make WAVE files";
    if (ConverterLoadTried()) GTEST_SKIP() << "the converter was loaded earlier in this process";
    const std::string music = dir_.Path() + "/Other Song.wav";
    ASSERT_TRUE(testkit::MakeMusic(music, wave));
    CMediaMemoryView* view = Open(1)->Views()[0];
    ASSERT_TRUE(Read(view));
    testkit::LoadGate gate;
    view->Queues().localPaths = {Mp3("a.mp3", 9000), music, Mp3("b.mp3", 9000)};
    std::optional<bool> done;
    ASSERT_TRUE(view->ProcessAdditions(-1, [&](bool ok) { done = ok; }));
    EXPECT_EQ(RowNames(view), std::vector<std::string>{"a.mp3"});
    ASSERT_TRUE(Pump([&] { return gate.Holding(); })) << "the converter is not loaded on another thread";
    EXPECT_TRUE(view->Busy());
    EXPECT_FALSE(done.has_value());
    gate.Open();
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    EXPECT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "Other Song.mp3", "b.mp3"}));
    EXPECT_EQ(gate.OnOwnThread(), std::vector<std::string>{});
    ASSERT_EQ(gate.OnOtherThreads().size(), 1u);
    EXPECT_EQ(std::filesystem::path(gate.OnOtherThreads()[0]).filename(), kConverterModuleName);
}

}  // namespace
}  // namespace zanto::memview::testing
