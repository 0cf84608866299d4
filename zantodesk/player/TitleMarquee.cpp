/*
 * Advances the title's scroll offset by the step once per tick and turns the step around at each
 * end.
 */
#include "zantodesk/player/TitleMarquee.h"

namespace zanto::player {

void TitleMarquee::SetWidths(int32_t pictureWidth, int32_t boxWidth) {
    pictureWidth_ = pictureWidth;
    boxWidth_ = boxWidth;
    step_ = pictureWidth > boxWidth ? kStep : 0;
    hold_ = kNoHold;
    if (step_ == 0) offset_ = 0;
}

int32_t TitleMarquee::Tick(bool restart) {
    if (restart) offset_ = 0;
    const int32_t drawn = offset_;
    // After a turn, hold_ equals the end offset. One tick clears it and the next marks it done,
    // keeping the offset still before it moves again.
    if (hold_ == offset_) {
        hold_ = kNoHold;
        return drawn;
    }
    if (hold_ == kNoHold) {
        hold_ = kHoldDone;
        return drawn;
    }
    offset_ += step_;
    if (pictureWidth_ - offset_ < boxWidth_) {
        step_ = -step_;
        offset_ = hold_ = pictureWidth_ - boxWidth_;
    } else if (offset_ <= 0) {
        step_ = -step_;
        offset_ = hold_ = 0;
    }
    return drawn;
}

}  // namespace zanto::player
