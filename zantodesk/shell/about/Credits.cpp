/*
 * Holds the compiled-in credits list and renders it, in white on black, into a mask as tall as the
 * list. CreditsScroller is a state machine: reveal wipes the backdrop in from the bottom, pause
 * shifts it down a pixel, scroll ORs the mask over the backdrop as it rises, and rest restores the
 * backdrop. Tick does one step and returns the next timer; IntervalOf gives each timer's delay.
 */
#include "zantodesk/shell/about/Credits.h"

#include <QPainter>

#include "common/ui/TextUtil.h"

namespace zanto::shell {
namespace {

// Each role of the team, with what that role made of this program.
constexpr CreditLine kCredits[] = {
    {0, "Project Manager"},   {2, "Plans and releases"},
    {0, "Software Engineer"}, {2, "Desktop and link"},
    {0, "Firmware Engineer"}, {2, "Player firmware"},
    {0, "Hardware Engineer"}, {2, "Port and cable"},
    {0, "Tester"},            {2, "Every build tested"},
    {0, "Graphic Designer"},  {2, "Skin and icons"},
    {0, "Mechanical Design"}, {2, "The player's case"},
    {-1, ""},
};

// Titles are underlined at Black weight, names are Black at the largest size, and every other kind
// is plain at the smallest size.
QFont CreditFont(int kind) {
    const QString face = QStringLiteral("Century Gothic");
    QFont font;
    if (kind == 0) {
        font = ui::MakeFont(face, -20);
        font.setWeight(QFont::Black);
        font.setUnderline(true);
    } else if (kind == 1) {
        font = ui::MakeFont(face, -28);
        font.setWeight(QFont::Black);
    } else {
        font = ui::MakeFont(face, -14);
    }
    return font;
}

int AdvanceOf(int kind) { return kind == 0 ? kTitleAdvance : kind == 1 ? kNameAdvance : kSmallAdvance; }

}  // namespace

const CreditLine* CreditsList() { return kCredits; }

// Walks until the kind -1 sentinel. Example: the list's seven title and seven small lines give 7 ×
// (55 + 14) = 483.
int CreditsHeight(const CreditLine* list) {
    int height = 0;
    for (; list->kind != -1; ++list) height += AdvanceOf(list->kind);
    return height;
}

CreditsScroller::CreditsScroller(QImage backdrop, QImage under)
    : backdrop_(backdrop.convertToFormat(QImage::Format_RGB32)), under_(under.convertToFormat(QImage::Format_RGB32)) {
    const int height = CreditsHeight(CreditsList());
    // At least one row tall, so an empty list still gives a valid image.
    mask_ = QImage(backdrop_.width(), std::max(1, height), QImage::Format_RGB32);
    mask_.fill(Qt::black);
    QPainter p(&mask_);
    p.setPen(Qt::white);
    int y = 0;
    for (const CreditLine* line = CreditsList(); line->kind != -1; ++line) {
        p.setFont(CreditFont(line->kind));
        // Titles sit 30 pixels below their slot's top. Each line is drawn at its baseline, its top
        // plus the font's ascent.
        const int top = line->kind == 0 ? y + 30 : y;
        p.drawText(0, top + QFontMetrics(p.font()).ascent(), QString::fromUtf8(line->text));
        y += AdvanceOf(line->kind);
    }
    p.end();
    // Starts as the box's own background patch when one was given, else the backdrop.
    picture_ = under_.isNull() ? backdrop_ : under_;
    scrollY_ = backdrop_.height();
}

// Pause and rest wait 500 ms, reveal and scroll tick every 100 ms, and no timer gives 0.
int CreditsScroller::IntervalOf(int timer) {
    return timer == kPauseTimer || timer == kRestTimer ? 500 : timer == kNoTimer ? 0 : 100;
}

void CreditsScroller::DrawBackdrop(QImage& target) const {
    QPainter p(&target);
    // shift_ drops the backdrop that many pixels; 0 draws it in place.
    p.drawImage(0, shift_, backdrop_);
}

int CreditsScroller::Start() {
    shift_ = 0;
    scrollY_ = backdrop_.height();
    picture_ = under_.isNull() ? backdrop_ : under_;
    timer_ = kRevealTimer;
    return timer_;
}

int CreditsScroller::Tick() {
    switch (timer_) {
        case kRevealTimer: {
            // Uncovers the backdrop from scrollY_ down, 10 rows a tick, clamped at 0. A 110-row
            // backdrop takes 11 ticks to reach 0 and move on to the pause.
            scrollY_ = std::max(0, scrollY_ - kRevealStep);
            QPainter p(&picture_);
            p.drawImage(QPoint(0, scrollY_), backdrop_, QRect(0, scrollY_, backdrop_.width(), backdrop_.height() - scrollY_));
            p.end();
            if (scrollY_ == 0) timer_ = kPauseTimer;
            break;
        }
        case kPauseTimer:
            // Draws the backdrop one pixel lower and parks scrollY_ at the bottom edge, where the
            // mask starts rising.
            shift_ = 1;
            DrawBackdrop(picture_);
            scrollY_ = backdrop_.height();
            timer_ = kScrollTimer;
            break;
        case kScrollTimer: {
            // The run ends only once the mask's bottom row is above the top, that is, when
            // scrollY_ plus the mask's height is negative.
            if (scrollY_ + mask_.height() < 0) {
                scrollY_ = backdrop_.height();
                timer_ = kRestTimer;
                break;
            }
            QImage composite(backdrop_.size(), QImage::Format_RGB32);
            composite.fill(Qt::black);
            DrawBackdrop(composite);
            QPainter p(&composite);
            // ORing leaves white lettering white and lets the mask's black show the backdrop
            // unchanged.
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            p.drawImage(0, scrollY_, mask_);
            p.end();
            picture_ = composite;
            scrollY_ -= kScrollStep;
            break;
        }
        case kRestTimer:
            // Puts the backdrop back unshifted, leaving the picture as it was before the scroll.
            shift_ = 0;
            DrawBackdrop(picture_);
            scrollY_ = backdrop_.height();
            timer_ = kNoTimer;
            break;
        default:
            break;
    }
    return timer_;
}

}  // namespace zanto::shell
