// The memory window from the keyboard alone: sending two files to the player and deleting one.
#include <QAccessible>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include "common/ui/BitmapButton.h"
#include "memview/link/device/StringTable.h"
#include "memview/window/tests/MemViewFixture.h"
#include "skin/SkinMessageBox.h"

namespace zanto::memview::testing {
namespace {

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

bool TabTo(QWidget* target) {
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i) Key(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The window system gives the window back its activation (and its focus) when a dialog closes.
bool Reactivate(QWidget* window) {
    QApplication::setActiveWindow(window);
    for (int i = 0; i < 50 && QApplication::focusWidget() == nullptr; ++i) QApplication::processEvents();
    return QApplication::focusWidget() != nullptr;
}

TEST_F(MemViewTest, SendTwoFilesToThePlayerAndDeleteOneFromTheKeyboard) {
    Mp3("a.mp3", 40000);
    Mp3("b.mp3", 30000, 2);
    settings::WriteLodir(dir_.Path());
    CMediaMemoryFrm* frame = Open(1);
    CMediaMemoryView* view = frame->Views()[0];
    ASSERT_TRUE(ShowActive(frame));
    ASSERT_TRUE(Read(view));  // what the Refresh button or the first-read timer does
    view->UpdateButtons();

    // Open: the file dialog, once the window system has made it the active window, gets the two
    // names typed and Enter.
    auto* typing = new QTimer(frame);
    QObject::connect(typing, &QTimer::timeout, [typing] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        QApplication::setActiveWindow(dialog);
        if (!dialog->isActiveWindow() || qobject_cast<QLineEdit*>(QApplication::focusWidget()) == nullptr) return;
        typing->stop();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("\"a.mp3\" \"b.mp3\""));
        if (QApplication::activePopupWidget() != nullptr) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    typing->start(10);
    ASSERT_TRUE(TabTo(view->Button(kCmdOpen)));
    Key(Qt::Key_Return);
    ASSERT_EQ(RowNames(view), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    ASSERT_TRUE(Reactivate(frame));

    view->UpdateButtons();
    ASSERT_TRUE(TabTo(view->Button(kCmdDownload)));
    Key(Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return !view->Busy(); }));
    EXPECT_EQ(PlayerNames(MemoryType::Internal), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    ASSERT_TRUE(Reactivate(frame));

    // The second row alone, Delete, and Yes to the question (Enter in the box).
    ASSERT_TRUE(TabTo(view->List()));
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(Boxes::Get().Saw(MemviewString(19)));
    ASSERT_TRUE(Settle());  // the question opens without waiting; its answer goes on
    EXPECT_EQ(RowNames(view), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(PlayerNames(MemoryType::Internal), std::vector<std::string>{"a.mp3"});
    ASSERT_TRUE(Reactivate(frame));  // the box that had the focus has gone
    ASSERT_TRUE(TabTo(view->List()));

    // F2 renames the row in place; Enter takes the new name.
    Key(Qt::Key_Home);
    Key(Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("first"));
    Key(Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over on the next turn
    ASSERT_TRUE(Settle());          // and the player is written on the device thread
    EXPECT_EQ(PlayerNames(MemoryType::Internal), std::vector<std::string>{"first"});

    Key(Qt::Key_Escape);  // on the list: goes to the view, which closes as Close does
    ASSERT_TRUE(Pump([&] { return QApplication::topLevelWidgets().indexOf(frame) < 0 || !frame->isVisible(); }));
}


TEST_F(MemViewTest, CtrlTabShowsTheOtherMemory) {
    CMediaMemoryFrm* frame = Open(3);
    ASSERT_TRUE(ShowActive(frame));
    CMediaMemoryView* internal = frame->ViewOf(MemoryType::Internal);
    CMediaMemoryView* card = frame->ViewOf(MemoryType::Card);
    ASSERT_TRUE(internal->Active());
    EXPECT_EQ(QApplication::focusWidget(), internal);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(card->Active());
    EXPECT_EQ(QApplication::focusWidget(), card);
    // Tab stays among the shown memory's controls.
    for (int i = 0; i < 20; ++i) {
        Key(Qt::Key_Tab);
        EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget())) << i;
    }
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_TRUE(internal->Active());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(internal)->text(QAccessible::Name), QStringLiteral("Internal"));
}

// Another program's download disables the window while it runs; the keys then still reach the
// memory in front, not the one behind it.
TEST_F(MemViewTest, AfterACommandsDownloadTheKeysReachTheMemoryInFront) {
    PutOnPlayer(MemoryType::Internal, {Mp3("a.mp3", 9000), Mp3("b.mp3", 9000, 2)});
    CMediaMemoryFrm* frame = Open(3);
    CMediaMemoryView* internal = frame->ViewOf(MemoryType::Internal);
    ASSERT_TRUE(ShowActive(frame));
    ASSERT_TRUE(Read(internal));
    ASSERT_TRUE(Read(frame->ViewOf(MemoryType::Card)));
    ASSERT_TRUE(TabTo(internal->List()));

    ProgramSender sender;
    ASSERT_EQ(PostCommand(frame, &sender, kCmdMediaDownload, 1, Mp3("c.mp3", 9000, 3)), ui::kMxAnswerLater);
    ASSERT_TRUE(Pump([&] { return !sender.statuses.empty(); }));
    ASSERT_TRUE(frame->isEnabled());
    ASSERT_TRUE(internal->Active());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == internal || internal->isAncestorOf(focus)) << (focus ? focus->metaObject()->className() : "none");
    ASSERT_TRUE(TabTo(internal->List()));
}

// A question of the window is up when another program's download disables the window for a while:
// afterwards the keys reach the question again, on its default button (its buttons had lost the
// focus while disabled).
TEST_F(MemViewTest, AfterACommandsDownloadTheKeysReachTheOpenQuestion) {
    CMediaMemoryFrm* frame = Open(1);
    CMediaMemoryView* internal = frame->ViewOf(MemoryType::Internal);
    ASSERT_TRUE(ShowActive(frame));
    ASSERT_TRUE(Read(internal));
    auto* question = new skin::SkinMessageDialog(QStringLiteral("Overwrite it?"), internal, ui::kMbYesNo | ui::kMbDefButton2);
    question->open();
    QApplication::setActiveWindow(question);
    ASSERT_TRUE(Pump([&] { return question->isActiveWindow() && question->Button(1)->hasFocus(); }));

    ProgramSender sender;
    ASSERT_EQ(PostCommand(frame, &sender, kCmdMediaDownload, 1, Mp3("c.mp3", 9000, 3)), ui::kMxAnswerLater);
    ASSERT_TRUE(Pump([&] { return !sender.statuses.empty(); }));
    ASSERT_TRUE(question->isEnabled());
    EXPECT_TRUE(question->isActiveWindow());
    EXPECT_EQ(question->focusWidget(), question->Button(1));
    delete question;
}
}  // namespace
}  // namespace zanto::memview::testing
