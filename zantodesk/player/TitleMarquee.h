#pragma once
// The scrolling of the title line: a picture wider than its box moves 10 pixels a tick, rests for
// three ticks at each end and turns back; a picture that fits stays put.
#include <cstdint>
#include <limits>

namespace zanto::player {

class TitleMarquee {
public:
    static constexpr int32_t kStep = 10;

    // A new picture: the step becomes 10 when it is wider than the box, else 0. The offset is
    // kept (a new duration text keeps the scroll going).
    void SetWidths(int32_t pictureWidth, int32_t boxWidth);
    // One tick: returns the offset to draw at now, then moves on. restart first goes back to 0.
    int32_t Tick(bool restart);
    void Restart() { offset_ = 0; }

    int32_t Offset() const { return offset_; }
    int32_t Step() const { return step_; }
    int32_t Hold() const { return hold_; }

private:
    static constexpr int32_t kNoHold = std::numeric_limits<int32_t>::min();
    static constexpr int32_t kHoldDone = std::numeric_limits<int32_t>::max();

    int32_t pictureWidth_ = 0;
    int32_t boxWidth_ = 0;
    int32_t offset_ = 0;
    int32_t step_ = 0;
    int32_t hold_ = kNoHold;
};

}  // namespace zanto::player
