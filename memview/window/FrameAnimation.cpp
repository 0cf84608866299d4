/*
 * Loads three icons and fixes the widget at 200 by 24. Its own timer advances one of kFrames
 * frames every kFrameMs. Each paint draws the two end icons, a dotted track between them and the
 * note at that frame's place.
 */
#include "memview/window/FrameAnimation.h"

#include <QPainter>

#include "resources/Pictures.h"

namespace zanto::memview {

FrameAnimation::FrameAnimation(bool towardsPlayer, QWidget* parent)
    : QWidget(parent), forward_(towardsPlayer) {
    note_ = resources::LoadIcon(resources::Icon::Waiting);
    computer_ = resources::LoadIcon(resources::Icon::StoredData);
    player_ = resources::LoadIcon(resources::Icon::StoredSong);
    setFixedSize(200, 24);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&timer_, &QTimer::timeout, this, &FrameAnimation::Advance);
    timer_.start(kFrameMs);
}

void FrameAnimation::Advance() {
    frame_ = (frame_ + 1) % kFrames;
    update();
}

void FrameAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int y = (height() - 16) / 2;
    p.drawPixmap(QRect(0, y, 16, 16), computer_);
    p.drawPixmap(QRect(width() - 16, y, 16, 16), player_);
    // Dotted track, the note on it at this frame's place.
    p.setPen(QPen(QColor(0, 255, 0), 1, Qt::DotLine));
    p.drawLine(22, height() / 2, width() - 22, height() / 2);
    const int span = width() - 16 - 44;
    // Going backward runs the frames in reverse. At the fixed width of 200 the span is 140, so
    // step 0 puts the note at x 22 and step 7 at x 162, its right edge 22 short of the end.
    const int step = forward_ ? frame_ : kFrames - 1 - frame_;
    const int x = 22 + span * step / (kFrames - 1);
    p.drawPixmap(QRect(x, y, 16, 16), note_);
}

}  // namespace zanto::memview
