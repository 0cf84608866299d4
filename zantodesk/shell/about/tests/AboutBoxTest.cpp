/*
 * Drives AboutBox with injected URL openers and events sent directly to widgets. The tests check
 * its layout, the web label, the Control-click hot spot, a full credits run tick by tick,
 * placement beside an owner, and the keys that end the dialog.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "common/testing/QtApp.h"
#include "common/ui/BitmapButton.h"
#include "zantodesk/shell/about/AboutBox.h"

using namespace zanto;
using namespace zanto::shell;

namespace {

// Sends the press straight to the widget, so it reaches the label or the box without a real
// pointer or window manager.
void Press(QWidget* target, QPoint at, Qt::KeyboardModifiers modifiers) {
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace

TEST(AboutBoxTest, VersionTextHasTheProductLineThenTheFourNumbers) {
    EXPECT_EQ(VersionText(1, 0, 0, 12), QStringLiteral("Zanto KP50\n    Version 1.0.0.12"));
    testkit::QtApp();
    AboutBox box(nullptr, [](const QUrl&) {});
    EXPECT_TRUE(box.VersionLabel()->text().startsWith(QStringLiteral("Zanto KP50\n    Version 1.")));
    // These fixed numbers follow the constructor's geometry; changing the pictures or MoveTo
    // breaks them.
    EXPECT_EQ(box.size(), QSize(316, 184));
    EXPECT_EQ(box.OkButton()->pos(), QPoint(133, 150));
    // The corner pixel is outside the rounded mask; the centre, 158 by 92, is inside.
    EXPECT_FALSE(box.mask().contains(QPoint(0, 0)));  // rounded corners
    EXPECT_TRUE(box.mask().contains(QPoint(158, 92)));
    EXPECT_EQ(box.VersionLabel()->geometry(), QRect(20, 43, 199, 69));
}

TEST(AboutBoxTest, TheWebAddressOpensInTheBrowser) {
    testkit::QtApp();
    std::vector<QUrl> opened;
    AboutBox box(nullptr, [&](const QUrl& url) { opened.push_back(url); });
    // A press on the mail label must not open anything; only the web label has the filter.
    Press(box.MailLabel(), QPoint(2, 2), Qt::NoModifier);
    EXPECT_TRUE(opened.empty());
    Press(box.WebLabel(), QPoint(2, 2), Qt::NoModifier);
    ASSERT_EQ(opened.size(), 1u);
    // fromUserInput gave the bare address an http scheme.
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.zanto.example")));
}

TEST(AboutBoxTest, OnlyAControlClickOnTheMarkStartsTheCredits) {
    testkit::QtApp();
    AboutBox box(nullptr, [](const QUrl&) {});
    box.show();
    // The first press is inside the hot spot without Control, and the second has Control but lies
    // outside it; neither starts a run.
    Press(&box, QPoint(250, 135), Qt::NoModifier);
    EXPECT_EQ(box.CreditsTimer(), kNoTimer);
    Press(&box, QPoint(100, 20), Qt::ControlModifier);
    EXPECT_EQ(box.CreditsTimer(), kNoTimer);
    Press(&box, QPoint(250, 135), Qt::ControlModifier);
    EXPECT_EQ(box.CreditsTimer(), kRevealTimer);
    EXPECT_FALSE(box.VersionLabel()->isVisible());
}

TEST(AboutBoxTest, CreditsRevealRiseAndEndWithTheTextsBack) {
    testkit::QtApp();
    AboutBox box(nullptr, [](const QUrl&) {});
    box.show();
    CreditsScroller& s = box.Scroller();
    const int height = s.Picture().height();
    ASSERT_EQ(height, 110);
    Press(&box, QPoint(250, 135), Qt::ControlModifier);
    // Reveal: ten pixels a tick until the backdrop is whole.
    int reveal = 0;
    while (box.CreditsTimer() == kRevealTimer) {
        box.CreditsTick();
        ++reveal;
    }
    // The backdrop is 110 rows, so the reveal takes 110 / 10 = 11 ticks.
    EXPECT_EQ(reveal, 11);
    EXPECT_EQ(box.CreditsTimer(), kPauseTimer);
    EXPECT_EQ(s.ScrollY(), 0);
    box.CreditsTick();
    EXPECT_EQ(s.Shift(), 1);
    EXPECT_EQ(s.ScrollY(), height);
    EXPECT_EQ(box.CreditsTimer(), kScrollTimer);
    // Two pixels a tick until the last line has left the top.
    const int total = CreditsHeight(CreditsList());
    EXPECT_EQ(total, 7 * (kTitleAdvance + kSmallAdvance));
    int scroll = 0;
    bool sawText = false;
    while (box.CreditsTimer() == kScrollTimer && scroll < 10000) {
        box.CreditsTick();
        ++scroll;
        // After 30 ticks the mask's top was last drawn at row 110 - 2 × 29 = 52. The first title,
        // 30 rows into the mask, is then around row 82, inside the picture.
        if (scroll == 30) {
            // White lettering shows in the picture once the first title has risen into view.
            const QImage picture = s.Picture();
            for (int y = 0; y < picture.height() && !sawText; ++y)
                for (int x = 0; x < picture.width() && !sawText; ++x) sawText = picture.pixel(x, y) == qRgb(255, 255, 255);
        }
    }
    EXPECT_TRUE(sawText);
    // 297 drawing ticks take scrollY from 110 down to -484, where -484 + 483 is below zero; one
    // more tick switches to rest. That makes 298 = (110 + 483) / 2 + 2.
    EXPECT_EQ(scroll, (height + total) / kScrollStep + 2);
    EXPECT_EQ(box.CreditsTimer(), kRestTimer);
    // The texts stay hidden through the rest step and return only when the timer reaches none.
    EXPECT_FALSE(box.VersionLabel()->isVisible());
    box.CreditsTick();
    EXPECT_EQ(box.CreditsTimer(), kNoTimer);
    EXPECT_EQ(s.Shift(), 0);
    EXPECT_TRUE(box.VersionLabel()->isVisible());
    EXPECT_TRUE(box.WebLabel()->isVisible());
}

TEST(AboutBoxTest, TheBoxOpensFiftyPixelsFromItsOwner) {
    testkit::QtApp();
    QWidget owner;
    owner.setGeometry(400, 300, 200, 100);
    AboutBox box(&owner, [](const QUrl&) {});
    // The box lands 50 pixels right of and below the owner's frame corner.
    EXPECT_EQ(box.pos(), owner.frameGeometry().topLeft() + QPoint(50, 50));
}

TEST(AboutBoxTest, EnterIsOkAndEscapeCloses) {
    testkit::QtApp();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        AboutBox box(nullptr, [](const QUrl&) {});
        box.open();
        QApplication::setActiveWindow(&box);
        // Waits for activation so the key click reaches a focused widget in the box.
        for (int i = 0; i < 50 && !box.isActiveWindow(); ++i) QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &box, key);
        EXPECT_FALSE(box.isVisible()) << key;
        // Return and Enter click OK, which accepts; Escape takes QDialog's reject.
        EXPECT_EQ(box.result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted) << key;
    }
}
