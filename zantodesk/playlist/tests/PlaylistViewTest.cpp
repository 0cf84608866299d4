/*
 * Drives the playlist editor window through its commands, list events, drag and drop, keys and
 * timer ticks, and checks that rows, play queue, saved files and messages to the main frame stay
 * in step. A stub main frame records play and create-frame requests, and scripted dialogs answer
 * the file choosers, so nothing waits on a user. The fixture builds the skin once, builds the
 * frame over the shared queue, then ticks UpdateRows once. Posted requests reach the stub only
 * after sendPostedEvents. Loading can run in slices, so tests call FillAllRows or pump the view's
 * events before they read rows.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>

#include <QDropEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>
#include <random>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/testing/DropAnswers.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/WordPairEvent.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/CreateFrameRequest.h"
#include "common/ui/IconClickRequest.h"
#include "common/ui/LatchButton.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/PlayFilesRequest.h"
#include "zantodesk/playlist/PlaylistFrame.h"
#include "zantodesk/playlist/PlaylistRows.h"
#include "zantodesk/playlist/PlaylistView.h"
#include "zantodesk/playlist/tests/PlaylistTestKit.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::playlist;
using player::IndexKind;

namespace {

// kPlay is what Play and a row double click post; kRestart is what removing the playing entry, New
// and Open post, as the tests below expect.
const ui::PlayFilesRequest kPlay{.action = ui::PlayFilesRequest::Action::Play};
const ui::PlayFilesRequest kRestart{.action = ui::PlayFilesRequest::Action::Restart};

// Stands for the main frame: records the named messages it gets.
class MainFrameStub : public QWidget {
public:
    std::vector<ui::PlayFilesRequest> played;
    std::vector<ui::CreateFrameRequest> frames;

protected:
    // Matches the two custom message kinds by event type and returns true to mark them handled;
    // any other event goes to QWidget so the stub still acts as a widget.
    bool event(QEvent* e) override {
        if (auto* m = ui::MxPlayFilesEvent::As(e, ui::kMxPlayFiles)) {
            played.push_back(m->request);
            return true;
        }
        if (auto* m = ui::MxCreateFrameEvent::As(e, ui::kMxCreateFrame)) {
            frames.push_back(m->request);
            return true;
        }
        return QWidget::event(e);
    }
};

// Answers the file dialogs from fields the test fills in advance, with an empty string or list
// acting as Cancel. It keeps the starting folder and filters of the last call and counts Save
// prompts, so a test can tell whether Save asked for a name.
class ScriptedDialogs : public PlaylistDialogs {
public:
    QString open;
    QString save;
    QStringList add;
    QString lastFolder;
    QStringList lastFilters;
    int saveAsked = 0;
    QString OpenPlaylist(QWidget*, const QString& folder) override {
        lastFolder = folder;
        return open;
    }
    QString SavePlaylist(QWidget*, const QString& folder) override {
        lastFolder = folder;
        ++saveAsked;
        return save;
    }
    QStringList AddFiles(QWidget*, const QString& folder, const QStringList& filters) override {
        lastFolder = folder;
        lastFilters = filters;
        return add;
    }
};

class PlaylistViewTest : public zanto::playlist::testkit::PlaylistFixture {
protected:
    // The skin store is process-wide and is built only by the first fixture that finds it unbuilt;
    // the frame needs it for its layout, and View and List exist only once the frame does.
    void SetUp() override {
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        frame = std::make_unique<PlaylistFrame>(&main, queue, &dialogs, &messages);
        view = frame->View();
        list = view->List();
        view->UpdateRows();  // the first tick after the first display
    }

    // Column 0 text of each row, which the tests expect to be the file name without its folder.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->ItemCount(); ++i) out.push_back(list->ItemText(i, 0).toStdString());
        return out;
    }
    // Each row's image index. The tests read 3 as the marked current entry, 2 as marked, 1 as the
    // unmarked current entry and 0 as unmarked, as the named icons in the shortening test confirm.
    std::vector<int> Icons() const {
        std::vector<int> out;
        for (int i = 0; i < list->ItemCount(); ++i) out.push_back(list->ItemImage(i));
        return out;
    }
    std::vector<bool> Selection() const {
        std::vector<bool> out;
        for (int i = 0; i < list->ItemCount(); ++i) out.push_back(list->IsItemSelected(i));
        return out;
    }
    // n generated files added through the Add command.
    std::vector<std::string> AddFiles(int n) {
        // Names are numbered from the queue's count, so repeated calls give fresh files:
        // AddFiles(2) after three entries writes song3.mp3 and song4.mp3.
        std::vector<std::string> paths;
        dialogs.add.clear();
        for (int i = 0; i < n; ++i) {
            paths.push_back(Mp3("song" + std::to_string(queue.Count() + i) + ".mp3"));
            dialogs.add << QString::fromStdString(paths.back());
        }
        // FillAllRows after Add lets the caller read rows that already match the queue.
        view->Add();
        view->FillAllRows();
        return paths;
    }
    void Drop(const std::vector<std::string>& names, QPoint at) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& n : names) urls << QUrl::fromLocalFile(QString::fromStdString(n));
        data.setUrls(urls);
        // The enter event precedes the drop, as in a real drag; both go to the viewport, where the
        // list takes drops on its rows.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        view->FillAllRows();
    }
    // Shows the editor and waits until it is the active window, as the window system makes it.
    bool ShowActive() {
        frame->show();
        QApplication::setActiveWindow(frame.get());
        // Activation can arrive through later events, so events are processed up to 50 times and
        // the caller asserts on the result instead of waiting forever.
        for (int i = 0; i < 50 && !frame->isActiveWindow(); ++i) QApplication::processEvents();
        return frame->isActiveWindow();
    }
    // Sends the key to whatever widget has focus, so tests move focus with Tab as a user would.
    static void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, m); }
    void ClickIcon(int row) {
        // The message carries the row and the list; the view sets answer when it handles the
        // click, which the expectation checks.
        ui::MxIconClickEvent click(ui::kMxListCtrlEx, {.row = row, .list = list});
        QCoreApplication::sendEvent(view, &click);
        EXPECT_TRUE(click.answer);
    }

    // Declared before main, so a QApplication exists before the first widget member is built.
    QApplication& app = zanto::testkit::QtApp();
    // Sets ZANTO_SETTINGS to a file in the test folder while the fixture lives, so the folder and
    // format settings a test writes stay within that test; dir is a base member and is already
    // built here.
    zanto::testkit::ScopedVariable settingsFile{"ZANTO_SETTINGS", dir / "settings.reg"};
    MainFrameStub main;
    ScriptedDialogs dialogs;
    // Built in SetUp; view and list point at widgets inside it.
    std::unique_ptr<PlaylistFrame> frame;
    PlaylistView* view = nullptr;
    ui::MxListCtrlEx* list = nullptr;
};

}  // namespace

// Positions and sizes follow the built skin; the name column is the list's 301 pixel width less
// 110.
TEST_F(PlaylistViewTest, SkinnedLayout) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Playlist Editor"));
    EXPECT_FALSE(frame->mask().isEmpty());
    EXPECT_EQ(view->size(), frame->size());
    EXPECT_EQ(list->geometry(), QRect(89, 50, 301, 154));
    EXPECT_EQ(list->columnWidth(0), 301 - 110);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(view->Button(kCmdPlay)->toolTip(), QStringLiteral("Begin playing current playlist"));
    EXPECT_EQ(view->Button(kCmdPlay)->pos(), QPoint(17, 101));
    EXPECT_EQ(view->AllButton()->pos(), QPoint(21, 65));
    EXPECT_TRUE(list->IconClick());
}

TEST_F(PlaylistViewTest, AddFillsSelectedMarkedRowsAndRemembersTheFolder) {
    // The stored format pairs a description with patterns between '|' signs; the expected dialog
    // filters turn "*.mp3,*.mp2" into Qt's space-separated form and add an All Files entry.
    settings::WriteSfmt("MPEG (*.mp3,*.mp2)|*.mp3;*.mp2|");
    AddFiles(3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "song1.mp3", "song2.mp3"}));
    // The queue's first entry is its current one.
    EXPECT_EQ(Icons(), (std::vector<int>{3, 2, 2}));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, true}));
    // Add stores the folder of the chosen files as the last-open folder.
    EXPECT_EQ(settings::ReadLodir(), dir.Path());
    EXPECT_EQ(dialogs.lastFilters, (QStringList{QStringLiteral("MPEG (*.mp3 *.mp2)"), QStringLiteral("All Files (*.*)")}));
    // Cancel adds nothing.
    dialogs.add.clear();
    view->Add();
    EXPECT_EQ(queue.Count(), 3);
    // A folder adds its plain files, and the dialog starts in the stored folder.
    const std::string sub = dir / "more";
    std::filesystem::create_directory(sub);
    zanto::testkit::WriteFile(sub + "/b.mp3", zanto::testkit::MpegFrames(zanto::testkit::kMp3Header, 2));
    zanto::testkit::WriteFile(sub + "/a.mp3", zanto::testkit::MpegFrames(zanto::testkit::kMp3Header, 2));
    std::filesystem::create_directory(sub + "/inner");
    dialogs.add = {QString::fromStdString(sub)};
    view->Add();
    view->FillAllRows();
    EXPECT_EQ(dialogs.lastFolder.toStdString(), dir.Path());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "song1.mp3", "song2.mp3", "a.mp3", "b.mp3"}));
    // The earlier rows were deselected before the new ones came.
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, true, true}));
}

TEST_F(PlaylistViewTest, ARowsTooltipNamesItsFile) {
    AddFiles(2);
    frame->show();
    // Showing the frame gives the rows real geometry; the help event is sent at the second row's
    // center, with its global position.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QHelpEvent help(QEvent::ToolTip, second.center(), list->viewport()->mapToGlobal(second.center()));
    QCoreApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("song1.mp3"));
    // Hides the tip so it does not carry into the next test.
    QToolTip::hideText();
}

TEST_F(PlaylistViewTest, IconClicksToggleOneRowOrEverySelectedRow) {
    AddFiles(4);
    // Rows 1 and 2 are selected, rows 0 and 3 are not.
    list->clearSelection();
    list->SetItemSelected(1, true);
    list->SetItemSelected(2, true);
    ClickIcon(0);  // unselected: itself only
    EXPECT_EQ(Icons(), (std::vector<int>{1, 2, 2, 2}));
    ClickIcon(2);  // selected: both selected rows
    // Row 2 is selected, so rows 1 and 2 both lose their marks (2 to 0); row 0 stays the unmarked
    // current entry (1) and row 3 marked (2), leaving one marked entry.
    EXPECT_EQ(Icons(), (std::vector<int>{1, 0, 0, 2}));
    EXPECT_EQ(queue.CountMarked(), 1);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, true, false}));
    // A word pair under the same name is no icon click.
    const std::vector<int> before = Icons();
    // Packs 1 into both the high and low 16 bits under the list's message name; the view must
    // leave the icons as they were.
    zanto::testkit::WordPairEvent other(ui::kMxListCtrlEx, (uintptr_t(1) << 16) | 1, 0);
    QCoreApplication::sendEvent(view, &other);
    EXPECT_EQ(Icons(), before);
}

TEST_F(PlaylistViewTest, AllAndClearLatchAndReleaseEachOther) {
    AddFiles(3);
    view->OnCommand(kCmdClear);
    EXPECT_EQ(queue.CountMarked(), 0);
    // Row 0 shows 1, the current entry unmarked; Clear also dropped the selection.
    EXPECT_EQ(Icons(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(view->ClearButton()->IsLatched());
    // All marks and selects every entry and releases Clear's latch in favour of its own.
    view->OnCommand(kCmdAll);
    EXPECT_EQ(queue.CountMarked(), 3);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(view->AllButton()->IsLatched());
    EXPECT_FALSE(view->ClearButton()->IsLatched());
}

TEST_F(PlaylistViewTest, PlayMarksEverythingWhenNothingIsMarkedAndOnlyWithTheMainWindowEnabled) {
    AddFiles(2);
    view->Clear();
    // With the main window disabled, Play posts nothing and the next UpdateButtons disables the
    // Play button.
    main.setEnabled(false);
    view->Play();
    EXPECT_TRUE(main.played.empty());
    view->UpdateButtons();
    EXPECT_FALSE(view->Button(kCmdPlay)->isEnabled());
    main.setEnabled(true);
    view->UpdateButtons();
    EXPECT_TRUE(view->Button(kCmdPlay)->isEnabled());
    // With nothing marked, Play first marks every entry, so both rows show marked icons (3 for the
    // current one) before one Play request goes out.
    view->Play();
    EXPECT_EQ(queue.CountMarked(), 2);
    EXPECT_EQ(Icons(), (std::vector<int>{3, 2}));
    ASSERT_EQ(main.played.size(), 1u);
    EXPECT_EQ(main.played[0], kPlay);
    // A double click plays what is selected.
    list->clearSelection();
    list->SetItemSelected(1, true);
    // PlaySelection marks only the selected row 1, so row 0 drops to unmarked current (1) and one
    // more request is posted.
    view->PlaySelection();
    EXPECT_EQ(Icons(), (std::vector<int>{1, 2}));
    EXPECT_EQ(main.played.size(), 2u);
}

TEST_F(PlaylistViewTest, RemovingThePlayingEntryTellsThePlayerFirst) {
    const auto paths = AddFiles(4);
    // Entry 2 becomes the playing one; with no selection Remove is disabled.
    queue.SetPosition(2, IndexKind::ByEntry);
    list->clearSelection();
    view->UpdateButtons();
    EXPECT_FALSE(view->Button(kCmdRemove)->isEnabled());
    list->SetItemSelected(0, true);
    list->SetItemSelected(2, true);
    view->UpdateButtons();
    EXPECT_TRUE(view->Button(kCmdRemove)->isEnabled());
    // Removing rows 0 and 2 leaves song1 and song3; because entry 2 was playing, a Restart is
    // posted, and it reaches the stub only once posted events are sent.
    view->Remove();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song1.mp3", "song3.mp3"}));
    EXPECT_EQ(Paths(), (std::vector<std::string>{paths[1], paths[3]}));
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_EQ(main.played, std::vector<ui::PlayFilesRequest>{kRestart});
    // Removing rows that are not playing tells nobody.
    list->SetItemSelected(0, true);
    view->Remove();
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_EQ(main.played.size(), 1u);
}

TEST_F(PlaylistViewTest, SaveAsksForANameOnceThenOpenReadsItBack) {
    const auto paths = AddFiles(3);
    const QString name = QString::fromStdString(dir / "list.pst");
    dialogs.save = name;
    // The first Save asks for a name and keeps it; the second writes to it without asking, while
    // Save As asks again.
    view->OnCommand(kCmdSave);
    view->OnCommand(kCmdSave);
    EXPECT_EQ(dialogs.saveAsked, 1);
    view->OnCommand(kCmdSaveAs);
    EXPECT_EQ(dialogs.saveAsked, 2);
    // Cancel in Save As leaves the list unnamed and writes nothing new.
    dialogs.save.clear();
    view->OnCommand(kCmdSaveAs);
    EXPECT_TRUE(view->Files().CurrentFile().empty());

    // New empties both the list and the queue.
    view->OnCommand(kCmdNew);
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(queue.Count(), 0);
    dialogs.open = name;
    // Open replaces the queue with the saved entries and makes that file current; it also stores
    // its folder as the last-open folder.
    view->OnCommand(kCmdOpen);
    view->FillAllRows();
    EXPECT_EQ(Paths(), paths);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "song1.mp3", "song2.mp3"}));
    EXPECT_EQ(view->Files().CurrentFile(), name.toStdString());
    EXPECT_EQ(settings::ReadLodir(), dir.Path());
    QCoreApplication::sendPostedEvents(&main);
    // New and Open's New each stop the player.
    EXPECT_EQ(main.played, (std::vector<ui::PlayFilesRequest>{kRestart, kRestart}));

    // An M3U round trip keeps the MPEG files.
    const QString m3u = QString::fromStdString(dir / "list.m3u");
    dialogs.save = m3u;
    // The chosen name ends in .m3u; saving and reopening it must give back the same paths in the
    // same order.
    view->SaveAs();
    dialogs.open = m3u;
    view->Open();
    EXPECT_EQ(Paths(), paths);
}

TEST_F(PlaylistViewTest, DropsInsertAtTheRowUnderThePoint) {
    AddFiles(3);
    const std::string a = Mp3("dropped.mp3");
    // kBounds gives the row's whole rectangle, so its center lies on row 1.
    const QPoint onRow1 = list->GetItemRectEx(1, ui::MxListCtrlEx::kBounds).center();
    // The missing second file is skipped. The existing one goes in at row 1 and becomes the only
    // selected row, and the insertion mark is cleared (-1) afterwards.
    Drop({a, dir / "nothing.mp3"}, onRow1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "dropped.mp3", "song1.mp3", "song2.mp3"}));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(list->InsertionMark(), -1);
    // Below the last row is the end of the list.
    const QPoint below(10, list->GetItemRectEx(3, ui::MxListCtrlEx::kBounds).bottom() + 4);
    Drop({Mp3("last.mp3")}, below);
    EXPECT_EQ(Texts().back(), "last.mp3");
    // Beside the list: at the end, as the desktop's file drops always go.
    QMimeData beside;
    beside.setUrls({QUrl::fromLocalFile(QString::fromStdString(Mp3("beside.mp3")))});
    QDragEnterEvent enterView(QPoint(5, 5), Qt::CopyAction, &beside, Qt::LeftButton, Qt::NoModifier);
    // Sent to the view rather than the list's viewport, so the point lies beside the list.
    QCoreApplication::sendEvent(view, &enterView);
    EXPECT_TRUE(enterView.isAccepted());
    QDropEvent dropView(QPoint(5, 5), Qt::CopyAction, &beside, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &dropView);
    view->FillAllRows();
    EXPECT_EQ(Texts().back(), "beside.mp3");
    // Data without files drops nothing.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDropEvent drop(onRow1, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // Six: three from AddFiles, then dropped, last and beside; the text drop added none.
    EXPECT_EQ(queue.Count(), 6);
}

TEST_F(PlaylistViewTest, DraggingThePlayingRowWithinTheListKeepsItPlaying) {
    const auto paths = AddFiles(4);
    queue.SetPosition(1, IndexKind::ByEntry);
    view->UpdateRows();
    // Entry 1 is current and marked (3), the others marked (2).
    EXPECT_EQ(Icons(), (std::vector<int>{2, 3, 2, 2}));
    list->clearSelection();
    list->SetItemSelected(1, true);
    // BeginDragData returns the selected rows' files as URLs and leaves the queue counting that
    // one entry as selected.
    std::unique_ptr<QMimeData> data(view->BeginDragData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(paths[1]))});
    EXPECT_EQ(queue.CountSelected(), 1);
    // Index 4 is the end of the list; the true flag marks a drag from within, so the row moves
    // rather than being copied, and EndDrag leaves no entry selected.
    view->DropOnList({paths[1]}, 4, true);
    view->EndDrag();
    view->FillAllRows();
    view->UpdateRows();
    EXPECT_EQ(Paths(), (std::vector<std::string>{paths[0], paths[2], paths[3], paths[1]}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "song2.mp3", "song3.mp3", "song1.mp3"}));
    // The playing entry moved with its row, from index 1 to 3.
    EXPECT_EQ(queue.CurrentEntry(), 3);
    EXPECT_EQ(Icons(), (std::vector<int>{2, 2, 2, 3}));
    EXPECT_EQ(queue.CountSelected(), 0);
    // Nothing selected: nothing to drag.
    list->clearSelection();
    EXPECT_EQ(view->BeginDragData(), nullptr);
}

TEST_F(PlaylistViewTest, PlayerChangesRebuildTheRowsAndTheCurrentIconFollows) {
    AddFiles(2);
    // These calls change the queue directly as the player does; SetChanged(true) makes UpdateRows
    // rebuild the rows and clear the flag.
    queue.Add(Mp3("from-player.mp3"));
    queue.SetFlags(0, 0, IndexKind::ByEntry);
    queue.SetChanged(true);
    queue.SetPosition(2, IndexKind::ByEntry);
    view->UpdateRows();
    EXPECT_FALSE(queue.Changed());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "song1.mp3", "from-player.mp3"}));
    // Entry 0 now has no flags (0); the added entry is current and marked (3).
    EXPECT_EQ(Icons(), (std::vector<int>{0, 2, 3}));
    // No SetChanged here: moving the current entry still changes the icons, row 0 to unmarked
    // current (1) and row 2 to plain marked (2).
    queue.SetPosition(0, IndexKind::ByEntry);
    view->UpdateRows();
    EXPECT_EQ(Icons(), (std::vector<int>{1, 2, 2}));
}

TEST_F(PlaylistViewTest, WindowButtonsAskTheMainFrame) {
    std::vector<int> helpOpened;
    // Help goes to the injected opener with the playlist's help context instead of a posted
    // message.
    view->SetHelpOpener([&](int context) { helpOpened.push_back(context); });
    view->OnCommand(kCmdCdWindow);
    view->OnCommand(kCmdMemory);
    view->OnCommand(kCmdHelp);
    view->OnCommand(kCmdAbout);
    QCoreApplication::sendPostedEvents(&main);
    // CD window and Memory each post a create-frame request and About posts one owned by the view,
    // three requests for four commands; none posts a play request.
    EXPECT_EQ(main.frames, (std::vector<ui::CreateFrameRequest>{{.kind = 0}, {.kind = 1, .openFlags = 7}, {.kind = 3, .owner = view}}));
    EXPECT_TRUE(main.played.empty());
    EXPECT_EQ(helpOpened, std::vector<int>{shell::kHelpPlaylist});
}

namespace {

// A ".pst" longer than one turn's slice, naming generated files.
class PlaylistViewSlicedLoadTest : public PlaylistViewTest {
protected:
    // Writes a .pst of kEntries CRLF-ended lines after a [Playlist] header and opens it; the first
    // slice leaves the queue short of the full count.
    void SetUp() override {
        PlaylistViewTest::SetUp();
        std::string content = "[Playlist]\r\n";
        for (int i = 0; i < kEntries; ++i) {
            names.push_back(Mp3("long" + std::to_string(i) + ".mp3"));
            content += names.back() + "\r\n";
        }
        dialogs.open = QString::fromStdString(Text("long.pst", content));
        view->Open();
        ASSERT_TRUE(view->FillPending());
        ASSERT_LT(queue.Count(), kEntries) << "the load goes on in slices";
    }
    void RunEventLoopUntilFilled() {
        // Each round of posted events to the view runs the next slice; after 100 rounds the loop
        // stops so the final assertion reports a stuck load.
        for (int turn = 0; view->FillPending() && turn < 100; ++turn) QCoreApplication::sendPostedEvents(view);
        ASSERT_FALSE(view->FillPending());
    }

    // Two full slices plus seven, so the load needs at least three slices.
    static constexpr int kEntries = 2 * kFillSliceRows + 7;
    std::vector<std::string> names;
};

}  // namespace

TEST_F(PlaylistViewSlicedLoadTest, CommandsFirstFinishTheLoad) {
    const std::string added = Mp3("added.mp3");
    const std::string savedAs = dir / "copy.pst";
    struct Case {
        const char* name;
        std::function<void()> command;
        std::vector<std::string> expected;
    } cases[] = {
        {"Save As", [&] { dialogs.save = QString::fromStdString(savedAs); view->SaveAs(); }, names},
        {"Add", [&] { dialogs.add = QStringList{QString::fromStdString(added)}; view->Add(); }, names},
        {"All", [&] { view->All(); }, names},
    };
    // Only Add changes the result: the added file comes after every loaded name.
    cases[1].expected.push_back(added);
    for (auto& t : cases) {
        // Each case starts from a fresh partial load, since New drops the queue and Open reloads
        // the long list scripted in SetUp.
        view->New();
        view->Open();
        ASSERT_TRUE(view->FillPending()) << t.name;
        // The command must first finish the load, so it acts on the whole list.
        t.command();
        EXPECT_FALSE(view->FillPending()) << t.name;
        EXPECT_EQ(Paths(), t.expected) << t.name;
        EXPECT_EQ(list->ItemCount(), int(t.expected.size())) << t.name;
        EXPECT_EQ(Texts().back(), FileNameOf(t.expected.back())) << t.name;
    }
    // Save As must reproduce the input: the header and every name with CRLF endings.
    std::string saved = "[Playlist]\r\n";
    for (const auto& n : names) saved += n + "\r\n";
    EXPECT_EQ(Read(savedAs), saved) << "Save As wrote the whole list";
}

TEST_F(PlaylistViewSlicedLoadTest, NewDropsTheRestOfTheLoad) {
    view->New();
    EXPECT_FALSE(view->FillPending());
    // Events posted after New must not resume the dropped load.
    QCoreApplication::sendPostedEvents(view);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_TRUE(view->Files().CurrentFile().empty());
}

TEST_F(PlaylistViewSlicedLoadTest, APlayerChangeMidwayKeepsTheRowsInStepWithTheQueue) {
    // Unmarks entry 0 and flags the queue as changed midway through the load, as the player would.
    queue.SetFlags(0, 0, IndexKind::ByEntry);
    queue.SetChanged(true);
    view->UpdateRows();
    EXPECT_TRUE(view->FillPending()) << "the timer does not finish the load at once";
    // Right after the rebuild, the rows already match the queue's current length.
    EXPECT_EQ(list->ItemCount(), queue.Count());
    RunEventLoopUntilFilled();
    EXPECT_EQ(Paths(), names);
    std::vector<std::string> titles;
    for (const auto& n : names) titles.push_back(FileNameOf(n));
    EXPECT_EQ(Texts(), titles);
    // Row 0 keeps the unmarked icon the player gave it, whether or not it is current.
    EXPECT_EQ(Icons().front(), RowIcon(0, queue.CurrentEntry() == 0));
    EXPECT_FALSE(list->IsItemSelected(0));
    // Loaded rows stay selected unless the player touched them, as the last row shows.
    EXPECT_TRUE(list->IsItemSelected(kEntries - 1));
}

TEST_F(PlaylistViewTest, APlayerChangeThatShortensOrReordersTheQueueUpdatesEveryRow) {
    AddFiles(4);
    // Removes entry 1 and unmarks the new entry 2 (song3.mp3) behind the view's back.
    queue.Remove(1, IndexKind::ByEntry);
    queue.SetFlags(2, 0, IndexKind::ByEntry);
    queue.SetChanged(true);
    view->UpdateRows();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"song0.mp3", "song2.mp3", "song3.mp3"}));
    ASSERT_EQ(queue.CurrentEntry(), 0);
    EXPECT_EQ(Icons(), (std::vector<int>{kIconMarkedCurrent, kIconMarked, kIconUnmarked}));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false}));
    // Emptying the queue must clear every row at the next tick.
    queue.Clear();
    queue.SetChanged(true);
    view->UpdateRows();
    EXPECT_EQ(list->ItemCount(), 0);
}

// Another program's drag onto the list or beside it: whatever it proposes, the answer is a copy
// (or nothing), never a move that would let it delete the files.
TEST_F(PlaylistViewTest, DropsFromOtherProgramsAreAnsweredCopy) {
    AddFiles(2);
    const QPoint onRow1 = list->GetItemRectEx(1, ui::MxListCtrlEx::kBounds).center();
    const struct {
        const char* name;
        QWidget* target;
        QPoint at;
    } places[] = {{"on the list", list->viewport(), onRow1}, {"beside the list", view, QPoint(5, 5)}};
    for (const auto& place : places) {
        // OtherProgramDrags supplies proposed actions and held keys; DragAndDrop returns the
        // answers the target gave at enter and at drop.
        for (const auto& c : zanto::testkit::OtherProgramDrags()) {
            const int before = queue.Count();
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Mp3("other.mp3")))});
            const auto answers = zanto::testkit::DragAndDrop(place.target, &data, place.at, c.offered, c.keys);
            view->FillAllRows();
            EXPECT_FALSE(answers.AnyMove()) << place.name << ", " << c.name;
            // Copy is required only when it was offered; otherwise the answer must at least not be
            // a move.
            if ((c.offered & Qt::CopyAction) != 0) {
                EXPECT_EQ(answers.enter, Qt::CopyAction) << place.name << ", " << c.name;
                EXPECT_EQ(answers.drop, Qt::CopyAction) << place.name << ", " << c.name;
            }
            // The file is added once per drag, whatever was offered.
            EXPECT_EQ(queue.Count(), before + 1) << place.name << ", " << c.name << ": the file is taken";
        }
    }
}

// A click right of the last column is on the row: it selects that row, and a double click there
// plays that row alone.
TEST_F(PlaylistViewTest, TheWholeWidthOfARowIsTheRow) {
    AddFiles(4);
    frame->show();
    // Processing events lays out the shown list so widths and row rectangles are real.
    QApplication::processEvents();
    // Three pixels from the viewport's right edge, which the assertion places past column 0.
    const int x = list->viewport()->width() - 3;
    ASSERT_GT(x, list->columnWidth(0)) << "past the last column";
    const auto at = [&](int row) { return QPointF(x, list->GetItemRectEx(row, ui::MxListCtrlEx::kBounds).center().y()); };
    const auto send = [&](QEvent::Type type, int row) {
        QMouseEvent e(type, at(row), list->viewport()->mapToGlobal(at(row)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, 2);
    send(QEvent::MouseButtonRelease, 2);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true, false}));
    view->UpdateButtons();
    EXPECT_TRUE(view->Button(kCmdRemove)->isEnabled());

    // Press, release, double click, release is the event order a real double click delivers.
    send(QEvent::MouseButtonPress, 1);
    send(QEvent::MouseButtonRelease, 1);
    send(QEvent::MouseButtonDblClick, 1);
    send(QEvent::MouseButtonRelease, 1);
    // Only row 1 is marked afterwards, and a single Play request is posted.
    EXPECT_EQ(queue.CountMarked(), 1);
    EXPECT_EQ(queue.FlagsOf(1, IndexKind::ByEntry) & player::kEntryMarked, player::kEntryMarked);
    EXPECT_EQ(main.played, std::vector<ui::PlayFilesRequest>{kPlay});
}

// Rows come from the queue: after any mix of the editor's commands and the player's changes,
// every row shows exactly the entry at its place (its id, title and icon).
TEST_F(PlaylistViewTest, AfterAnyCommandsEveryRowShowsTheEntryAtItsPlace) {
    // A fixed seed replays the same sequence each run, so a failure can be reproduced.
    std::mt19937 random(11);
    // pick(n) returns an index in [0, n), or 0 when n is 0 or less instead of taking a remainder
    // by zero.
    const auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) files.push_back(Mp3("f" + std::to_string(i) + ".mp3"));
    const auto some = [&] {
        std::vector<std::string> out;
        // One to three files, which may repeat.
        for (int k = 1 + pick(3); k > 0; --k) out.push_back(files[size_t(pick(int(files.size())))]);
        return out;
    };
    const auto selectSome = [&] {
        list->clearSelection();
        for (int k = pick(4); k > 0; --k) list->SetItemSelected(pick(list->ItemCount()), true);
    };
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"add", [&] { view->AddAtEnd(some()); }},
        {"drop from outside", [&] { view->DropOnList(some(), pick(queue.Count() + 1), false); }},
        {"drag rows within", [&] {
             selectSome();
             std::unique_ptr<QMimeData> data(view->BeginDragData());
             if (data == nullptr) return;
             std::vector<std::string> names;
             for (const QUrl& u : data->urls()) names.push_back(u.toLocalFile().toStdString());
             view->DropOnList(names, pick(queue.Count() + 1), true);
             view->EndDrag();
         }},
        {"remove", [&] { selectSome(); view->Remove(); }},
        {"icon click", [&] { if (queue.Count() > 0) ClickIcon(pick(queue.Count())); }},
        {"all", [&] { view->All(); }},
        {"clear", [&] { view->Clear(); }},
        {"player adds", [&] { queue.Add(files[size_t(pick(int(files.size())))]); queue.SetChanged(true); }},
        {"player removes", [&] { queue.Remove(pick(queue.Count()), IndexKind::ByEntry); queue.SetChanged(true); }},
        {"player moves on", [&] { queue.StepForward(player::kPlayRepeatAll); }},
        {"player marks", [&] { queue.SetFlags(pick(queue.Count()), uint8_t(pick(2)), IndexKind::ByEntry); }},
        {"timer", [&] { view->UpdateRows(); }},
    };
    for (int turn = 0; turn < 150; ++turn) {
        const auto& s = steps[size_t(pick(int(std::size(steps))))];
        s.step();
        // Each turn ends with a tick and a full fill, so the checks see settled rows.
        view->UpdateRows();
        view->FillAllRows();
        ASSERT_EQ(list->ItemCount(), queue.Count()) << "after " << s.name << " at turn " << turn;
        for (int row = 0; row < queue.Count(); ++row) {
            const player::PlayEntry& entry = queue.Entries()[size_t(row)];
            // Each row's data is its entry's id, so the link from row to entry is checked as well
            // as the text.
            ASSERT_EQ(list->ItemData(row), qintptr(entry.id)) << "after " << s.name << ", row " << row;
            ASSERT_EQ(list->ItemText(row, 0).toStdString(), FileNameOf(entry.path)) << "after " << s.name;
            ASSERT_EQ(list->ItemImage(row), RowIcon(entry.flags, row == queue.CurrentEntry())) << "after " << s.name;
        }
        int selected = 0;
        for (int row = 0; row < list->ItemCount(); ++row) selected += list->IsItemSelected(row) ? 1 : 0;
        // The list's own selected count must agree with a count of the rows it reports as
        // selected.
        ASSERT_EQ(list->SelectedCount(), selected) << "after " << s.name;
    }
}

// Building and saving a playlist with key events only (the file dialogs answer as scripted).
TEST_F(PlaylistViewTest, BuildAndSaveAPlaylistFromTheKeyboard) {
    ASSERT_TRUE(ShowActive());
    auto tabTo = [&](QWidget* target) {
        // Presses Tab up to 30 times; the result tells whether focus arrived.
        for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i) Key(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) dialogs.add << QString::fromStdString(Mp3(name));

    ASSERT_TRUE(tabTo(view->Button(kCmdAdd)));
    // Return on the focused Add button runs Add with the three scripted files.
    Key(Qt::Key_Return);
    view->UpdateRows();
    ASSERT_EQ(Texts(), (std::vector<std::string>{"one.mp3", "two.mp3", "three.mp3"}));

    // In the list: the second row alone, then Delete.
    ASSERT_TRUE(tabTo(list));
    // Home then Down leaves the second row alone selected.
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one.mp3", "three.mp3"}));
    // Space unmarks the selected row as a click on its icon does; Ctrl+A selects every row.
    Key(Qt::Key_End);
    // End selects row 1 (three.mp3), and Space clears its mark.
    Key(Qt::Key_Space);
    EXPECT_EQ(queue.FlagsOf(1, IndexKind::ByEntry) & player::kEntryMarked, 0);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true}));

    dialogs.save = QString::fromStdString(dir / "keys.pst");
    ASSERT_TRUE(tabTo(view->Button(kCmdSave)));
    // Enter presses the focused Save button; with no current file it asks for the scripted name.
    Key(Qt::Key_Enter);
    const std::string saved = Read(dir / "keys.pst");
    EXPECT_NE(saved.find("one.mp3"), std::string::npos);
    EXPECT_NE(saved.find("three.mp3"), std::string::npos);
    // The deleted two.mp3 is not in the saved file.
    EXPECT_EQ(saved.find("two.mp3"), std::string::npos);

    // Escape hides the editor frame.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
}

// Rows move within the list from the keyboard too: Alt+Up and Alt+Down move the selected rows, which
// stay selected with the focus on them; the playing entry stays the playing one.
TEST_F(PlaylistViewTest, AltArrowsMoveTheSelectedRows) {
    ASSERT_TRUE(ShowActive());
    const auto paths = AddFiles(4);
    // paths[1], at entry 1, is playing.
    queue.SetPosition(1, IndexKind::ByEntry);
    list->setFocus();
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down, Qt::ShiftModifier);  // rows 1 and 2, the focus on 2
    // Alt+Up moves rows 1 and 2 one place up over paths[0], so the playing entry is now at 0.
    Key(Qt::Key_Up, Qt::AltModifier);
    view->UpdateRows();
    EXPECT_EQ(Paths(), (std::vector<std::string>{paths[1], paths[2], paths[0], paths[3]}));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(queue.CurrentEntry(), 0);
    EXPECT_EQ(Icons()[0], kIconMarkedCurrent);
    Key(Qt::Key_Up, Qt::AltModifier);  // already at the top: nothing moves
    EXPECT_EQ(Paths(), (std::vector<std::string>{paths[1], paths[2], paths[0], paths[3]}));
    // Three Alt+Down presses: the pair moves from rows 0-1 to 1-2, then 2-3, and the third press
    // finds it at the bottom, leaving paths[1] playing at entry 2.
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Paths(), (std::vector<std::string>{paths[0], paths[3], paths[1], paths[2]}));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(queue.CurrentEntry(), 2);
    EXPECT_EQ(QApplication::focusWidget(), list);
}
