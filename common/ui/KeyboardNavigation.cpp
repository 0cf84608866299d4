#include "common/ui/KeyboardNavigation.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace zanto::ui {

KeyboardNavigation::KeyboardNavigation(QWidget* view, std::function<void()> escape)
    : QObject(view), view_(view), escape_(std::move(escape)) {
    // The view takes the focus without taking a place in the Tab chain, and a click anywhere
    // moves the focus no more than it did before.
    view->setFocus(Qt::OtherFocusReason);
    view->installEventFilter(this);
}

void KeyboardNavigation::Arrange() {
    arranged_ = true;
    for (QWidget* control : order_) control->removeEventFilter(this);
    order_ = ReadingOrder(view_);
    for (size_t i = 1; i < order_.size(); ++i) QWidget::setTabOrder(order_[i - 1], order_[i]);
    for (QWidget* control : order_) control->installEventFilter(this);
}

bool KeyboardNavigation::Step(QWidget* from, bool forward) {
    if (!arranged_) Arrange();
    const auto count = static_cast<std::ptrdiff_t>(order_.size());
    if (count == 0) return false;
    // Tab stays in the view: another view of the same window has its own controls.
    std::ptrdiff_t at = std::find(order_.begin(), order_.end(), from) - order_.begin();
    if (at == count) at = forward ? -1 : count;
    for (std::ptrdiff_t n = 0; n < count; ++n) {
        at = forward ? (at + 1) % count : (at - 1 + count) % count;
        QWidget* next = order_[static_cast<size_t>(at)];
        if (next->isVisible() && next->isEnabled()) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
    // The skin has placed the controls by the time the view shows.
    if (watched == view_ && event->type() == QEvent::Show) Arrange();
    // A view disabled for a while lost the focus; it takes it back unless it went elsewhere.
    if (watched == view_ && event->type() == QEvent::EnabledChange && view_->isEnabled()) {
        const QWidget* focus = view_->window()->focusWidget();
        if (focus == nullptr || focus == view_->window()) view_->setFocus(Qt::OtherFocusReason);
    }
    // The window system's own menu request from the keyboard comes at the pointer; it opens at
    // the focused control instead, as the Menu key does here.
    if (watched == view_ && event->type() == QEvent::ContextMenu && !sending_ &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        OpenMenu(static_cast<QContextMenuEvent*>(event)->modifiers());
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const bool other = (tab && (modifiers & Qt::ControlModifier) != 0) ||
                       ((key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) && modifiers == Qt::ControlModifier);
    if (other && otherView_) {
        otherView_();
        return true;
    }
    if (tab && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        const bool forward = key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier;
        return Step(static_cast<QWidget*>(watched), forward);
    }
    if (watched != view_) return false;
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && escape_) {
        escape_();
        return true;
    }
    if (IsMenuKey(key->key(), modifiers)) {
        OpenMenu(modifiers);
        return true;
    }
    return false;
}

void KeyboardNavigation::OpenMenu(Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus != nullptr && view_->isAncestorOf(focus) ? focus : view_;
    const QPoint global = KeyboardMenuAt(target);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, target->mapFromGlobal(global), global, modifiers);
    sending_ = true;
    QApplication::sendEvent(target, &menu);
    if (!menu.isAccepted() && fallbackMenu_ != nullptr) {
        // A window without a menu of its own offers the one of fallback's window, at this window.
        QWidget* owner = fallbackMenu_->focusWidget() != nullptr ? fallbackMenu_->focusWidget() : fallbackMenu_.data();
        QContextMenuEvent other(QContextMenuEvent::Keyboard, owner->mapFromGlobal(global), global, modifiers);
        QApplication::sendEvent(owner, &other);
    }
    sending_ = false;
}

std::vector<QWidget*> ReadingOrder(QWidget* container) {
    std::vector<QWidget*> controls;
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) == 0 || w->isWindow()) continue;
        // Parts of a control (a list's header and rows area) go with it; what a dialog of the view
        // holds is the dialog's.
        bool inside = false;
        bool hidden = w->isHidden();
        for (QWidget* p = w->parentWidget(); p != nullptr && p != container; p = p->parentWidget()) {
            if ((p->focusPolicy() & Qt::TabFocus) || p->isWindow()) inside = true;
            if (p->isHidden()) hidden = true;
        }
        if (!inside && !hidden) controls.push_back(w);
    }
    auto box = [container](const QWidget* w) { return QRect(w->mapTo(container, QPoint(0, 0)), w->size()); };
    std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) { return box(a).top() < box(b).top(); });
    std::vector<QWidget*> order;
    for (size_t first = 0; first < controls.size();) {
        const QRect head = box(controls[first]);
        const int middle = head.top() + head.height() / 2;
        size_t end = first + 1;
        while (end < controls.size() && box(controls[end]).top() <= middle) ++end;
        std::stable_sort(controls.begin() + static_cast<std::ptrdiff_t>(first), controls.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](QWidget* a, QWidget* b) { return box(a).left() < box(b).left(); });
        order.insert(order.end(), controls.begin() + static_cast<std::ptrdiff_t>(first), controls.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
    }
    return order;
}

QPoint KeyboardMenuAt(const QWidget* control) { return control->mapToGlobal(control->rect().center()); }

bool IsMenuKey(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    return (key == Qt::Key_Menu && modifiers == Qt::NoModifier) || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace zanto::ui
