// Another program's memory commands, sent to the frame as "MxZantoInterface" with the record, and
// the end-of-download status sent back to the sender.
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/testing/MusicFixtures.h"
#include "common/ui/CopyData.h"
#include "common/testing/WordPairEvent.h"
#include "common/ui/ZantoCommandRequest.h"
#include "memview/window/MediaCommand.h"
#include "memview/window/tests/MemViewFixture.h"

namespace zanto::memview::testing {
namespace {

class CommandTest : public MemViewTest {
protected:
    // The command as the command socket hands it over: the answer word, or kMxAnswerLater.
    ui::ZantoCommandAnswer Post(CMediaMemoryFrm* frame, uint32_t command, uint32_t memory, const std::string& path = {},
                                uint32_t kind = ui::kMediaCopyDataId) {
        return PostCommand(frame, &receiver_, command, memory, path, kind);
    }
    // The answer word, waited for when it comes later.
    uint32_t Send(CMediaMemoryFrm* frame, uint32_t command, uint32_t memory, const std::string& path = {},
                  uint32_t kind = ui::kMediaCopyDataId) {
        const size_t before = receiver_.answers.size();
        const ui::ZantoCommandAnswer now = Post(frame, command, memory, path, kind);
        if (!now.later) return now.word;
        if (!Pump([&] { return receiver_.answers.size() > before; })) return 0xDEADBEEF;
        return receiver_.answers.back();
    }
    ProgramSender receiver_;
};

TEST_F(CommandTest, DownloadRunsSilentlyAndReportsTheEnd) {
    PutOnPlayer(MemoryType::Internal, {Mp3("old.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(11);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    const std::string path = Mp3("New Song.mp3", 70000);
    EXPECT_EQ(Send(frame, kCmdMediaDownload, 1, path), 1u);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(frame->ActiveView(), view);
    ASSERT_TRUE(Pump([&] { return !receiver_.statuses.empty(); }));
    EXPECT_EQ(receiver_.statuses, std::vector<uint32_t>{kStatusDone});
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(view->Silent());
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"old.mp3", "New Song.mp3"}));
    EXPECT_TRUE(Boxes::Get().texts.empty());

    // The same file again replaces it without a question.
    EXPECT_EQ(Send(frame, kCmdMediaDownload, 1, path), 1u);
    ASSERT_TRUE(Pump([&] { return receiver_.statuses.size() == 2; }));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"old.mp3", "New Song.mp3"}));
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

// The download another program started runs behind its box without a loop of the box's own: the
// program's one event loop keeps serving while it runs.
TEST_F(CommandTest, ACommandsDownloadRunsInTheProgramsOwnLoop) {
    CMediaMemoryFrm* frame = Open(11);
    player_->SetSpeedLimit(3'000'000);
    ASSERT_EQ(Send(frame, kCmdMediaDownload, 1, Mp3("big.mp3", 1500000)), 1u);
    int deepest = 0, busyTicks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((Send(frame, kCmdMediaStatus, 1) & 0xFFFF) != kStatusBusy) return;
        ++busyTicks;
        deepest = std::max(deepest, QThread::currentThread()->loopLevel());
    });
    poll.start(1);
    ASSERT_TRUE(Pump([&] { return !receiver_.statuses.empty(); }));
    EXPECT_GT(busyTicks, 0);
    EXPECT_EQ(deepest, 0);  // the test pumps without a loop: any level is the box's own
    EXPECT_EQ(receiver_.statuses, std::vector<uint32_t>{kStatusDone});
    EXPECT_EQ(PlayerNames(MemoryType::Internal), std::vector<std::string>{"big.mp3"});
}

TEST_F(CommandTest, DownloadConvertsMusicThatIsNotMpegAudio) {
    if (!testkit::HaveEncoder("flac")) GTEST_SKIP() << "ffmpeg cannot make FLAC files";
    CMediaMemoryFrm* frame = Open(11);
    const std::string flac = dir_.Path() + "/Other Song.flac";
    ASSERT_TRUE(testkit::MakeMusic(flac, testkit::MusicFormats()[0]));
    EXPECT_EQ(Send(frame, kCmdMediaDownload, 1, flac), 1u);
    ASSERT_TRUE(Pump([&] { return !receiver_.statuses.empty(); }));
    EXPECT_EQ(receiver_.statuses, std::vector<uint32_t>{kStatusDone});
    EXPECT_EQ(PlayerNames(MemoryType::Internal), std::vector<std::string>{"Other Song.mp3"});
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(CommandTest, QueriesAnswerWithTheirWords) {
    PutOnPlayer(MemoryType::Internal, {Mp3("Track One.mp3", 40000)});
    CMediaMemoryFrm* frame = Open(11);
    EXPECT_EQ(Send(frame, kCmdMediaStatus, 1), kStatusDone);
    EXPECT_EQ(Send(frame, kCmdMediaTotalBytes, 1), 1536u * 32768);
    EXPECT_EQ(Send(frame, kCmdMediaTotalBytes, 2), 1024u * 32768);
    const uint32_t free = Send(frame, kCmdMediaFreeBytes, 1);
    EXPECT_GT(free, 0u);
    EXPECT_LT(free, 1536u * 32768);
    EXPECT_EQ(Send(frame, kCmdMediaConnected, 1), 1u);
    EXPECT_EQ(Send(frame, kCmdMediaFind, 1, "/somewhere/else/TRACK ONE.MP3"), 1u);
    EXPECT_EQ(Send(frame, kCmdMediaFind, 1, "C:\\Music\\Track One.mp3"), 1u);
    EXPECT_EQ(Send(frame, kCmdMediaFind, 1, "Track Two.mp3"), 0u);
    EXPECT_EQ(Send(frame, kCmdMediaCancel, 1), kStatusDone);
    EXPECT_EQ(Send(frame, kCmdMediaDownload, 1, dir_.Path() + "/gone.mp3"), (16u << 16) | kStatusError);
    EXPECT_EQ(Send(frame, kCmdMediaDownload, 1, dir_.Path()), (16u << 16) | kStatusError);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(Send(frame, 9, 1), 0u);
    EXPECT_EQ(Send(frame, kCmdMediaStatus, 1, {}, 0x1235), 0u);  // another kind of record

    // An internal-only frame has no card.
    CMediaMemoryFrm* internal = Open(1 | 4);
    EXPECT_EQ(Send(internal, kCmdMediaFreeBytes, 2), kAnswerNoBytes);
    EXPECT_EQ(Send(internal, kCmdMediaFind, 2, "x.mp3"), kAnswerFindMissing);
    EXPECT_EQ(Send(internal, kCmdMediaDownload, 2, "x.mp3"), kAnswerBusyOrMissing);
    EXPECT_EQ(Send(internal, kCmdMediaInitialize, 2), kAnswerBusyOrMissing);
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

// A word pair under the command's name (sender and a record's address, as a stray sender might put
// them) is no command: the frame leaves it alone and nobody hears from it.
TEST_F(CommandTest, AWordPairUnderTheCommandsNameIsIgnored) {
    PutOnPlayer(MemoryType::Internal, {Mp3("old.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(11);
    const std::string raw = EncodeMediaCommand(kCmdMediaDownload, 1, Mp3("new.mp3", 9000));
    const struct {
        uint32_t kind, size;
        const void* data;
    } record{ui::kMediaCopyDataId, static_cast<uint32_t>(raw.size()), raw.data()};
    testkit::WordPairEvent words(ui::kMxZantoInterface, reinterpret_cast<uintptr_t>(static_cast<QObject*>(&receiver_)),
                                 reinterpret_cast<intptr_t>(&record));
    QApplication::sendEvent(frame, &words);
    // A download taken up would have started its silent read at once.
    EXPECT_FALSE(frame->ViewOf(MemoryType::Internal)->Silent());
    EXPECT_FALSE(frame->AnyBusy());
    QApplication::processEvents();
    EXPECT_TRUE(receiver_.answers.empty());
    EXPECT_TRUE(receiver_.statuses.empty());
    // The typed command still works.
    EXPECT_EQ(Send(frame, kCmdMediaStatus, 1), kStatusDone);
}

// The person's additions wait unsent while another program asks about the player: the questions
// are answered from the player as it is, the waiting rows stay, and Download then stores them.
TEST_F(CommandTest, QueriesKeepTheWaitingAdditions) {
    PutOnPlayer(MemoryType::Internal, {Mp3("old.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(11);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    ASSERT_TRUE(Read(view));
    const uint32_t freeOnPlayer = view->FreeBlocks() * kBlockSize;
    view->Queues().localPaths = {Mp3("new.mp3", 70000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    const std::vector<std::string> planned{"old.mp3", "new.mp3"};
    ASSERT_EQ(RowNames(view), planned);

    const struct {
        uint32_t command;
        std::string path;
        uint32_t answer;
    } cases[] = {
        {kCmdMediaFreeBytes, {}, freeOnPlayer},
        {kCmdMediaTotalBytes, {}, 1536u * 32768},
        {kCmdMediaConnected, {}, 1},
        {kCmdMediaFind, "old.mp3", 1},
        {kCmdMediaFind, "new.mp3", 0},  // not on the player yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " " << c.path);
        EXPECT_EQ(Send(frame, c.command, 1, c.path), c.answer);
        EXPECT_EQ(RowNames(view), planned);
        EXPECT_EQ(view->List()->ItemImage(1), kIconWaiting);
    }
    EXPECT_EQ(view->LastError(), DeviceError::None);
    EXPECT_TRUE(Boxes::Get().texts.empty());

    EXPECT_EQ(DownloadNow(view), DeviceError::None);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), planned);
    EXPECT_LT(Send(frame, kCmdMediaFreeBytes, 1), freeOnPlayer);
}

// Find while the view works answers at once from the entries stored on the player, as last
// shown: an entry still waiting to be sent is not there yet, until the download has stored it.
TEST_F(CommandTest, FindWhileBusyCountsOnlyStoredEntries) {
    PutOnPlayer(MemoryType::Internal, {Mp3("old.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(11);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    ASSERT_TRUE(Read(view));
    view->Queues().localPaths = {Mp3("new.mp3", 70000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    // The download is held on the link: the view stays busy while the questions come.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [this] { clock_.Release(); });
    player_->SetSpeedLimit(2'000'000);
    clock_.Hold();
    safety.start(3000);
    view->OnCommand(kCmdDownload);
    ASSERT_TRUE(view->Busy());
    const struct {
        const char* name;
        uint32_t answer;
    } cases[] = {{"NEW.MP3", 0}, {"old.mp3", 1}, {"other.mp3", 0}};
    for (const auto& c : cases) EXPECT_EQ(Post(frame, kCmdMediaFind, 1, c.name), ui::ZantoCommandAnswer{c.answer}) << c.name;
    EXPECT_TRUE(view->Busy());
    safety.stop();
    clock_.Release();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"old.mp3", "new.mp3"}));
    EXPECT_EQ(Send(frame, kCmdMediaFind, 1, "new.mp3"), 1u);
}

// A question the unplugged player cannot answer leaves the waiting rows too, without a box.
TEST_F(CommandTest, AFailedQueryKeepsTheWaitingAdditions) {
    CMediaMemoryFrm* frame = Open(11);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    ASSERT_TRUE(Read(view));
    view->Queues().localPaths = {Mp3("new.mp3", 70000)};
    ASSERT_TRUE(view->ProcessAdditions(-1));
    player_->DisconnectAfter(0);
    EXPECT_EQ(Send(frame, kCmdMediaFreeBytes, 1), kAnswerNoBytes);
    EXPECT_NE(view->LastError(), DeviceError::None);
    EXPECT_EQ(RowNames(view), std::vector<std::string>{"new.mp3"});
    EXPECT_TRUE(view->Device().ImageChanged());
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(CommandTest, InitializeRunsWithoutQuestions) {
    PutOnPlayer(MemoryType::Card, {Mp3("a.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(11);
    EXPECT_EQ(Send(frame, kCmdMediaInitialize, 2), kStatusDone);
    EXPECT_TRUE(PlayerNames(MemoryType::Card).empty());
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(CommandTest, AnUnpluggedPlayerGivesErrorWords) {
    CMediaMemoryFrm* frame = Open(11);
    player_->DisconnectAfter(0);
    EXPECT_EQ(Send(frame, kCmdMediaConnected, 1), 0u);
    const uint32_t word = Send(frame, kCmdMediaDownload, 1, Mp3("a.mp3", 9000));
    EXPECT_EQ(word & 0xFFFF, kStatusError);
    EXPECT_NE(word >> 16, 0u);
    EXPECT_EQ(Send(frame, kCmdMediaFreeBytes, 1), kAnswerNoBytes);
    EXPECT_EQ(Send(frame, kCmdMediaFind, 1, "a.mp3") & 0xFFFF, 0u);
    EXPECT_NE(Send(frame, kCmdMediaFind, 1, "a.mp3"), 0u);
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(CommandTest, StatusDuringADownloadAndAfterACancel) {
    CMediaMemoryFrm* frame = Open(11);
    player_->SetSpeedLimit(3'000'000);
    ASSERT_EQ(Send(frame, kCmdMediaDownload, 1, Mp3("big.mp3", 3000000)), 1u);
    // The download runs in its box's event loop: the other program's queries arrive meanwhile.
    uint32_t during = 0, second = 0, connected = 0, cancel = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const uint32_t word = Send(frame, kCmdMediaStatus, 1);
        if ((word & 0xFFFF) != kStatusBusy || (word >> 16) == 0) return;
        during = word;
        second = Send(frame, kCmdMediaDownload, 1, "x.mp3");
        connected = Send(frame, kCmdMediaConnected, 1);
        cancel = Send(frame, kCmdMediaCancel, 1);
        poll.stop();
    });
    poll.start(2);
    ASSERT_TRUE(Pump([&] { return !receiver_.statuses.empty(); }));
    EXPECT_EQ(during & 0xFFFF, kStatusBusy);
    EXPECT_LE(during >> 16, 100u);
    EXPECT_EQ(second, kAnswerBusyOrMissing);  // one at a time
    EXPECT_EQ(connected, 1u);
    EXPECT_EQ(cancel, kStatusDone);
    EXPECT_EQ(receiver_.statuses[0], (12u << 16) | kStatusDone);
    EXPECT_TRUE(PlayerNames(MemoryType::Internal).empty());
    EXPECT_EQ(Send(frame, kCmdMediaStatus, 1), kStatusDone);  // a cancel is no error
}

// A download that stores nothing never reports "done": no room, too many files and a file that is
// not MPEG audio are answered with their error at once, and the status command keeps returning it,
// also across the reads of other commands, until a command that clears it.
TEST_F(CommandTest, ADownloadThatStoresNothingSaysWhy) {
    struct Case {
        const char* what;
        std::function<std::string()> file;
        DeviceError error;
    };
    const Case cases[] = {
        {"memory full", [&] { return Mp3("huge.mp3", 1025u * 32768); }, DeviceError::NoSpace},
        {"not MPEG audio", [&] {
             const std::string path = dir_.Path() + "/notes.mp3";
             std::ofstream(path) << "plain text, no frames\n";
             return path;
         }, DeviceError::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaMemoryFrm* frame = Open(11);
        const uint32_t word = (uint32_t(c.error) << 16) | kStatusError;
        EXPECT_EQ(Send(frame, kCmdMediaDownload, 2, c.file()), word);
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_EQ(Send(frame, kCmdMediaStatus, 2), word);
        EXPECT_NE(Send(frame, kCmdMediaFreeBytes, 2), kAnswerNoBytes);  // reads the player again
        EXPECT_EQ(Send(frame, kCmdMediaStatus, 2), word);                     // and the error stays
        EXPECT_EQ(Send(frame, kCmdMediaConnected, 2), 1u);                    // this one clears it
        EXPECT_EQ(Send(frame, kCmdMediaStatus, 2), kStatusDone);
        EXPECT_TRUE(PlayerNames(MemoryType::Card).empty());
        EXPECT_TRUE(receiver_.statuses.empty());
        delete frame;
    }
    // Too many files: the play list holds 50 already.
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(Mp3("f" + std::to_string(i) + ".mp3", 3000));
    PutOnPlayer(MemoryType::Card, fifty);
    ASSERT_EQ(PlayerNames(MemoryType::Card).size(), 50u);
    CMediaMemoryFrm* frame = Open(11);
    EXPECT_EQ(Send(frame, kCmdMediaDownload, 2, Mp3("one more.mp3", 3000)), (uint32_t(DeviceError::TooManyFiles) << 16) | kStatusError);
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

// A cancel that arrives after the download was taken but before it started (the player is read
// first) stops it: the end word is cancelled (12 in the high word), never a plain "done", and
// nothing is stored.
TEST_F(CommandTest, ACancelBeforeTheDownloadStartsStopsIt) {
    CMediaMemoryFrm* frame = Open(11);
    ASSERT_EQ(Post(frame, kCmdMediaDownload, 1, Mp3("a.mp3", 90000)), ui::kMxAnswerLater);
    EXPECT_EQ(Send(frame, kCmdMediaCancel, 1), kStatusDone);
    ASSERT_TRUE(Pump([&] { return !receiver_.statuses.empty(); }));
    EXPECT_EQ(receiver_.answers, std::vector<uint32_t>{1});
    EXPECT_EQ(receiver_.statuses, std::vector<uint32_t>{(12u << 16) | kStatusDone});
    EXPECT_TRUE(PlayerNames(MemoryType::Internal).empty());
    // The next download is a new job and goes through.
    ASSERT_EQ(Send(frame, kCmdMediaDownload, 1, Mp3("b.mp3", 9000)), 1u);
    ASSERT_TRUE(Pump([&] { return receiver_.statuses.size() == 2; }));
    EXPECT_EQ(receiver_.statuses[1], kStatusDone);
    EXPECT_EQ(PlayerNames(MemoryType::Internal), std::vector<std::string>{"b.mp3"});
}

// The words of the other commands where they report a failure: the error in the high word, and
// whether the command clears the view's last error afterwards.
TEST_F(CommandTest, FailureWordsAndWhichCommandsClearTheError) {
    struct Case {
        uint32_t command;
        uint32_t answer;  // with the player unplugged
        bool clears;
    };
    const uint32_t notConnected = uint32_t(DeviceError::NotConnected) << 16;
    const Case cases[] = {
        {kCmdMediaDownload, notConnected | kStatusError, true},
        {kCmdMediaFreeBytes, kAnswerNoBytes, false},
        {kCmdMediaTotalBytes, kAnswerNoBytes, false},
        {kCmdMediaInitialize, notConnected | kStatusError, true},
        {kCmdMediaConnected, 0u, true},
        {kCmdMediaFind, notConnected, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CMediaMemoryFrm* frame = Open(11);
        player_->DisconnectAfter(0);
        EXPECT_EQ(Send(frame, c.command, 1, Mp3("a.mp3", 9000)), c.answer);
        EXPECT_EQ(Send(frame, kCmdMediaStatus, 1), c.clears ? kStatusDone : (notConnected | kStatusError));
        player_->Reconnect();
        delete frame;
    }
    EXPECT_TRUE(Boxes::Get().texts.empty());
}

TEST_F(CommandTest, ASenderThatWentAwayIsNotCalled) {
    CMediaMemoryFrm* frame = Open(11);
    auto* sender = new ProgramSender;
    // Answered once the player has been read.
    ASSERT_EQ(PostCommand(frame, sender, kCmdMediaDownload, 1, Mp3("a.mp3", 9000)), ui::kMxAnswerLater);
    ASSERT_TRUE(Pump([&] { return !sender->answers.empty(); }));
    ASSERT_EQ(sender->answers, std::vector<uint32_t>{1});
    delete sender;
    ASSERT_TRUE(Pump([&] { return frame->isEnabled(); }));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3"}));
}

// Another program's download arrives while the person's overwrite question is up: the question is
// not asked a second time (a second box's answer would find nothing or another item to act on),
// and the one answer the person gives still overwrites the file it named.
TEST_F(CommandTest, ADownloadWhileAnOverwriteQuestionIsUpAsksNoSecondTime) {
    PutOnPlayer(MemoryType::Internal, {Mp3("A.mp3", 9000)});
    CMediaMemoryFrm* frame = Open(1);
    CMediaMemoryView* view = frame->ViewOf(MemoryType::Internal);
    ASSERT_TRUE(Read(view));
    std::filesystem::create_directories(dir_.Path() + "/new");
    const std::string newA = dir_.Path() + "/new/A.mp3";
    std::filesystem::copy_file(Mp3("a-new.mp3", 12000, 6), newA);
    Boxes::Get().holdOpen = true;
    view->Queues().localPaths = {newA};
    view->ProcessAdditions(-1);
    ASSERT_EQ(Boxes::Get().open, 1);

    EXPECT_EQ(Send(frame, kCmdMediaDownload, 1, Mp3("B.mp3", 9000, 2)), 1u);
    ASSERT_TRUE(Pump([&] { return !receiver_.statuses.empty(); }));
    EXPECT_EQ(Boxes::Get().open, 1);
    EXPECT_EQ(std::count(Boxes::Get().texts.begin(), Boxes::Get().texts.end(), "File 'A.mp3' already exist.\nOverwrite it?"), 1);

    ASSERT_TRUE(AnswerOpenBox(view, ui::kIdYes));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Boxes::Get().open, 0);
    const std::vector<std::string> names = ImageNames(view);
    EXPECT_EQ(std::count(names.begin(), names.end(), "A.mp3"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "B.mp3"), 1);
}

}  // namespace
}  // namespace zanto::memview::testing
