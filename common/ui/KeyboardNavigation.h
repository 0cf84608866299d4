#pragma once
// The keyboard in a skinned window: the view holds the focus when the window opens (so nothing
// shows a focus the mouse user did not ask for), Tab and Shift+Tab walk the controls in reading
// order (top to bottom, left to right), Escape does what the window's close does, and the Menu key
// or Shift+F10 open the context menu of the focused control (or the view) at that control; a
// window of several views switches between them with Ctrl+Tab.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace zanto::ui {

class KeyboardNavigation : public QObject {
    Q_OBJECT
public:
    // Watches view; escape runs on Escape (none: Escape is left to the view).
    KeyboardNavigation(QWidget* view, std::function<void()> escape);

    // Puts the view's controls into reading order; done again each time the view shows (the skin
    // has placed the controls by then).
    void Arrange();
    const std::vector<QWidget*>& Order() const { return order_; }
    // The window whose context menu opens when the view has none of its own.
    void SetFallbackMenu(QWidget* window) { fallbackMenu_ = window; }
    // What Ctrl+Tab, Ctrl+Page Down and Ctrl+Page Up do: show the window's other view.
    void SetOtherView(std::function<void()> other) { otherView_ = std::move(other); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the focus from one control to the next enabled one that shows; false when none does.
    bool Step(QWidget* from, bool forward);
    void OpenMenu(Qt::KeyboardModifiers modifiers);

    QWidget* view_;
    std::function<void()> escape_;
    std::function<void()> otherView_;
    std::vector<QWidget*> order_;
    bool arranged_ = false;
    // A keyboard menu request one of these sends; it passes the others untouched.
    static inline bool sending_ = false;
    QPointer<QWidget> fallbackMenu_;
};

// The controls of container that Tab reaches (shown or not yet shown, not hidden), in reading
// order: rows from top to bottom, a control joining the row whose first control's vertical middle
// it spans, each row from left to right.
std::vector<QWidget*> ReadingOrder(QWidget* container);

// Where a context menu opened from the keyboard goes: the middle of the control, on the screen.
QPoint KeyboardMenuAt(const QWidget* control);

// The key opens a context menu: the Menu key, or Shift+F10.
bool IsMenuKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace zanto::ui
