#pragma once
// The About box's hidden credits: the compiled-in list of lines and the scroller that reveals its
// backdrop, lets the lines rise through it two pixels a tick and hides them again. The scroller
// only draws into its own picture; the box shows that picture and runs its timers.
#include <QImage>
#include <cstdint>
#include <vector>

namespace zanto::shell {

struct CreditLine {
    int32_t kind;  // 0 role title, 1 name, 2 small line, -1 end of the list
    char text[20];
};
static_assert(sizeof(CreditLine) == 24);

// The list in display order, ended by a line of kind -1.
const CreditLine* CreditsList();

// Line advances of the three kinds, and the timers of the scroller.
inline constexpr int kTitleAdvance = 55;
inline constexpr int kNameAdvance = 43;
inline constexpr int kSmallAdvance = 14;
enum CreditsTimer : int { kNoTimer = 0, kRevealTimer = 100, kPauseTimer = 101, kRestTimer = 102, kScrollTimer = 103 };
inline constexpr int kRevealStep = 10;
inline constexpr int kScrollStep = 2;

// The sum of the advances of the list.
int CreditsHeight(const CreditLine* list);

class CreditsScroller {
public:
    // backdrop: the picture behind the lines; under: what the box shows there before the credits.
    CreditsScroller(QImage backdrop, QImage under);

    // A new run from the reveal; returns the first timer (100).
    int Start();
    // One tick of the running timer; returns the timer to run next (kNoTimer: the run is over and
    // the box shows its texts again).
    int Tick();
    int Timer() const { return timer_; }
    static int IntervalOf(int timer);

    const QImage& Picture() const { return picture_; }
    const QImage& Mask() const { return mask_; }
    int ScrollY() const { return scrollY_; }
    int Shift() const { return shift_; }

private:
    void DrawBackdrop(QImage& target) const;

    QImage backdrop_;
    QImage under_;
    QImage mask_;  // the lines in white on black, backdrop-wide
    QImage picture_;
    int scrollY_ = 0;
    int shift_ = 0;
    int timer_ = kNoTimer;
};

}  // namespace zanto::shell
