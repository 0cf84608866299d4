/*
 * Checks the skinned message box from several sides: the layout function's window sizes in
 * 33-pixel cells, which buttons each type code shows and which system answer each returns, where
 * the button row sits, which button takes the focus at the timer's first tick, the blank-text
 * shortcut, Escape and Enter handling, the painted tiles and text colour, and what a screen reader
 * is given. Each test builds its own dialog on the Qt application the fixture asks for. The modal
 * test reaches its dialog through a zero-delay timer, which only fires once the dialog's own event
 * loop runs.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "common/testing/QtApp.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/TextUtil.h"
#include "resources/Pictures.h"
#include "skin/SkinMessageBox.h"

using namespace zanto;
using namespace zanto::skin;
using namespace zanto::ui;

namespace {

// SetUp calls testkit::QtApp before each test, ahead of any widget the test builds.
class SkinMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { testkit::QtApp(); }

    // Gives the indexes of the not-hidden buttons among the three positions, in order; a
    // kMbOkCancel box, for example, gives {0, 1}.
    static std::vector<int> VisibleButtons(const SkinMessageDialog& box) {
        std::vector<int> out;
        for (int i = 0; i < 3; ++i)
            if (!box.Button(i)->isHidden()) out.push_back(i);
        return out;
    }

    // Activation is granted by the window system after a delay, so events are pumped up to 50
    // times until the window reports itself active. Tests that need keyboard focus assert on the
    // result instead of failing later on a focus check.
    static bool Activate(QWidget* w) {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        for (int i = 0; i < 50 && !w->isActiveWindow(); ++i) QApplication::processEvents();
        return w->isActiveWindow();
    }
};

}  // namespace

// One or two lines fit the smallest box, 231 by 106. Three lines need one more 33-pixel cell row
// (139), and six lines need two (172). The button row always sits 51 pixels below the text box's
// height.
TEST_F(SkinMessageBoxTest, SizeGrowsInWholeCellsFromTheSmallestBox) {
    const QFontMetrics m(MakeFont(QStringLiteral("MS Sans Serif"), -11));
    struct {
        QString text;
        QSize window;
    } cases[] = {
        {QStringLiteral("Download complete."), {231, 106}},
        {QStringLiteral("Two lines:\nthe second one."), {231, 106}},
        {QStringLiteral("1\n2\n3"), {231, 139}},
        {QStringLiteral("1\n2\n3\n4\n5\n6"), {231, 172}},
    };
    for (const auto& c : cases) {
        const MessageBoxLayout l = LayoutMessageBox(m, c.text);
        EXPECT_EQ(l.window, c.window) << c.text.toStdString();
        EXPECT_EQ(l.buttonY, l.text.height() + 51);
    }
    // A long text wraps at the box's own width; every size stays a whole number of cells.
    const MessageBoxLayout wide = LayoutMessageBox(m, QString(60, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")));
    EXPECT_EQ(wide.text.width() % 33, 0);
    EXPECT_EQ(wide.text.height() % 33, 0);
    EXPECT_LE(wide.text.width(), 297);
    EXPECT_GT(wide.text.height(), 33);

    // The dialog takes the layout's size and has no system frame. Its mask covers the whole window
    // box but leaves out the pixel at (1, 1), so the corner is cut away.
    SkinMessageDialog box(QStringLiteral("Download complete."), nullptr, kMbOk);
    EXPECT_EQ(box.size(), QSize(231, 106));
    EXPECT_EQ(box.mask().boundingRect(), QRect(0, 0, 231, 106));
    EXPECT_FALSE(box.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
}

// For each type, checks the table of button pictures, then checks that each visible button closes
// the box with its own answer. 0x6 is not a known type and falls back to a lone OK button.
TEST_F(SkinMessageBoxTest, EveryTypeShowsItsButtonsAndAnswersWithSystemCodes) {
    using P = resources::Picture;
    struct {
        unsigned type;
        std::array<resources::Picture, 3> pictures;
        std::array<int, 3> answers;
    } cases[] = {
        {kMbOk, {P::OkKey, P::None, P::None}, {kIdOk, 0, 0}},
        {kMbOkCancel, {P::OkKey, P::CancelKey, P::None}, {kIdOk, kIdCancel, 0}},
        {kMbAbortRetryIgnore, {P::AbortKey, P::RetryKey, P::IgnoreKey}, {kIdAbort, kIdRetry, kIdIgnore}},
        {kMbYesNoCancel, {P::YesKey, P::NoKey, P::CancelKey}, {kIdYes, kIdNo, kIdCancel}},
        {kMbYesNo | kMbDefButton2, {P::YesKey, P::NoKey, P::None}, {kIdYes, kIdNo, 0}},
        {kMbRetryCancel, {P::RetryKey, P::CancelKey, P::None}, {kIdRetry, kIdCancel, 0}},
        {0x6, {P::OkKey, P::None, P::None}, {kIdOk, 0, 0}},  // an unknown type can still be closed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBoxButtonPictures(c.type), c.pictures) << c.type;
        for (int b = 0; b < 3; ++b) {
            if (c.pictures[b] == P::None) continue;
            // A new dialog is made for every button, because a click closes the box and sets its
            // result.
            SkinMessageDialog box(QStringLiteral("Replace it?"), nullptr, c.type);
            std::vector<int> expected;
            for (int i = 0; i < 3; ++i)
                if (c.pictures[i] != P::None) expected.push_back(i);
            EXPECT_EQ(VisibleButtons(box), expected) << c.type;
            // Each button shows its own picture, one frame high.
            QPixmap picture;
            ASSERT_TRUE(resources::LoadPicture(c.pictures[b], &picture, nullptr));
            // A button picture holds four frames stacked one above the other, so one frame is a
            // quarter of the picture's height.
            EXPECT_EQ(box.Button(b)->FrameSize(), QSize(picture.width(), picture.height() / 4));
            // controlId follows the button's position through kButtonIds, while the answer depends
            // on the type.
            EXPECT_EQ(box.Button(b)->property("controlId").toInt(), SkinMessageDialog::kButtonIds[b]);
            // open() shows the dialog without a blocking loop, so click() returns at once and
            // result() can be read straight after.
            box.open();
            box.Button(b)->click();
            EXPECT_FALSE(box.isVisible());
            EXPECT_EQ(box.result(), c.answers[b]) << "type " << c.type << " button " << b;
        }
    }
}

// All three buttons share the top given by the layout's buttonY. Neighbours are exactly 5 pixels
// apart, measured as left minus the previous right minus 1 because QRect::right is inclusive. The
// left and right margins may differ by one pixel, which leaves room for an odd leftover width.
TEST_F(SkinMessageBoxTest, ButtonsSitInOneCentredRow) {
    SkinMessageDialog box(QStringLiteral("The playlist has changed.\nSave it before closing?"), nullptr, kMbYesNoCancel);
    const QRect a = box.Button(0)->geometry();
    const QRect b = box.Button(1)->geometry();
    const QRect c = box.Button(2)->geometry();
    EXPECT_EQ(a.top(), box.Layout().buttonY);
    EXPECT_EQ(b.top(), a.top());
    EXPECT_EQ(c.top(), a.top());
    EXPECT_EQ(b.left() - a.right() - 1, 5);
    EXPECT_EQ(c.left() - b.right() - 1, 5);
    EXPECT_LE(std::abs(a.left() - (box.width() - 1 - c.right())), 1);
    EXPECT_LE(c.bottom(), box.height() - 1);
}

// The kMbDefButtonN flag chooses which button gets the focus and the hot frame. If it names a
// button that is not shown, as kMbOk with button 3 does, the first button gets them. StrongFocus
// is forced so that hasFocus can be tested whatever policy the buttons set for themselves.
TEST_F(SkinMessageBoxTest, DefaultButtonGetsTheFocusAtTheFirstTick) {
    struct {
        unsigned type;
        int focused;
    } cases[] = {
        {kMbYesNo, 0}, {kMbYesNo | kMbDefButton2, 1}, {kMbYesNoCancel | kMbDefButton3, 2},
        {kMbAbortRetryIgnore | kMbDefButton2, 1}, {kMbOk | kMbDefButton3, 0},  // no third button: the first
    };
    for (const auto& c : cases) {
        SkinMessageDialog box(QStringLiteral("Question?"), nullptr, c.type);
        for (int i = 0; i < 3; ++i) box.Button(i)->setFocusPolicy(Qt::StrongFocus);
        // Focus only sticks inside the active window, so activation has to succeed before
        // FirstTick is called.
        ASSERT_TRUE(Activate(&box));
        EXPECT_TRUE(box.TimerRunning());
        // FirstTick is called directly rather than waited for, so the test does not depend on the
        // timer's interval.
        box.FirstTick();
        EXPECT_FALSE(box.TimerRunning()) << "the timer runs only until its first tick";
        EXPECT_TRUE(box.Button(c.focused)->hasFocus()) << c.type;
        EXPECT_EQ(box.Button(c.focused)->CurrentFrame(), BitmapButton::kHot);
        box.close();
    }
}

// Empty, whitespace-only and null text all return kIdOk at once. The loop over the top-level
// widgets confirms that no dialog was left behind.
TEST_F(SkinMessageBoxTest, BlankTextShowsNothingAndAnswersOk) {
    for (const char* text : {"", " ", " \t\r\n ", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(SkinMessageBoxProc(text, nullptr, kMbYesNo), kIdOk);
    }
    EXPECT_EQ(SkinMessageBox(QStringLiteral("   "), nullptr, kMbYesNoCancel), kIdOk);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<SkinMessageDialog*>(w), nullptr);
}

// The modal call blocks inside its own event loop, and the zero-delay timer runs within that loop.
// It finds the visible box, notes that the box has child widgets, and clicks button 1 (No). The
// text has leading spaces and a trailing newline, which the call is expected to strip.
TEST_F(SkinMessageBoxTest, ModalCallReturnsThePressedButtonOfStrippedText) {
    QString shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<SkinMessageDialog*>(w); box && box->isVisible()) {
                shown = box->findChild<QWidget*>() ? QStringLiteral("visible") : QString();
                box->Button(1)->click();
            }
        }
    });
    EXPECT_EQ(SkinMessageBoxProc("  Replace \"a.mp3\"?\n", nullptr, kMbYesNo | kMbDefButton2), kIdNo);
    EXPECT_EQ(shown, QStringLiteral("visible"));
}

// Escape closes only the types that have a Cancel button or a lone OK; Yes/No and
// Abort/Retry/Ignore stay open until a button is chosen. The result is only checked for the cases
// that close.
TEST_F(SkinMessageBoxTest, EscapeAnswersLikeTheCancelButtonWhereThereIsOne) {
    struct {
        unsigned type;
        bool closes;
        int answer;
    } cases[] = {{kMbOk, true, kIdOk}, {kMbOkCancel, true, kIdCancel}, {kMbYesNoCancel, true, kIdCancel},
                 {kMbYesNo, false, 0}, {kMbAbortRetryIgnore, false, 0}};
    for (const auto& c : cases) {
        SkinMessageDialog box(QStringLiteral("Really?"), nullptr, c.type);
        box.open();
        // sendEvent delivers the key at once, so the box's visibility can be checked straight
        // afterwards.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &esc);
        EXPECT_EQ(!box.isVisible(), c.closes) << c.type;
        if (c.closes) {
            EXPECT_EQ(box.result(), c.answer);
        }
        box.close();
    }
}

// Enter or Return pressed before any button has focus presses the default button. Once FirstTick
// has run and the focus has been moved with Tab, the focused button wins over the default; in the
// third case No is the default, but Yes is pressed.
TEST_F(SkinMessageBoxTest, EnterPressesTheFocusedOrElseTheDefaultButton) {
    struct {
        unsigned type;
        int focused;  // -1: Enter before the first tick gave any button the focus
        int key;
        int answer;
    } cases[] = {
        {kMbYesNo, -1, Qt::Key_Return, kIdYes},
        {kMbYesNo | kMbDefButton2, -1, Qt::Key_Enter, kIdNo},
        {kMbYesNo | kMbDefButton2, 0, Qt::Key_Return, kIdYes},
        {kMbOkCancel, 1, Qt::Key_Return, kIdCancel},
        {kMbAbortRetryIgnore, 2, Qt::Key_Enter, kIdIgnore},
        {kMbOk, -1, Qt::Key_Return, kIdOk},
    };
    for (const auto& c : cases) {
        SkinMessageDialog box(QStringLiteral("Go on?"), nullptr, c.type);
        ASSERT_TRUE(Activate(&box));
        QWidget* target = &box;
        if (c.focused >= 0) {
            box.FirstTick();
            box.Button(c.focused)->setFocus(Qt::TabFocusReason);
            target = box.Button(c.focused);
        }
        // The key goes to the focused button when one was set, and to the dialog itself otherwise.
        QTest::keyClick(target, Qt::Key(c.key));
        EXPECT_FALSE(box.isVisible()) << c.type << " key " << c.key;
        EXPECT_EQ(box.result(), c.answer) << c.type << " focused " << c.focused;
        box.close();
    }
}

// The tile sheet is cut into 33-pixel pieces. Columns 0, 33 and 66 give the left edge, the middle
// and the right edge, column 99 gives the centred top piece, and row 66 gives the 40-pixel bottom
// row. Bright green text pixels must stay inside the area left by the 33-pixel top and side
// margins and the 40-pixel bottom margin. More than 50 of them show that the text was drawn at
// all.
TEST_F(SkinMessageBoxTest, PaintsTiledGlassAndGreenTextInsideTheMargins) {
    SkinMessageDialog box(QStringLiteral("Download complete.\nAll 12 files are on the player."), nullptr, kMbOk);
    const QImage shown = testkit::Render(&box);
    QPixmap tiles;
    ASSERT_TRUE(resources::LoadPicture(resources::Picture::MessageBoxTiles, &tiles, nullptr));
    const QImage t = tiles.toImage().convertToFormat(QImage::Format_RGB32);
    const int w = box.width();
    const int h = box.height();
    EXPECT_EQ(shown.copy(0, 0, 33, 33), t.copy(0, 0, 33, 33));
    EXPECT_EQ(shown.copy(33, 0, 33, 33), t.copy(33, 0, 33, 33));
    EXPECT_EQ(shown.copy(w - 33, 0, 33, 33), t.copy(66, 0, 33, 33));
    EXPECT_EQ(shown.copy((w - 33) / 2, 0, 33, 33), t.copy(99, 0, 33, 33));
    EXPECT_EQ(shown.copy(0, 33, 33, 33), t.copy(0, 33, 33, 33));
    EXPECT_EQ(shown.copy(0, h - 40, 33, 40), t.copy(0, 66, 33, 40));
    EXPECT_EQ(shown.copy(w - 33, h - 40, 33, 40), t.copy(66, 66, 33, 40));
    int green = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = shown.pixel(x, y);
            if (qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60) {
                ++green;
                EXPECT_TRUE(QRect(QPoint(33, 33), QPoint(w - 34, h - 41)).contains(QPoint(x, y))) << x << "," << y;
            }
        }
    }
    EXPECT_GT(green, 50);
}

// Each visible button is given the Button role, with its answer word as its name. The dialog is an
// AlertMessage named after the application's display name; the message is its description and is
// also present as a StaticText child.
TEST_F(SkinMessageBoxTest, AReaderHearsTheTextAndTheAnswersOfTheButtons) {
    const struct {
        unsigned type;
        std::vector<QString> names;
    } cases[] = {
        {kMbOk, {QStringLiteral("OK")}},
        {kMbYesNo, {QStringLiteral("Yes"), QStringLiteral("No")}},
        {kMbYesNoCancel, {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}},
        {kMbAbortRetryIgnore, {QStringLiteral("Abort"), QStringLiteral("Retry"), QStringLiteral("Ignore")}},
    };
    for (const auto& c : cases) {
        SkinMessageDialog box(QStringLiteral("Delete the selected files?"), nullptr, c.type);
        std::vector<QString> names;
        for (int i : VisibleButtons(box)) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(box.Button(i));
            EXPECT_EQ(button->role(), QAccessible::Button);
            names.push_back(button->text(QAccessible::Name));
        }
        EXPECT_EQ(names, c.names) << c.type;
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&box);
        // An alert, which a reader reads out whole when it comes up, named as its window is.
        EXPECT_EQ(dialog->role(), QAccessible::AlertMessage) << c.type;
        EXPECT_EQ(dialog->text(QAccessible::Name), QGuiApplication::applicationDisplayName()) << c.type;
        EXPECT_EQ(dialog->text(QAccessible::Description), QStringLiteral("Delete the selected files?"));
        bool textFound = false;
        for (int i = 0; i < dialog->childCount(); ++i) {
            QAccessibleInterface* child = dialog->child(i);
            if (child->role() == QAccessible::StaticText && child->text(QAccessible::Name) == QStringLiteral("Delete the selected files?")) textFound = true;
        }
        EXPECT_TRUE(textFound) << c.type;
    }
}
