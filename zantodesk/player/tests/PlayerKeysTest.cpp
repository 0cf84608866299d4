// The player from the keyboard alone: key events only, on the real decoder plug-ins.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "common/Settings.h"
#include "common/testing/DiskAudio.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "common/ui/ReaderText.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/player/PlayerKeys.h"
#include "zantodesk/player/PlayerReader.h"
#include "zantodesk/player/TimeText.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::player;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

struct PlayerKeysTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    ScopedVariable settingsFile{"ZANTO_SETTINGS", dir / "settings.reg"};
    DiskAudio audio{dir / "out.raw"};
    std::string plugins = dir / "Plug-in";
    PlayQueue queue;
    // Every question is answered No at once.
    struct AnswerNo : PlaybackPrompt {
        void Ask(const QString&, unsigned, std::function<void(int)> answer) override { answer(ui::kIdNo); }
    } answerNo;
    QWidget frame;
    std::unique_ptr<CPlayerView> view;

    void SetUp() override {
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        fs::create_directories(plugins);
        fs::copy_file(MPEGAUD_PLUGIN, plugins + "/mpegaud.hma");
        ASSERT_TRUE(WriteSineMp3(dir / "a.mp3", {12.0}));
        ASSERT_TRUE(WriteSineMp3(dir / "b.mp3", {1.0}));
        ASSERT_TRUE(WriteSineMp3(dir / "c.mp3", {1.0}));
        PlayerViewOptions options;
        options.pluginFolder = plugins;
        options.prompt = &answerNo;
        options.frameWindows = {{QStringLiteral("Playlist"), 2}};  // as the main frame lists its windows
        view = std::make_unique<CPlayerView>(queue, &frame, options);
        view->InitialUpdate();
        // The host has scanned the plug-ins on its thread.
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return view->PluginsKnown();
        }));
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) queue.Add(dir / name);
        view->UpdateControls();  // what timer 101 does: the buttons follow the queue
        frame.resize(view->size());
        frame.show();
        QApplication::setActiveWindow(&frame);
        for (int i = 0; i < 50 && !frame.isActiveWindow(); ++i) QApplication::processEvents();
        ASSERT_TRUE(frame.isActiveWindow());
    }
    void TearDown() override { view.reset(); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        Settle();
    }
    // The plug-in opens items on its own thread: until what a key started has arrived.
    void Settle() {
        WaitFor([&] {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            return !view->Playback().Loading();
        });
    }
    // Tabs until target has the focus; false when a whole round does not reach it.
    bool TabTo(QWidget* target) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) Key(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
    QString Title() const { return view->Display().Title(); }
};

}  // namespace

TEST_F(PlayerKeysTest, PlayAFileAndStepThroughTheList) {
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    Key(Qt::Key_X);
    ASSERT_EQ(view->State(), CPlayerView::kPlaying);
    view->UpdateControls();
    EXPECT_EQ(Title(), QStringLiteral("1. a"));
    Key(Qt::Key_B);
    EXPECT_EQ(Title(), QStringLiteral("2. b"));
    Key(Qt::Key_B);
    EXPECT_EQ(Title(), QStringLiteral("3. c"));
    Key(Qt::Key_Z);
    Key(Qt::Key_Z);
    EXPECT_EQ(Title(), QStringLiteral("1. a"));

    // Space and C pause and go on; X does nothing while playing.
    Key(Qt::Key_Space);
    EXPECT_EQ(view->State(), CPlayerView::kPaused);
    Key(Qt::Key_Space);
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    Key(Qt::Key_X);
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    Key(Qt::Key_C);
    EXPECT_EQ(view->State(), CPlayerView::kPaused);
    Key(Qt::Key_C);
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);

    // With a slider focused, Left and Right seek five seconds, Up and Down the volume by five.
    ASSERT_TRUE(TabTo(view->SeekSlider()));
    Key(Qt::Key_Space);
    ASSERT_EQ(view->State(), CPlayerView::kPaused);  // Space on a slider is Play/Pause as well
    // Each arrow seeks five seconds from where the player is now (paused, so it stays there).
    QSignalSpy seeked(view.get(), &CPlayerView::Seeked);
    ASSERT_TRUE(WaitFor([&] {  // the decoder has measured the file and the player has asked it
        view->TickPlayback();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return view->DurationMs() > 10000;
    }));
    int64_t from = view->PositionMs();
    Key(Qt::Key_Right);
    ASSERT_EQ(seeked.count(), 1);
    EXPECT_EQ(seeked[0][0].toLongLong(), from + kSeekStepMs);
    WaitFor([&] { return view->PositionMs() >= kSeekStepMs; }, std::chrono::seconds(5));
    from = view->PositionMs();
    Key(Qt::Key_Left);
    ASSERT_EQ(seeked.count(), 2);
    EXPECT_EQ(seeked[1][0].toLongLong(), std::max<int64_t>(0, from - kSeekStepMs));
    const int volume = view->Volume();
    ASSERT_TRUE(TabTo(view->VolumeSlider()));
    Key(Qt::Key_Up);
    EXPECT_EQ(view->Volume(), volume + kVolumeStep);
    EXPECT_EQ(view->VolumeSlider()->Position(), volume + kVolumeStep);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(view->Volume(), volume - kVolumeStep);

    // The Stop button from the Tab walk: Enter presses it, and with it stopped Pause is nothing.
    view->UpdateControls();
    ASSERT_TRUE(TabTo(view->Button(CPlayerView::kIdStop)));
    EXPECT_EQ(view->Button(CPlayerView::kIdStop)->CurrentFrame(), ui::BitmapButton::kHot);
    Key(Qt::Key_Return);
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
    Key(Qt::Key_C);
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
    Key(Qt::Key_V);
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
}

TEST_F(PlayerKeysTest, TabReachesEveryEnabledButtonAndSliderOnce) {
    Key(Qt::Key_X);  // playing: every button and both sliders are enabled
    view->UpdateControls();
    std::vector<QWidget*> walked;
    for (int i = 0; i < 40; ++i) {
        Key(Qt::Key_Tab);
        if (!walked.empty() && QApplication::focusWidget() == walked.front()) break;
        walked.push_back(QApplication::focusWidget());
    }
    std::vector<QWidget*> expected = {view->SeekSlider(), view->VolumeSlider()};
    for (int id : {CPlayerView::kIdMemory, CPlayerView::kIdAbout, CPlayerView::kIdHelp, CPlayerView::kIdOpen, CPlayerView::kIdCd,
                   CPlayerView::kIdExit, CPlayerView::kIdPlaylist, CPlayerView::kIdOptions, CPlayerView::kIdMinimize,
                   CPlayerView::kIdMode, CPlayerView::kIdNext, CPlayerView::kIdPlay, CPlayerView::kIdPrevious, CPlayerView::kIdStop}) {
        expected.push_back(view->Button(id));
    }
    auto sorted = [](std::vector<QWidget*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(walked), sorted(expected));
    // Reading order: each control starts below the previous one's middle or lies right of it.
    for (size_t i = 1; i < walked.size(); ++i) {
        const QRect a = walked[i - 1]->geometry();
        const QRect b = walked[i]->geometry();
        EXPECT_TRUE(b.top() > a.top() + a.height() / 2 || b.left() > a.left()) << i;
    }
}

TEST_F(PlayerKeysTest, TheMenuKeyOpensTheMenuWithTheMediaKeysAtTheWindow) {
    QStringList shown;
    QPoint at;
    auto look = [&] {
        shown.clear();
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            at = menu->pos();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                shown << a->text() + QLatin1Char('\t') + a->shortcut().toString() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
            }
            menu->close();
        });
    };
    look();
    Key(Qt::Key_Menu);
    ASSERT_GE(shown.size(), 5);
    // Stopped: what cannot run now is shown off.
    EXPECT_EQ(shown.mid(0, 5), (QStringList{QStringLiteral("Previous\tZ"), QStringLiteral("Play\tX"), QStringLiteral("Pause\tC (off)"),
                                             QStringLiteral("Stop\tV (off)"), QStringLiteral("Next\tB")}));
    EXPECT_TRUE(shown.contains(QStringLiteral("Playlist\t")));
    EXPECT_TRUE(frame.frameGeometry().contains(at));

    // The window system gives the window back its focus when the menu closes.
    QApplication::setActiveWindow(&frame);
    for (int i = 0; i < 50 && QApplication::focusWidget() == nullptr; ++i) QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    Key(Qt::Key_X);
    view->UpdateControls();
    look();
    Key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown.mid(0, 5), (QStringList{QStringLiteral("Previous\tZ"), QStringLiteral("Play\tX (off)"), QStringLiteral("Pause\tC"),
                                             QStringLiteral("Stop\tV"), QStringLiteral("Next\tB")}));
}

TEST_F(PlayerKeysTest, AReaderReadsTheTitleTimeAndStateAndPressesPlay) {
    auto* reader = view->findChild<PlayerReader*>();
    ASSERT_NE(reader, nullptr);
    // The time reads as the display draws it: dashes while nothing plays, then two-digit fields.
    QApplication::processEvents();
    EXPECT_EQ(reader->Time()->text(), QStringLiteral("--:--"));
    QAccessibleInterface* play = QAccessible::queryAccessibleInterface(view->Button(CPlayerView::kIdPlay));
    EXPECT_EQ(play->role(), QAccessible::Button);
    EXPECT_EQ(play->text(QAccessible::Name), QStringLiteral("Begin playback of current selection"));
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Settle();
    ASSERT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(play->text(QAccessible::Name), QStringLiteral("Pause playback of current selection"));
    QApplication::processEvents();  // the texts follow the view's repaint
    for (ui::ReaderText* text : {reader->Title(), reader->State(), reader->Time()}) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(text)->role(), QAccessible::StaticText);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(reader->Title())->text(QAccessible::Name), QStringLiteral("1. a"));
    EXPECT_EQ(reader->State()->text(), QStringLiteral("Playing"));
    // The time moves on with the playback timer once the item's length is known; the text
    // catches up at the next repaint (until then both still read the dashes).
    EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return reader->Time()->text() != QStringLiteral("--:--") &&
               reader->Time()->text() == QString::fromStdString(DigitsShown(view->Display().TimeText().toStdString()));
    })) << reader->Time()->text().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(reader->Time()->text()).hasMatch())
        << reader->Time()->text().toStdString();
    EXPECT_EQ(reader->Format()->text(), view->Display().TypeText() + QStringLiteral(" 128KBps 44.1KHz"));
    QAccessibleInterface* seek = QAccessible::queryAccessibleInterface(view->SeekSlider());
    EXPECT_EQ(seek->text(QAccessible::Name), QStringLiteral("Seek"));
    EXPECT_EQ(seek->role(), QAccessible::Slider);
}
