// The skinned controls from the keyboard and as a screen reader sees them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QContextMenuEvent>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include "common/testing/QtApp.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "common/ui/KeyboardNavigation.h"
#include "common/ui/LatchButton.h"
#include "common/ui/IconClickRequest.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/ReaderText.h"

using namespace zanto::ui;

namespace {

// Builds a plain grey pixmap 20 pixels wide and 10 pixels tall per frame. Frames(4) gives 20x40
// for the ordinary buttons, and Frames(3) gives 20x30 for the latch button.
QPixmap Frames(int frames) {
    QPixmap p(20, 10 * frames);
    p.fill(Qt::gray);
    return p;
}

// Activation arrives through the window system, so the loop pumps events up to 50 times until the
// window reports itself active. The result is returned so each test can ASSERT on it and stop,
// rather than report false focus failures.
bool Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    for (int i = 0; i < 50 && !window->isActiveWindow(); ++i) QApplication::processEvents();
    return window->isActiveWindow();
}

// A view with its controls placed out of reading order, as a skin may place them.
struct Form : QWidget {
    // Creates the controls in an order unlike their reading order (bottom right first) so the
    // reading-order test can tell the two apart. The top-right button sits two pixels below the
    // top-left one yet still counts as the top row. The hidden button must be left out of the
    // order. KeyboardNavigation is created last, after every control it walks, and it receives the
    // escape callback.
    explicit Form(std::function<void()> escape = {}) {
        resize(300, 200);
        const QPixmap buttonPicture = Frames(4);
        // Each button shares the one picture and takes focus from the keyboard only. Its name goes
        // into the tooltip, which the reader test reads back as the accessible name and the Tab
        // test prints on failure.
        auto button = [&](const char* name, int x, int y) {
            auto* b = new BitmapButton(this);
            b->SetOwnedPictures(buttonPicture, SkinPalette());
            b->SetKeyboardFocusOnly();
            b->setToolTip(QString::fromLatin1(name));
            b->MoveTo(x, y);
            return b;
        };
        bottomRight = button("bottom right", 200, 150);
        topRight = button("top right", 200, 12);  // a few pixels lower: still the top row
        topLeft = button("top left", 10, 10);
        hidden = button("hidden", 100, 10);
        hidden->hide();
        latch = new LatchButton(this);
        latch->SetOwnedPictures(Frames(3), SkinPalette());
        latch->MoveTo(10, 150);
        list = new MxListCtrlEx(this);
        list->setGeometry(10, 50, 280, 80);
        keyboard = new KeyboardNavigation(this, std::move(escape));
    }
    // The widgets below are children of the view and are owned through their Qt parent. The fields
    // are set once in the constructor.
    BitmapButton* topLeft;
    BitmapButton* topRight;
    BitmapButton* bottomRight;
    BitmapButton* hidden;
    LatchButton* latch;
    MxListCtrlEx* list;
    KeyboardNavigation* keyboard;
    std::vector<QPoint> menus;  // where keyboard menus opened, in the view's coordinates

protected:
    // Only menus asked for from the keyboard are recorded. The global point is mapped into the
    // view so tests can compare it with a control's geometry; mouse-triggered menus are ignored.
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (event->reason() == QContextMenuEvent::Keyboard) menus.push_back(mapFromGlobal(event->globalPos()));
    }
};

// Holding the application as a member makes sure a QApplication exists before any widget in a test
// is built.
class KeyboardTest : public ::testing::Test {
protected:
    QApplication& app = zanto::testkit::QtApp();
};

}  // namespace

// Hidden is absent from the order. The top row holds topLeft (y 10) and topRight (y 12), then
// comes the list at y 50. The bottom row at y 150 runs latch (x 10) before bottomRight (x 200).
TEST_F(KeyboardTest, ReadingOrderIsRowsTopToBottomEachLeftToRight) {
    Form form;
    const std::vector<QWidget*> expected = {form.topLeft, form.topRight, form.list, form.latch, form.bottomRight};
    EXPECT_EQ(ReadingOrder(&form), expected);
}

// The disabled latch is skipped. Five Tabs starting from the view reach topLeft, topRight, list
// and bottomRight, then wrap back to topLeft.
TEST_F(KeyboardTest, TabWalksTheEnabledControlsInReadingOrderAndWrapsAround) {
    Form form;
    ASSERT_TRUE(Activate(&form));
    EXPECT_EQ(QApplication::focusWidget(), &form) << "the window opens with the focus on the view";
    form.latch->setEnabled(false);
    const std::vector<QWidget*> forward = {form.topLeft, form.topRight, form.list, form.bottomRight, form.topLeft};
    for (QWidget* next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->toolTip().toStdString();
    }
    // Backtab from topLeft wraps backwards to the last enabled control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.bottomRight);
    // Tab with Shift held is treated as backward too, moving from bottomRight back to list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.list);
}

TEST_F(KeyboardTest, OnlyTheKeyboardsFocusShowsTheHotFrame) {
    Form form;
    ASSERT_TRUE(Activate(&form));
    // A click on a button leaves the focus where it was, so a mouse user sees nothing new.
    QTest::mouseClick(form.topLeft, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), &form);
    EXPECT_EQ(form.topLeft->CurrentFrame(), BitmapButton::kNormal);
    // The window system may hand the focus to a button on activation: no hot frame for that.
    form.topRight->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(form.topRight->CurrentFrame(), BitmapButton::kNormal);
    // Tab from the view gives topLeft a tab focus reason, and only that reason shows the hot
    // frame.
    form.setFocus();
    QTest::keyClick(&form, Qt::Key_Tab);
    ASSERT_TRUE(form.topLeft->hasFocus());
    EXPECT_EQ(form.topLeft->CurrentFrame(), BitmapButton::kHot);
    // Leaving the window and coming back keeps the keyboard's focus visible.
    QWidget other;
    ASSERT_TRUE(Activate(&other));
    ASSERT_TRUE(Activate(&form));
    EXPECT_TRUE(form.topLeft->hasFocus());
    EXPECT_EQ(form.topLeft->CurrentFrame(), BitmapButton::kHot);
}

TEST_F(KeyboardTest, SpaceAndEnterPressAButtonEnterIsTheDialogsOwn) {
    Form form;
    ASSERT_TRUE(Activate(&form));
    QSignalSpy clicked(form.topLeft, &QAbstractButton::clicked);
    // Outside a dialog, each of the three keys emits one click, so three in all.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(form.topLeft, key);
    EXPECT_EQ(clicked.count(), 3);

    // The dialog is never shown; keys go straight to its button.
    QDialog dialog;
    auto* inDialog = new BitmapButton(&dialog);
    QSignalSpy dialogClicked(inDialog, &QAbstractButton::clicked);
    QTest::keyClick(inDialog, Qt::Key_Return);
    EXPECT_EQ(dialogClicked.count(), 0) << "a dialog presses its default button on Enter";
    QTest::keyClick(inDialog, Qt::Key_Space);
    EXPECT_EQ(dialogClicked.count(), 1);
}

TEST_F(KeyboardTest, LatchingButtonLatchesOnSpaceAndEnter) {
    Form form;
    ASSERT_TRUE(Activate(&form));
    QSignalSpy clicked(form.latch, &QAbstractButton::clicked);
    // The latch is reset before each key, so each key must latch it anew; two keys give two
    // clicks.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        form.latch->SetLatched(false);
        QTest::keyClick(form.latch, key);
        EXPECT_TRUE(form.latch->IsLatched());
    }
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(KeyboardTest, EscapeClosesAndTheMenuKeysOpenTheFocusedControlsMenuAtIt) {
    int escapes = 0;
    Form form([&] { ++escapes; });
    ASSERT_TRUE(Activate(&form));
    // Escape on the view calls the callback passed to the view once.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);

    // The focus is on the view, so the Menu key opens the view's menu at the view's centre, the
    // first expected point.
    QTest::keyClick(&form, Qt::Key_Menu);
    form.bottomRight->setFocus(Qt::TabFocusReason);
    // Shift+F10 on the focused button opens the menu at the button's centre in view coordinates,
    // the second expected point.
    QTest::keyClick(form.bottomRight, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(form.bottomRight, Qt::Key_F10);  // F10 alone is no menu key
    const std::vector<QPoint> expected = {form.rect().center(), form.bottomRight->geometry().center()};
    EXPECT_EQ(form.menus, expected);
}

TEST_F(KeyboardTest, AViewWithoutAMenuOpensTheFallbackWindowsMenuAtItself) {
    struct Plain : QWidget {
    } view;
    view.resize(100, 100);
    // The plain view has no menu of its own, so the Menu key turns to the fallback view, which
    // records where its menu opened.
    auto* keyboard = new KeyboardNavigation(&view, {});
    Form player;
    keyboard->SetFallbackMenu(&player);
    ASSERT_TRUE(Activate(&view));
    QTest::keyClick(&view, Qt::Key_Menu);
    ASSERT_EQ(player.menus.size(), 1u);
    // The player is a separate, unshown window, so both points are compared in global coordinates.
    EXPECT_EQ(player.mapToGlobal(player.menus[0]), view.mapToGlobal(view.rect().center()));
}

TEST_F(KeyboardTest, ListEnterIsADoubleClickAndSpaceTheIconClickOfTheSelection) {
    struct Owner : QWidget {
        std::vector<int> iconRows;
        // Takes the list's icon-click request, records its row and answers true.
        bool event(QEvent* e) override {
            if (auto* click = MxIconClickEvent::As(e, kMxListCtrlEx)) {
                iconRows.push_back(click->request.row);
                click->answer = true;
                return true;
            }
            return QWidget::event(e);
        }
    } owner;
    auto* list = new MxListCtrlEx(&owner);
    list->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 100);
    // Each row gets data i + 1, so no row is a separator.
    for (int i = 0; i < 4; ++i) list->InsertItem(i, QStringLiteral("row %1").arg(i), -1, i + 1);
    ASSERT_TRUE(Activate(&owner));
    list->setFocus();
    QSignalSpy doubleClicked(list, &QTreeWidget::itemDoubleClicked);

    // End puts the cursor on row 3 and Shift+Up extends the selection to rows 2 and 3; the cursor
    // now rests on row 2.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(list->IsItemSelected(2) && list->IsItemSelected(3) && !list->IsItemSelected(1));
    QTest::keyClick(list, Qt::Key_Space);
    // Return emits one double click, for row 2.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked[0][0].value<QTreeWidgetItem*>(), list->topLevelItem(2));
    EXPECT_TRUE(owner.iconRows.empty()) << "without icon clicks Space only selects";

    list->SetIconClick(true);
    owner.iconRows.clear();
    // With icon clicks on, Space sends one request, for row 2, although rows 2 and 3 are both
    // selected.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(owner.iconRows, std::vector<int>{2});
    // Ctrl+A selects all four rows.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(list->IsItemSelected(i)) << i;
}

TEST_F(KeyboardTest, ReadersSeeNamesRolesStatesAndValues) {
    Form form;
    auto* slider = new BitmapSlider(&form);
    slider->setAccessibleName(QStringLiteral("Volume"));
    slider->SetPosition(30);
    auto* text = new ReaderText(QStringLiteral("Title"), &form);
    text->setText(QStringLiteral("1. Harbour Lights"));
    form.latch->setToolTip(QStringLiteral("All"));
    form.latch->SetLatched(true);

    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form.topLeft);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("top left"));
    QSignalSpy clicked(form.topLeft, &QAbstractButton::clicked);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);

    // The latch's tooltip serves as its name. The checked state is read live, so the same
    // interface reports the change after SetLatched(false), and the press action latches it again.
    QAccessibleInterface* latch = QAccessible::queryAccessibleInterface(form.latch);
    EXPECT_EQ(latch->text(QAccessible::Name), QStringLiteral("All"));
    EXPECT_TRUE(latch->state().checkable);
    EXPECT_TRUE(latch->state().checked);
    form.latch->SetLatched(false);
    EXPECT_FALSE(latch->state().checked);
    latch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(form.latch->IsLatched());

    QAccessibleInterface* value = QAccessible::queryAccessibleInterface(slider);
    EXPECT_EQ(value->role(), QAccessible::Slider);
    EXPECT_EQ(value->text(QAccessible::Name), QStringLiteral("Volume"));
    ASSERT_NE(value->valueInterface(), nullptr);
    EXPECT_EQ(value->valueInterface()->currentValue().toInt(), 30);
    EXPECT_EQ(value->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(value->valueInterface()->maximumValue().toInt(), 100);
    QSignalSpy scrolled(slider, &BitmapSlider::Scrolled);
    // 140 lies past the maximum of 100, so the position ends at 100. The first Scrolled signal
    // carries the thumb-position code and 100. More than one signal may come, hence the lower
    // bound.
    value->valueInterface()->setCurrentValue(140);
    EXPECT_EQ(slider->Position(), 100);
    ASSERT_GE(scrolled.count(), 1);
    EXPECT_EQ(scrolled[0][0].toInt(), BitmapSlider::kThumbPosition);
    EXPECT_EQ(scrolled[0][1].toInt(), 100);

    // The text shown is the reader's name; the constructor's string becomes the description.
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(text);
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("1. Harbour Lights"));
    EXPECT_EQ(title->text(QAccessible::Description), QStringLiteral("Title"));
}

TEST_F(KeyboardTest, AReaderReadsEachRowsColumnTexts) {
    QWidget owner;
    auto* list = new MxListCtrlEx(&owner);
    list->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 100);
    list->InsertColumn(1, QStringLiteral("Size"), Qt::AlignRight, 60);
    list->InsertItem(0, QStringLiteral("Harbour Lights.mp3"), -1, 1);
    list->SetItemText(0, 1, QStringLiteral("40000"));
    list->InsertItem(1, QStringLiteral("Signal Fires.mp3"), -1, 2);
    list->SetItemText(1, 1, QStringLiteral("70000"));
    list->resize(200, 100);
    // The owner is shown and events are pumped before the table interface is queried.
    owner.show();
    QApplication::processEvents();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 2);
    EXPECT_EQ(table->tableInterface()->columnCount(), 2);
    // cellAt takes row then column, so (1, 1) is the second row's Size text; columnDescription
    // returns the header title.
    EXPECT_EQ(table->tableInterface()->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("Signal Fires.mp3"));
    EXPECT_EQ(table->tableInterface()->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("70000"));
    EXPECT_EQ(table->tableInterface()->columnDescription(1), QStringLiteral("Size"));
}
