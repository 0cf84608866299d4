/*
 * Draws a horizontal slider from one picture and turns mouse presses and drags into Scrolled
 * notifications, the way a scroll bar reports them. SetPicture splits the picture into a track
 * strip and two thumb images. ActiveTrack, ThumbLeft and ValueAt convert between values and x
 * pixels. A press on the thumb starts a drag: the mouse is grabbed, dragValue_ is drawn and
 * reported until the release commits it to position_. A press elsewhere on the active track moves
 * position_ by one page.
 */
#include "common/ui/BitmapSlider.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "common/ui/FocusMark.h"
#include "common/ui/SkinAccessible.h"

namespace zanto::ui {

BitmapSlider::BitmapSlider(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Slider"));
    setAttribute(Qt::WA_NoSystemBackground);
    // With the default range 0 to 100 this gives 10; SetRange leaves the page as it is.
    page_ = (maximum_ - minimum_) / 10;
    // Tab focus only, so a click never moves the focus and the dotted focus frame is seen only by
    // keyboard users.
    setFocusPolicy(Qt::TabFocus);
    InstallSkinAccessibility();
}

void BitmapSlider::SetPicture(const QPixmap* picture, const SkinPalette* palette, int trackWidth, bool borrowed) {
    picture_.Set(picture, palette, borrowed);
    // The track width is clamped to the picture, and what is left is split between the two thumb
    // images. For example, a picture 120 pixels wide with track width 100 gives thumbs 10 wide; an
    // odd remainder pixel is dropped.
    trackWidth_ = picture_.HasPicture() ? std::clamp(trackWidth, 0, picture->width()) : 0;
    thumbWidth_ = picture_.HasPicture() ? (picture->width() - trackWidth_) / 2 : 0;
    height_ = picture_.HasPicture() ? picture->height() : 0;
    updateGeometry();
    update();
}

void BitmapSlider::SetOwnedPicture(const QPixmap& picture, const SkinPalette& palette, int trackWidth) {
    // The copies are handed over as not borrowed, so the holder owns them.
    SetPicture(new QPixmap(picture), new SkinPalette(palette), trackWidth, false);
}

QSize BitmapSlider::Size() const { return {trackWidth_, height_}; }

void BitmapSlider::MoveTo(int x, int y) { setGeometry(QRect(QPoint(x, y), Size())); }

void BitmapSlider::SetRange(int minimum, int maximum, bool redraw) {
    minimum_ = minimum;
    maximum_ = maximum;
    if (redraw) {
        update();
    }
}

// The value is stored unclamped and always redrawn, but screen readers hear of it only when it
// actually changes.
void BitmapSlider::SetPosition(int position) {
    const bool changed = position != position_;
    position_ = position;
    update();
    if (changed) {
        QAccessibleValueChangeEvent event(this, position_);
        QAccessible::updateAccessibility(&event);
    }
}

// Clamped into the range, then reported as the end of a drag would be: thumb position first, end
// of scroll second.
void BitmapSlider::MoveByUser(int value) {
    SetPosition(std::clamp(value, minimum_, maximum_));
    emit Scrolled(kThumbPosition, position_);
    emit Scrolled(kEndScroll, position_);
}

QRect BitmapSlider::ActiveTrack() const {
    // For example, a track 100 wide with a 10-pixel thumb gives an active span from x 5, 90 wide,
    // so the thumb's centre never runs past either end.
    const int left = thumbWidth_ / 2;
    return QRect(left, 0, std::max(0, trackWidth_ - thumbWidth_ / 2 - left), height_);
}

int BitmapSlider::ThumbLeft(int value) const {
    const QRect active = ActiveTrack();
    const int range = maximum_ - minimum_;
    // An empty range puts the thumb at the start instead of dividing by zero.
    const int offset = range == 0 ? 0 : static_cast<int>(static_cast<long long>(active.width()) * (value - minimum_) / range);
    // The product is widened to 64 bits before dividing. For example, with range 0 to 100, value
    // 50 and an active width of 90, offset is 45, so the left edge is 45 + 5 − 5 = 45 and the
    // thumb's centre is at 50.
    return offset + active.left() - thumbWidth_ / 2;
}

int BitmapSlider::ValueAt(int x, bool clampPointer) const {
    const QRect active = ActiveTrack();
    // A track with no active width cannot be divided by; every x maps to the minimum.
    if (active.width() <= 0) {
        return minimum_;
    }
    int offset = x - active.left();
    if (clampPointer) {
        offset = std::clamp(offset, 0, active.width());
    }
    // This is the inverse of ThumbLeft. For example, x 50 on the track above gives offset 45, and
    // 0 + 45 × 100 / 90 = 50.
    return minimum_ + static_cast<int>(static_cast<long long>(offset) * (maximum_ - minimum_) / active.width());
}

void BitmapSlider::paintEvent(QPaintEvent*) {
    if (!picture_.HasPicture()) {
        return;
    }
    QPainter painter(this);
    const QPixmap& picture = *picture_.Picture();
    // The track is the picture's leftmost trackWidth_ columns.
    painter.drawPixmap(QPoint(0, 0), picture, QRect(0, 0, trackWidth_, height_));
    // The enabled thumb image lies just right of the track, and the disabled one just right of
    // that.
    const int source = isEnabled() ? trackWidth_ : trackWidth_ + thumbWidth_;
    const int value = dragging_ ? dragValue_ : position_;
    painter.drawPixmap(QPoint(ThumbLeft(value), 0), picture, QRect(source, 0, thumbWidth_, height_));
    if (hasFocus()) DrawFocusMark(painter, rect());
}

void BitmapSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the focus frame appears or disappears.
    update();
}

void BitmapSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void BitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !picture_.HasPicture()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // The hit test uses the committed position, which is where the thumb is drawn when no drag is
    // running.
    const int thumbLeft = ThumbLeft(position_);
    const QRect thumb(thumbLeft, 0, thumbWidth_, height_);
    if (thumb.contains(p)) {
        dragging_ = true;
        dragValue_ = position_;
        // Grabbing the mouse makes moves and the release arrive here even when the pointer leaves
        // the slider.
        grabMouse();
        event->accept();
        return;
    }
    // The margins half a thumb wide at each end of the track do nothing here.
    if (!ActiveTrack().contains(p)) {
        QWidget::mousePressEvent(event);
        return;
    }
    int code;
    // A press left of the thumb pages down, and a press right of it pages up. Hitting a limit
    // changes the code; for example, position 5 minus page 10 becomes 0 and the code becomes
    // kLeftEnd.
    if (p.x() < thumbLeft) {
        position_ -= page_;
        code = kPageLeft;
        if (position_ < minimum_) {
            position_ = minimum_;
            code = kLeftEnd;
        }
    } else {
        position_ += page_;
        code = kPageRight;
        if (position_ > maximum_) {
            position_ = maximum_;
            code = kRightEnd;
        }
    }
    update();
    emit Scrolled(code, position_);
    event->accept();
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragValue_ = ValueAt(event->position().toPoint().x(), true);
    // Painted at once rather than queued, so the thumb follows the pointer before the Scrolled
    // handlers run.
    repaint();
    // Only dragValue_ moves during the drag; position_ keeps its old value until the release.
    emit Scrolled(kThumbTrack, dragValue_);
}

void BitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release point sets the final position. Clearing dragging_ below makes the next paint
    // draw position_ again.
    position_ = std::clamp(ValueAt(event->position().toPoint().x(), false), minimum_, maximum_);
    emit Scrolled(kThumbPosition, position_);
    emit Scrolled(kEndScroll, position_);
    releaseMouse();
    dragging_ = false;
    update();
}

}  // namespace zanto::ui
