#pragma once
// The transfer dialogs' moving picture: a note travelling from one device to the other, drawn
// frame by frame from our own icons. Forward: computer to player (download); backward: player
// to computer (upload).
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace zanto::memview {

class FrameAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 8;
    static constexpr int kFrameMs = 120;

    FrameAnimation(bool towardsPlayer, QWidget* parent = nullptr);
    int Frame() const { return frame_; }
    void Advance();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool forward_;
    int frame_ = 0;
    QPixmap note_, computer_, player_;
    QTimer timer_;
};

}  // namespace zanto::memview
