/*
 * Draws a button from one picture of kFrames equal frames stacked top to bottom and shows the
 * frame for its state: disabled, pressed, hot or normal, in that priority. hot_ follows the
 * pointer through the move, enter, leave, press and change handlers, and only while the window is
 * active. focusShown_ records whether focus arrived by keyboard, so a keyboard-only button lights
 * for Tab but not for a click. Enter or Return clicks the button outside dialogs.
 */
#include "common/ui/BitmapButton.h"

#include <QAccessible>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/ui/SkinAccessible.h"

namespace zanto::ui {

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent) {
    // Mouse tracking delivers moves with no button held, which TrackPointer needs to light the
    // button.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    InstallSkinAccessibility();
}

void BitmapButton::SetKeyboardFocusOnly() {
    keyboardOnly_ = true;
    // TabFocus keeps a click from taking focus; the hot frame for focus then shows only when
    // focusShown_ is set.
    setFocusPolicy(Qt::TabFocus);
}

void BitmapButton::SetPictures(const QPixmap* picture, const SkinPalette* palette, bool borrowed) {
    pictures_.Set(picture, palette, borrowed);
    updateGeometry();
    update();
}

void BitmapButton::SetOwnedPictures(const QPixmap& picture, const SkinPalette& palette) {
    pictures_.SetOwned(picture, palette);
    updateGeometry();
    update();
}

QSize BitmapButton::FrameSize() const {
    if (!pictures_.HasPicture()) {
        return {};
    }
    const QPixmap& p = *pictures_.Picture();
    // Integer division: any rows left below the last whole frame are never drawn.
    return {p.width(), p.height() / kFrames};
}

void BitmapButton::MoveTo(int x, int y) { setGeometry(QRect(QPoint(x, y), FrameSize())); }

int BitmapButton::CurrentFrame() const {
    if (!isEnabled()) {
        return kDisabled;
    }
    if (isDown()) {
        return kPressed;
    }
    // A focused keyboard-only button lights only when the focus came by keyboard.
    if (hot_ || (hasFocus() && (!keyboardOnly_ || focusShown_))) {
        return kHot;
    }
    return kNormal;
}

void BitmapButton::paintEvent(QPaintEvent*) {
    if (!pictures_.HasPicture()) {
        return;
    }
    const QSize frame = FrameSize();
    QPainter painter(this);
    // The source rectangle starts frame index x frame height down the picture.
    painter.drawPixmap(QPoint(0, 0), *pictures_.Picture(),
                       QRect(QPoint(0, CurrentFrame() * frame.height()), frame));
}

void BitmapButton::TrackPointer(const QPoint& pos, Qt::MouseButtons buttons) {
    // While the left button is held, hot_ is left as it is, so dragging off a pressed button
    // changes nothing here.
    if (!isEnabled() || (buttons & Qt::LeftButton)) {
        return;
    }
    // Only the active window's buttons light up, so a window in the background stays quiet.
    if (!window()->isActiveWindow()) {
        return;
    }
    const bool inside = rect().contains(pos);
    if (inside && !hot_) {
        hot_ = true;
        update();
    } else if (!inside && hot_) {
        ClearHot();
    }
}

void BitmapButton::ClearHot() {
    if (hot_) {
        hot_ = false;
        update();
    }
}

void BitmapButton::mouseMoveEvent(QMouseEvent* event) {
    TrackPointer(event->position().toPoint(), event->buttons());
    QAbstractButton::mouseMoveEvent(event);
}

void BitmapButton::enterEvent(QEnterEvent* event) {
    TrackPointer(event->position().toPoint(), Qt::NoButton);
    QAbstractButton::enterEvent(event);
}

void BitmapButton::leaveEvent(QEvent* event) {
    ClearHot();
    QAbstractButton::leaveEvent(event);
}

bool BitmapButton::event(QEvent* event) {
    // A reader names the button by its tooltip, which some buttons change with their command.
    if (event->type() == QEvent::ToolTipChange && accessibleName().isEmpty()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    return QAbstractButton::event(event);
}

void BitmapButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // KeypadModifier is masked out so the keypad's Enter counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Inside a QDialog the key goes to the base class and so to the dialog. Elsewhere each press
    // clicks once, auto-repeat never clicks, and the key is accepted so it goes no further.
    if (enter && plain && qobject_cast<QDialog*>(window()) == nullptr) {
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void BitmapButton::focusInEvent(QFocusEvent* event) {
    // A click clears focusShown_. Focus lost and regained with the window or a popup keeps its
    // flag, and any other reason, such as Tab, sets it.
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        focusShown_ = false;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;  // the focus comes back as it went: shown when the keyboard had brought it
    default:
        focusShown_ = true;
        break;
    }
    QAbstractButton::focusInEvent(event);
    update();
}

void BitmapButton::focusOutEvent(QFocusEvent* event) {
    // Mirrors focusInEvent: leaving for the window or a popup keeps the flag, so it holds when
    // focus returns.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) focusShown_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void BitmapButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left press drops the hot frame so the pressed one shows, and hides keyboard focus.
        ClearHot();
        focusShown_ = false;
    }
    QAbstractButton::mousePressEvent(event);
}

void BitmapButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        hot_ = false;
    }
    // Deactivating the window clears hot_, in keeping with TrackPointer lighting buttons only in
    // the active window.
    if (event->type() == QEvent::ActivationChange && !window()->isActiveWindow()) {
        ClearHot();
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace zanto::ui
