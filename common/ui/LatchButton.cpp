/*
 * Implements a button that latches when pressed, drawn from a picture of kFrames frames stacked
 * vertically, with CurrentFrame choosing between the normal, latched and disabled frames. A left
 * mouse press, or Space, Return or Enter, calls Press, which latches and emits clicked(true).
 * Releases are swallowed, so the base button's own press and release handling never takes part.
 * Nothing here unlatches the button; that is up to its owner through SetLatched. Only Tab gives it
 * the focus, shown as a dotted frame.
 */
#include "common/ui/LatchButton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/ui/FocusMark.h"
#include "common/ui/SkinAccessible.h"

namespace zanto::ui {

LatchButton::LatchButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
    InstallSkinAccessibility();
}

void LatchButton::SetPictures(const QPixmap* picture, const SkinPalette* palette, bool borrowed) {
    pictures_.Set(picture, palette, borrowed);
    updateGeometry();
    update();
}

void LatchButton::SetOwnedPictures(const QPixmap& picture, const SkinPalette& palette) {
    pictures_.SetOwned(picture, palette);
    updateGeometry();
    update();
}

QSize LatchButton::FrameSize() const {
    if (!pictures_.HasPicture()) {
        return {};
    }
    // Frame height is the picture's height divided by the frame count; for example, 80 rows give
    // four frames 20 high, and any leftover rows are never drawn.
    return {pictures_.Picture()->width(), pictures_.Picture()->height() / kFrames};
}

void LatchButton::MoveTo(int x, int y) { setGeometry(QRect(QPoint(x, y), FrameSize())); }

void LatchButton::SetLatched(bool latched) {
    const bool changed = latched != latched_;
    latched_ = latched;
    update();
    if (changed) {
        QAccessible::State state;
        // The state passed to the event marks which state changed, not its new value; it is sent
        // only on a real change.
        state.checked = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
}

void LatchButton::Press() {
    SetLatched(true);
    // Emitted on every press, even when the button was already latched.
    emit clicked(true);
}

int LatchButton::CurrentFrame() const {
    if (!isEnabled()) {
        return kDisabled;
    }
    return latched_ ? kLatched : kNormal;
}

void LatchButton::paintEvent(QPaintEvent*) {
    if (!pictures_.HasPicture()) {
        return;
    }
    const QSize frame = FrameSize();
    QPainter painter(this);
    // The source frame starts at the frame index times the frame height; for example, frame 1 of
    // 20-pixel frames starts at y 20.
    painter.drawPixmap(QPoint(0, 0), *pictures_.Picture(), QRect(QPoint(0, CurrentFrame() * frame.height()), frame));
    if (hasFocus()) DrawFocusMark(painter, rect());
}

void LatchButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // The press itself is the command; there is no release step to wait for.
    Press();
    event->accept();
}

// Swallowed so the base class's release handling does not run; Press already acted on the press.
void LatchButton::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void LatchButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Holding a key down latches once; the repeats are still accepted so they go no further.
        if (!event->isAutoRepeat()) Press();
        event->accept();
        return;
    }
    // Other keys are ignored so they reach the parent.
    event->ignore();
}

// The base class's key-release handling is bypassed, because Press already ran on the key press.
void LatchButton::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void LatchButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Repaints so the focus frame appears or disappears.
    update();
}

void LatchButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

}  // namespace zanto::ui
