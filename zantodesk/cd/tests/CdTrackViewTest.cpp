#include <gtest/gtest.h>

#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "common/cd/CDDevice.h"
#include "common/cd/CDPlayerIni.h"
#include "common/cd/CDTime.h"
#include "common/cd/CDTrackFile.h"
#include "common/cd/PrivateProfile.h"
#include "common/stream/MediaFileStream.h"
#include "common/testing/DiscImage.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/CreateFrameRequest.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/MxListCtrlEx.h"
#include "zantodesk/cd/CdTrackFrame.h"
#include "zantodesk/cd/CdTrackView.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::cd;
namespace fs = std::filesystem;

namespace {

// Stands for the main frame: records the named messages, with the file list of "MxPlayFiles".
class MainFrameStub : public QWidget {
public:
    std::vector<std::vector<std::string>> played;
    std::vector<ui::CreateFrameRequest> created;

protected:
    bool event(QEvent* e) override {
        if (auto* m = ui::MxPlayFilesEvent::As(e, ui::kMxPlayFiles)) {
            EXPECT_EQ(m->request.action, ui::PlayFilesRequest::Action::Play);
            played.push_back(m->request.paths);
            return true;
        }
        if (auto* m = ui::MxCreateFrameEvent::As(e, ui::kMxCreateFrame)) {
            created.push_back(m->request);
            return true;
        }
        return QWidget::event(e);
    }
};

class CdTrackViewTest : public ::testing::Test {
protected:
    QApplication& app = testkit::QtApp();
    testkit::TempDir dir;
    testkit::ScopedVariable runtime{"XDG_RUNTIME_DIR", dir.Path()};
    testkit::ScopedVariable cache{"ZANTO_CDPLAYER_INI", dir / "CDPLAYER.INI"};
    std::string cue = dir / "disc.cue";
    MainFrameStub main;
    std::unique_ptr<CdTrackFrame> frame;
    CdTrackView* view = nullptr;

    void SetUp() override {
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        frame = std::make_unique<CdTrackFrame>(&main, MakeDeviceDrive(cue), dir / "tracks");
        view = frame->View();
    }

    void Insert(const std::vector<testkit::ImageTrack>& tracks) { testkit::WriteDiscImage(dir.Path(), tracks); }
    void Remove() {
        fs::remove(cue);
        fs::remove(dir / "disc.bin");
    }
    std::vector<std::string> Rows(int column) const {
        std::vector<std::string> out;
        for (int i = 0; i < view->List()->ItemCount(); ++i) out.push_back(view->List()->ItemText(i, column).toStdString());
        return out;
    }
    // Until the drive has answered everything asked of it and the view has shown the answers.
    static bool Settle(CdTrackView* v) {
        return testkit::WaitFor([&] {
            QCoreApplication::processEvents();
            return !v->DriveBusy();
        });
    }
    // One tick of the drive watch, answered.
    void Look(CdTrackView* v = nullptr) {
        v = v != nullptr ? v : view;
        v->Refresh();
        ASSERT_TRUE(Settle(v));
    }
    void Play() {
        view->SendToPlayer();
        ASSERT_TRUE(Settle(view));
    }
    uint32_t DiscId() {
        CCDDevice device(Clock::System(), cue, DefaultSinkFactory(), dir / "probe.lock");
        CDDiscInfo info;
        EXPECT_EQ(device.Open(0), 1);
        EXPECT_EQ(device.GetDiscInfo(info), 1);
        return info.discId;
    }
};

}  // namespace

TEST_F(CdTrackViewTest, SkinnedLayoutWithTheHiddenButtons) {
    EXPECT_FALSE(frame->mask().isEmpty());
    EXPECT_TRUE(view->Button(kCdCmdCddb)->isHidden());
    EXPECT_TRUE(view->Button(kCdCmdPreference)->isHidden());
    EXPECT_EQ(view->Button(kCdCmdPlayer)->toolTip(), QStringLiteral("Player"));
    EXPECT_EQ(view->List()->columnWidth(1), 50);
    EXPECT_EQ(view->List()->columnWidth(0), view->List()->width() - 70);
    EXPECT_EQ(view->List()->headerItem()->text(0), QStringLiteral("Tracks"));
    EXPECT_EQ(view->List()->headerItem()->text(1), QStringLiteral("Time"));
    EXPECT_TRUE(view->WatchArmed());
}

TEST_F(CdTrackViewTest, ADiscPutInAndTakenOutBetweenTwoTicks) {
    Look();
    EXPECT_EQ(view->Status(), QString::fromLatin1(kInsertDiscText));
    EXPECT_EQ(view->List()->ItemCount(), 0);
    EXPECT_TRUE(view->WatchArmed());

    Insert({{true, 75 * 187}, {true, 75 * 750}});
    Look();
    EXPECT_TRUE(view->DiscPresent());
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"03:07", "12:30"}));
    EXPECT_EQ(view->Album(), QStringLiteral("New Album"));
    EXPECT_EQ(view->Artist(), QStringLiteral("New Artist"));
    EXPECT_EQ(view->Status(), QStringLiteral(" "));

    Remove();
    Look();
    EXPECT_FALSE(view->DiscPresent());
    EXPECT_EQ(view->List()->ItemCount(), 0);
    EXPECT_EQ(view->Album(), QString());
    EXPECT_EQ(view->Status(), QString::fromLatin1(kInsertDiscText));
}

TEST_F(CdTrackViewTest, ADataTrackShowsNoTitleAndGetsNoTrackFile) {
    Insert({{false, 300}, {true, 75}, {true, 150}});
    Look();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.", "2.Track 2", "3.Track 3"}));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{" ", "00:01", "00:02"}));
    // Nothing selected: every track goes.
    Play();
    ASSERT_EQ(main.played.size(), 1u);
    EXPECT_EQ(main.played[0], (std::vector<std::string>{dir / "tracks/Track2.cda", dir / "tracks/Track3.cda"}));
    CMediaFileStream stream;
    ASSERT_EQ(stream.Open((dir / "tracks/Track3.cda").c_str()), 1);
    CCDTrackFile track;
    ASSERT_EQ(track.Read(stream), 1);
    EXPECT_EQ(track.TrackNumber(), 3);
    EXPECT_EQ(track.StartSector(), 375u);
    EXPECT_EQ(track.SectorCount(), 150u);
    EXPECT_EQ(track.DiscId(), DiscId());
    // Selected rows only.
    view->List()->SetItemSelected(1, true);
    Play();
    EXPECT_EQ(main.played[1], std::vector<std::string>{dir / "tracks/Track2.cda"});
    std::unique_ptr<QMimeData> drag(view->DragData());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir / "tracks/Track2.cda"))});
    view->List()->clearSelection();
    EXPECT_EQ(view->DragData(), nullptr);
}

TEST_F(CdTrackViewTest, NamesFromTheCacheWinOverTheDisc) {
    Insert({{true, 75}, {true, 75}});
    const std::string ini = dir / "CDPLAYER.INI";
    const std::string section = DiscSectionName(DiscId());
    ASSERT_TRUE(WriteProfileString(ini, section, "Artist", "The Lantern Quartet"));
    ASSERT_TRUE(WriteProfileString(ini, section, "Title", "Coastal Radio Sessions"));
    ASSERT_TRUE(WriteProfileString(ini, section, "Numtracks", "2"));
    ASSERT_TRUE(WriteProfileString(ini, section, TrackKey(0), "Low Tide"));
    ASSERT_TRUE(WriteProfileString(ini, section, TrackKey(1), "Signal Fires"));
    Look();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Low Tide", "2.Signal Fires"}));
    EXPECT_EQ(view->Album(), QStringLiteral("Coastal Radio Sessions"));
    EXPECT_EQ(view->Artist(), QStringLiteral("The Lantern Quartet"));
}

TEST_F(CdTrackViewTest, CdTextNamesTheDiscWhenTheCacheDoesNot) {
    Insert({{true, 75}, {true, 75}, {true, 75}});
    // The same image with CD-Text: the disc's performer and title, titles of tracks 1 and 3.
    std::ifstream in(cue);
    std::stringstream text;
    text << "PERFORMER \"Harbour Band\"\nTITLE \"Night Crossing\"\n";
    std::string line;
    int track = 0;
    while (std::getline(in, line)) {
        text << line << "\n";
        if (line.find("TRACK") != std::string::npos) {
            ++track;
            if (track != 2) text << "    TITLE \"Song " << track << "\"\n";
        }
    }
    in.close();
    std::ofstream(cue) << text.str();
    Look();
    EXPECT_EQ(view->Artist(), QStringLiteral("Harbour Band"));
    EXPECT_EQ(view->Album(), QStringLiteral("Night Crossing"));
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Song 1", "2.Track 2", "3.Song 3"}));
}

TEST_F(CdTrackViewTest, ADriveHeldElsewhereSaysSoWhileNothingIsShown) {
    Insert({{true, 75}});
    CCDDevice player(Clock::System(), cue, DefaultSinkFactory());
    ASSERT_EQ(player.Open(0), 1);
    Look();
    EXPECT_EQ(view->Status(), QString::fromLatin1(kCannotOpenText));
    player.Close();
    Look();
    EXPECT_EQ(view->List()->ItemCount(), 1);
    ASSERT_EQ(player.Open(0), 1);
    Look();
    EXPECT_EQ(view->List()->ItemCount(), 1);  // the shown disc stays
    EXPECT_EQ(view->Status(), QStringLiteral(" "));
}

TEST_F(CdTrackViewTest, PlayerButtonAndWindowCommands) {
    view->UpdateButtons();
    EXPECT_FALSE(view->Button(kCdCmdPlayer)->isEnabled());
    Insert({{true, 75}});
    Look();
    view->UpdateButtons();
    EXPECT_TRUE(view->Button(kCdCmdPlayer)->isEnabled());
    main.setEnabled(false);
    view->UpdateButtons();
    EXPECT_FALSE(view->Button(kCdCmdPlayer)->isEnabled());
    Play();
    EXPECT_TRUE(main.played.empty());
    main.setEnabled(true);
    view->OnCommand(kCdCmdPlaylist);
    view->OnCommand(kCdCmdMemory);
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_EQ(main.created, (std::vector<ui::CreateFrameRequest>{{.kind = 2}, {.kind = 1, .openFlags = 7}}));
}

// One disc taken out and another put in between two looks of the drive watch: the window shows
// the new disc and its track files carry the new disc's identity.
TEST_F(CdTrackViewTest, ADiscSwappedBetweenTwoLooksIsShownAsTheNewDisc) {
    Insert({{true, 75 * 187}, {true, 75 * 750}});
    const std::string ini = dir / "CDPLAYER.INI";
    const std::string section = DiscSectionName(DiscId());
    ASSERT_TRUE(WriteProfileString(ini, section, "Numtracks", "2"));
    ASSERT_TRUE(WriteProfileString(ini, section, TrackKey(0), "Low Tide"));
    ASSERT_TRUE(WriteProfileString(ini, section, TrackKey(1), "Signal Fires"));
    Look();
    ASSERT_EQ(Rows(0), (std::vector<std::string>{"1.Low Tide", "2.Signal Fires"}));

    const struct {
        const char* name;
        std::vector<testkit::ImageTrack> tracks;
        std::vector<std::string> rows;
    } swaps[] = {
        {"as many tracks, other lengths", {{true, 75 * 200}, {true, 75 * 61}}, {"1.Track 1", "2.Track 2"}},
        {"more tracks", {{true, 75 * 9}, {true, 75 * 8}, {true, 75 * 7}}, {"1.Track 1", "2.Track 2", "3.Track 3"}},
    };
    for (const auto& swap : swaps) {
        Insert(swap.tracks);
        Look();
        EXPECT_EQ(Rows(0), swap.rows) << swap.name;
        EXPECT_EQ(view->Album(), QStringLiteral("New Album")) << swap.name;
        main.played.clear();
        Play();
        ASSERT_EQ(main.played.size(), 1u) << swap.name;
        ASSERT_EQ(main.played[0].size(), swap.tracks.size()) << swap.name;
        CMediaFileStream stream;
        ASSERT_EQ(stream.Open(main.played[0][0].c_str()), 1);
        CCDTrackFile track;
        ASSERT_EQ(track.Read(stream), 1);
        EXPECT_EQ(track.DiscId(), DiscId()) << swap.name;
    }

    // Swapped after the last look and before Player: nothing of the old disc is sent; the new
    // one is shown instead.
    Insert({{true, 75 * 30}});
    main.played.clear();
    Play();
    EXPECT_TRUE(main.played.empty());
    EXPECT_EQ(Rows(0), std::vector<std::string>{"1.Track 1"});
    Play();
    ASSERT_EQ(main.played.size(), 1u);
}

// A cue sheet whose data file has another name shows its disc; one whose data file is missing
// says so instead of waiting for ever; Eject on an image says why nothing moves.
TEST_F(CdTrackViewTest, DiscImagesSayWhatIsWrongWithThem) {
    testkit::WriteDiscImage(dir.Path(), {{true, 75 * 187}, {true, 75 * 20}}, "Night Crossing (rip)");
    fs::rename(dir / "Night Crossing (rip).cue", cue);
    Look();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));
    EXPECT_EQ(view->Status(), QStringLiteral(" "));

    view->Eject();
    ASSERT_TRUE(Settle(view));
    const QString noTray = QString::fromLatin1(kNoTrayText);
    EXPECT_EQ(view->Status(), noTray);
    for (int look = 1; look <= kNoticeLooks; ++look) {
        Look();
        EXPECT_EQ(view->Status(), noTray) << "look " << look;
    }
    Look();
    EXPECT_EQ(view->Status(), QStringLiteral(" ")) << "the notice goes after a few looks";
    EXPECT_TRUE(view->DiscPresent()) << "and the disc stays";

    // A window opened while the data file is missing tells why it shows no disc.
    fs::remove(dir / "Night Crossing (rip).bin");
    auto fresh = std::make_unique<CdTrackFrame>(&main, MakeDeviceDrive(cue), dir / "tracks");
    Look(fresh->View());
    EXPECT_EQ(fresh->View()->Status(),
              QStringLiteral("The data file Night Crossing (rip).bin of the disc image disc.cue is missing."));
    EXPECT_EQ(fresh->View()->List()->ItemCount(), 0);
}

// CD-Text written in UTF-8 shows as written, whole, however long.
TEST_F(CdTrackViewTest, CdTextInUtf8ShowsWhole) {
    Insert({{true, 75}, {true, 75}});
    const std::string album = "Ночной переход — записи с побережья, том второй, полная версия";
    std::ifstream in(cue);
    std::stringstream text;
    text << "PERFORMER \"Ærøskøbing Ensemble\"\nTITLE \"" << album << "\"\n";
    std::string line;
    while (std::getline(in, line)) {
        text << line << "\n";
        if (line.find("TRACK 01") != std::string::npos) text << "    TITLE \"Überfahrt über die Förde\"\n";
    }
    in.close();
    std::ofstream(cue) << text.str();
    Look();
    EXPECT_EQ(view->Artist().toStdString(), "Ærøskøbing Ensemble");
    EXPECT_EQ(view->Album().toStdString(), album);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Überfahrt über die Förde", "2.Track 2"}));
}

// Reading a disc's tracks and playing one, with key events only (the drive is watched by the timer).
TEST_F(CdTrackViewTest, ReadTheTracksAndPlayOneFromTheKeyboard) {
    Insert({{true, 75 * 60}, {true, 75 * 90}, {true, 75 * 30}});
    frame->show();
    QApplication::setActiveWindow(frame.get());
    for (int i = 0; i < 50 && !frame->isActiveWindow(); ++i) QApplication::processEvents();
    ASSERT_TRUE(frame->isActiveWindow());
    Look();  // the watch timer's tick reads the disc
    view->UpdateButtons();  // and the button timer's enables Player
    ASSERT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2", "3.Track 3"}));
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, m); };
    auto tabTo = [&](QWidget* target) {
        for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i) key(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };

    ASSERT_TRUE(tabTo(view->List()));
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(Settle(view));
    ASSERT_EQ(main.played.size(), 1u);
    EXPECT_EQ(main.played[0], std::vector<std::string>{dir / "tracks/Track2.cda"});

    // The Player button sends the selection as well: the last two tracks.
    key(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(tabTo(view->Button(kCdCmdPlayer)));
    key(Qt::Key_Space);
    ASSERT_TRUE(Settle(view));
    ASSERT_EQ(main.played.size(), 2u);
    EXPECT_EQ(main.played[1], (std::vector<std::string>{dir / "tracks/Track2.cda", dir / "tracks/Track3.cda"}));

    key(Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
}

namespace {

// A drive the test controls: a disc or none, a gate its Open can be held at, and a record of the
// thread every call came on. The record outlives the drive (the window lets the drive go on the
// drive's own thread).
struct FakeDisc {
    uint32_t discId = 0;
    std::vector<uint32_t> lengths;  // MSF, one per audio track
};

struct DriveRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<FakeDisc> disc;
    // While set, Open waits at a gate until let through (not on the interface thread: that would
    // hang the test).
    bool hold = false;
    int passes = 0;
    int held = 0;  // Opens waiting at the gate now
    int opens = 0;
    std::vector<std::string> onInterface;  // calls that came on the interface thread
    std::set<std::string> calls;
    bool gone = false;
    bool goneOnInterface = false;

    void Hold() {
        std::lock_guard lock(mutex);
        hold = true;
    }
    // Opens the gate for good (a pass not yet taken goes with it).
    void Release() {
        std::lock_guard lock(mutex);
        hold = false;
        passes = 0;
        changed.notify_all();
    }
    // Lets one waiting Open through.
    void Pass() {
        std::lock_guard lock(mutex);
        ++passes;
        changed.notify_all();
    }
    void Swap(std::optional<FakeDisc> d) {
        std::lock_guard lock(mutex);
        disc = std::move(d);
    }
    template <class T>
    T Read(T DriveRecord::*field) {
        std::lock_guard lock(mutex);
        return this->*field;
    }
};

bool OnInterfaceThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

class FakeDrive final : public CdDriveAccess {
public:
    explicit FakeDrive(std::shared_ptr<DriveRecord> record) : r_(std::move(record)) {}
    ~FakeDrive() override {
        std::lock_guard lock(r_->mutex);
        r_->gone = true;
        r_->goneOnInterface = OnInterfaceThread();
    }

    bool Open(int) override {
        std::unique_lock lock(Note("Open"));
        ++r_->opens;
        if (!OnInterfaceThread()) {
            ++r_->held;
            r_->changed.wait(lock, [&] { return !r_->hold || r_->passes > 0; });
            if (r_->hold) --r_->passes;
            --r_->held;
        }
        return true;
    }
    void Close() override { Note("Close"); }
    bool IsMediaPresent() override { return Note("IsMediaPresent"), r_->disc.has_value(); }
    int GetDiscInfo(CDDiscInfo& info) override {
        std::unique_lock lock(Note("GetDiscInfo"));
        if (!r_->disc) return 0;
        info.discId = r_->disc->discId;
        info.trackCount = uint8_t(r_->disc->lengths.size());
        info.firstTrackStart = MsfOfSectors(150);
        uint32_t sectors = 0;
        for (uint32_t length : r_->disc->lengths) sectors += SectorsOfMsf(length);
        info.totalLength = MsfOfSectors(sectors);
        return 1;
    }
    int IsAudioTrack(int) override { return Note("IsAudioTrack"), 1; }
    bool GetTrackInfo(int track, CDTrackInfo& info) override {
        std::unique_lock lock(Note("GetTrackInfo"));
        if (!r_->disc || track < 1 || size_t(track) > r_->disc->lengths.size()) return false;
        uint32_t start = 150;
        for (int i = 1; i < track; ++i) start += SectorsOfMsf(r_->disc->lengths[size_t(i - 1)]);
        info.start = MsfOfSectors(start);
        info.length = r_->disc->lengths[size_t(track - 1)];
        return true;
    }
    bool ToggleDoor() override { return Note("ToggleDoor"), true; }
    bool GetCdText(CCDDiscNames&) override { return Note("GetCdText"), false; }
    bool IsImage() const override { return Note("IsImage"), false; }
    std::string Problem() const override { return Note("Problem"), std::string(); }

private:
    std::unique_lock<std::mutex> Note(const std::string& call) const {
        std::unique_lock lock(r_->mutex);
        r_->calls.insert(call);
        if (OnInterfaceThread()) r_->onInterface.push_back(call);
        return lock;
    }

    std::shared_ptr<DriveRecord> r_;
};

const FakeDisc kDiscA{0x1a2b3c02, {MsfOfSectors(75 * 187), MsfOfSectors(75 * 750)}};
const FakeDisc kDiscB{0x4d5e6f02, {MsfOfSectors(75 * 200), MsfOfSectors(75 * 61)}};

class CdTrackViewDriveThreadTest : public CdTrackViewTest {
protected:
    std::shared_ptr<DriveRecord> drive = std::make_shared<DriveRecord>();
    QPointer<QObject> worker;  // the drive's worker of the view under test

    void SetUp() override {
        CdTrackViewTest::SetUp();
        drive->disc = kDiscA;
        const QList<QObject*> before = Workers();
        frame = std::make_unique<CdTrackFrame>(&main, std::make_unique<FakeDrive>(drive), dir / "tracks");
        view = frame->View();
        for (QObject* w : Workers()) {
            if (!before.contains(w)) worker = w;
        }
    }
    static QList<QObject*> Workers() {
        return QCoreApplication::instance()->findChildren<QObject*>(QStringLiteral("cd drive"), Qt::FindDirectChildrenOnly);
    }
    // The view's drive work is held at the gate, on the drive's thread (a call on the interface
    // thread ends the wait at once, as a failure).
    bool HeldAtTheGate() {
        testkit::WaitFor([&] { return drive->Read(&DriveRecord::held) == 1 || !drive->Read(&DriveRecord::onInterface).empty(); });
        return drive->Read(&DriveRecord::held) == 1 && drive->Read(&DriveRecord::onInterface).empty();
    }
    void Name(uint32_t discId, const std::vector<std::string>& titles) {
        const std::string ini = dir / "CDPLAYER.INI";
        const std::string section = DiscSectionName(discId);
        ASSERT_TRUE(WriteProfileString(ini, section, "Numtracks", std::to_string(titles.size())));
        for (size_t i = 0; i < titles.size(); ++i) ASSERT_TRUE(WriteProfileString(ini, section, TrackKey(int(i)), titles[i]));
    }
    uint32_t PlayedDiscId(size_t list) {
        if (list >= main.played.size() || main.played[list].empty()) return 0;
        CMediaFileStream stream;
        CCDTrackFile track;
        if (stream.Open(main.played[list][0].c_str()) != 1 || track.Read(stream) != 1) return 0;
        return track.DiscId();
    }
};

}  // namespace

// Every call to the drive, of the watch, Player and Eject alike, is made on the drive's thread.
TEST_F(CdTrackViewDriveThreadTest, NoDriveCallIsMadeOnTheInterfaceThread) {
    Look();
    ASSERT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));
    Play();
    EXPECT_EQ(main.played.size(), 1u);
    view->Eject();
    ASSERT_TRUE(Settle(view));
    drive->Swap(std::nullopt);
    Look();
    EXPECT_EQ(view->List()->ItemCount(), 0);

    EXPECT_EQ(drive->Read(&DriveRecord::onInterface), std::vector<std::string>{});
    for (const char* call : {"Open", "Close", "IsMediaPresent", "GetDiscInfo", "IsAudioTrack", "GetTrackInfo", "GetCdText",
                             "IsImage", "ToggleDoor"})
        EXPECT_EQ(drive->Read(&DriveRecord::calls).count(call), 1u) << call;
}

// A drive that does not answer holds the drive's thread only: the window goes on handling events,
// and neither a tick of the watch nor Player starts more drive work meanwhile.
TEST_F(CdTrackViewDriveThreadTest, ABusyDriveHoldsNeitherTheWindowNorAQueueOfLooks) {
    Look();
    const int opens = drive->Read(&DriveRecord::opens);
    drive->Hold();
    view->Refresh();
    ASSERT_TRUE(HeldAtTheGate());
    EXPECT_TRUE(view->DriveBusy());
    EXPECT_FALSE(view->WatchArmed());

    bool handled = false;
    QTimer::singleShot(0, view, [&] { handled = true; });
    EXPECT_TRUE(testkit::WaitFor([&] {
        QCoreApplication::processEvents();
        return handled;
    }));
    view->Refresh();  // the watch's next tick
    view->SendToPlayer();
    QCoreApplication::processEvents();
    EXPECT_EQ(drive->Read(&DriveRecord::opens), opens + 1);

    drive->Release();
    ASSERT_TRUE(Settle(view));
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));
    EXPECT_TRUE(view->WatchArmed());
    // Player waited for the drive and was then asked against the disc shown.
    EXPECT_EQ(drive->Read(&DriveRecord::opens), opens + 2);
    EXPECT_EQ(main.played.size(), 1u);
}

// The window goes while its drive is busy: it goes at once, the answer that comes later is
// dropped, the drive is let go on its own thread and the thread is joined.
TEST_F(CdTrackViewDriveThreadTest, ClosingTheWindowWhileTheDriveIsBusyEndsCleanly) {
    ASSERT_NE(worker, nullptr);
    drive->Hold();
    view->Refresh();
    ASSERT_TRUE(HeldAtTheGate());
    frame.reset();
    view = nullptr;
    EXPECT_FALSE(drive->Read(&DriveRecord::gone));

    drive->Release();
    EXPECT_TRUE(testkit::WaitFor([&] {
        QCoreApplication::processEvents();
        return worker.isNull();
    }));
    EXPECT_TRUE(drive->Read(&DriveRecord::gone));
    EXPECT_FALSE(drive->Read(&DriveRecord::goneOnInterface));
    EXPECT_TRUE(drive->Read(&DriveRecord::calls).count("Close")) << "the look in hand ran to its end";
    EXPECT_EQ(drive->Read(&DriveRecord::onInterface), std::vector<std::string>{});
}

// A disc swapped between two looks, or while Player waits for the drive: the new disc's names
// replace the old one's, and no track of the old disc is sent.
TEST_F(CdTrackViewDriveThreadTest, ADiscSwappedWhileTheDriveIsBusyIsShownNotPlayed) {
    Name(kDiscA.discId, {"Low Tide", "Signal Fires"});
    Look();
    ASSERT_EQ(Rows(0), (std::vector<std::string>{"1.Low Tide", "2.Signal Fires"}));
    drive->Swap(kDiscB);
    Look();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));

    // Player is pressed while a look is held at the drive; the disc is swapped at one of the
    // places below.
    enum Swap { kNone, kDuringTheLook, kBeforePlayersLook };
    const struct {
        const char* name;
        Swap swap;
        int looks;  // drive opens from the held look on
        uint32_t played;  // the identity the track files sent carry, 0 for none sent
    } cases[] = {
        {"the same disc", kNone, 2, kDiscA.discId},
        {"swapped before the look in hand answered", kDuringTheLook, 1, 0},
        {"swapped before Player's own look", kBeforePlayersLook, 2, 0},
    };
    for (const auto& c : cases) {
        drive->Swap(kDiscA);
        Look();
        ASSERT_EQ(Rows(0), (std::vector<std::string>{"1.Low Tide", "2.Signal Fires"})) << c.name;
        main.played.clear();
        const int opens = drive->Read(&DriveRecord::opens);
        drive->Hold();
        view->Refresh();
        ASSERT_TRUE(HeldAtTheGate()) << c.name;
        view->SendToPlayer();  // waits for the look in hand
        if (c.swap == kDuringTheLook) drive->Swap(kDiscB);
        drive->Pass();
        if (c.swap != kDuringTheLook) {
            // The look in hand answered, and Player's look is held in its turn.
            ASSERT_TRUE(testkit::WaitFor([&] {
                QCoreApplication::processEvents();
                return drive->Read(&DriveRecord::opens) == opens + 2 && drive->Read(&DriveRecord::held) == 1;
            })) << c.name;
            if (c.swap == kBeforePlayersLook) drive->Swap(kDiscB);
        }
        drive->Release();
        ASSERT_TRUE(Settle(view)) << c.name;
        EXPECT_EQ(drive->Read(&DriveRecord::opens), opens + c.looks) << c.name;
        EXPECT_EQ(Rows(0), c.played != 0 ? (std::vector<std::string>{"1.Low Tide", "2.Signal Fires"})
                                         : (std::vector<std::string>{"1.Track 1", "2.Track 2"}))
            << c.name;
        EXPECT_EQ(main.played.size(), c.played != 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(PlayedDiscId(0), c.played) << c.name;
    }
}
