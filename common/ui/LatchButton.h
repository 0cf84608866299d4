#pragma once
// A picture button that stays down once clicked: three frames stacked vertically, normal, latched
// and disabled. A press latches it and tells the owner through clicked(); the owner releases it.
// Tab reaches it, Space and Enter press it; the keyboard's focus shows as a dotted frame.
#include <QAbstractButton>

#include "common/ui/PictureHolder.h"

namespace zanto::ui {

class LatchButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool latched READ IsLatched)
public:
    enum Frame { kNormal = 0, kLatched = 1, kDisabled = 2 };
    static constexpr int kFrames = 3;

    explicit LatchButton(QWidget* parent = nullptr);

    void SetPictures(const QPixmap* picture, const SkinPalette* palette, bool borrowed);
    void SetOwnedPictures(const QPixmap& picture, const SkinPalette& palette);
    QSize FrameSize() const;
    void MoveTo(int x, int y);

    void SetLatched(bool latched);
    bool IsLatched() const { return latched_; }
    int CurrentFrame() const;
    // What a click does: latches and tells the owner.
    Q_INVOKABLE void Press();
    QSize sizeHint() const override { return FrameSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    PictureHolder pictures_;
    bool latched_ = false;
};

}  // namespace zanto::ui
