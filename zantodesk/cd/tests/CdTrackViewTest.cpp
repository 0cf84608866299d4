#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/cd/CDDevice.h"
#include "common/cd/CDPlayerIni.h"
#include "common/cd/CDTrackFile.h"
#include "common/cd/PrivateProfile.h"
#include "common/stream/MediaFileStream.h"
#include "common/testing/DiscImage.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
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
    view->Refresh();
    EXPECT_EQ(view->Status(), QString::fromLatin1(kInsertDiscText));
    EXPECT_EQ(view->List()->ItemCount(), 0);
    EXPECT_TRUE(view->WatchArmed());

    Insert({{true, 75 * 187}, {true, 75 * 750}});
    view->Refresh();
    EXPECT_TRUE(view->DiscPresent());
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"03:07", "12:30"}));
    EXPECT_EQ(view->Album(), QStringLiteral("New Album"));
    EXPECT_EQ(view->Artist(), QStringLiteral("New Artist"));
    EXPECT_EQ(view->Status(), QStringLiteral(" "));

    Remove();
    view->Refresh();
    EXPECT_FALSE(view->DiscPresent());
    EXPECT_EQ(view->List()->ItemCount(), 0);
    EXPECT_EQ(view->Album(), QString());
    EXPECT_EQ(view->Status(), QString::fromLatin1(kInsertDiscText));
}

TEST_F(CdTrackViewTest, ADataTrackShowsNoTitleAndGetsNoTrackFile) {
    Insert({{false, 300}, {true, 75}, {true, 150}});
    view->Refresh();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.", "2.Track 2", "3.Track 3"}));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{" ", "00:01", "00:02"}));
    // Nothing selected: every track goes.
    view->SendToPlayer();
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
    view->SendToPlayer();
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
    view->Refresh();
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
    view->Refresh();
    EXPECT_EQ(view->Artist(), QStringLiteral("Harbour Band"));
    EXPECT_EQ(view->Album(), QStringLiteral("Night Crossing"));
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Song 1", "2.Track 2", "3.Song 3"}));
}

TEST_F(CdTrackViewTest, ADriveHeldElsewhereSaysSoWhileNothingIsShown) {
    Insert({{true, 75}});
    CCDDevice player(Clock::System(), cue, DefaultSinkFactory());
    ASSERT_EQ(player.Open(0), 1);
    view->Refresh();
    EXPECT_EQ(view->Status(), QString::fromLatin1(kCannotOpenText));
    player.Close();
    view->Refresh();
    EXPECT_EQ(view->List()->ItemCount(), 1);
    ASSERT_EQ(player.Open(0), 1);
    view->Refresh();
    EXPECT_EQ(view->List()->ItemCount(), 1);  // the shown disc stays
    EXPECT_EQ(view->Status(), QStringLiteral(" "));
}

TEST_F(CdTrackViewTest, PlayerButtonAndWindowCommands) {
    view->UpdateButtons();
    EXPECT_FALSE(view->Button(kCdCmdPlayer)->isEnabled());
    Insert({{true, 75}});
    view->Refresh();
    view->UpdateButtons();
    EXPECT_TRUE(view->Button(kCdCmdPlayer)->isEnabled());
    main.setEnabled(false);
    view->UpdateButtons();
    EXPECT_FALSE(view->Button(kCdCmdPlayer)->isEnabled());
    view->SendToPlayer();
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
    view->Refresh();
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
        view->Refresh();
        EXPECT_EQ(Rows(0), swap.rows) << swap.name;
        EXPECT_EQ(view->Album(), QStringLiteral("New Album")) << swap.name;
        main.played.clear();
        view->SendToPlayer();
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
    view->SendToPlayer();
    EXPECT_TRUE(main.played.empty());
    EXPECT_EQ(Rows(0), std::vector<std::string>{"1.Track 1"});
    view->SendToPlayer();
    ASSERT_EQ(main.played.size(), 1u);
}

// A cue sheet whose data file has another name shows its disc; one whose data file is missing
// says so instead of waiting for ever; Eject on an image says why nothing moves.
TEST_F(CdTrackViewTest, DiscImagesSayWhatIsWrongWithThem) {
    testkit::WriteDiscImage(dir.Path(), {{true, 75 * 187}, {true, 75 * 20}}, "Night Crossing (rip)");
    fs::rename(dir / "Night Crossing (rip).cue", cue);
    view->Refresh();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"1.Track 1", "2.Track 2"}));
    EXPECT_EQ(view->Status(), QStringLiteral(" "));

    view->Eject();
    const QString noTray = QString::fromLatin1(kNoTrayText);
    EXPECT_EQ(view->Status(), noTray);
    for (int look = 1; look <= kNoticeLooks; ++look) {
        view->Refresh();
        EXPECT_EQ(view->Status(), noTray) << "look " << look;
    }
    view->Refresh();
    EXPECT_EQ(view->Status(), QStringLiteral(" ")) << "the notice goes after a few looks";
    EXPECT_TRUE(view->DiscPresent()) << "and the disc stays";

    // A window opened while the data file is missing tells why it shows no disc.
    fs::remove(dir / "Night Crossing (rip).bin");
    auto fresh = std::make_unique<CdTrackFrame>(&main, MakeDeviceDrive(cue), dir / "tracks");
    fresh->View()->Refresh();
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
    view->Refresh();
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
    view->Refresh();  // the watch timer's tick reads the disc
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
    ASSERT_EQ(main.played.size(), 1u);
    EXPECT_EQ(main.played[0], std::vector<std::string>{dir / "tracks/Track2.cda"});

    // The Player button sends the selection as well: the last two tracks.
    key(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(tabTo(view->Button(kCdCmdPlayer)));
    key(Qt::Key_Space);
    ASSERT_EQ(main.played.size(), 2u);
    EXPECT_EQ(main.played[1], (std::vector<std::string>{dir / "tracks/Track2.cda", dir / "tracks/Track3.cda"}));

    key(Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
}
