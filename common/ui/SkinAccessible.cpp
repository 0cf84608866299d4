/*
 * Gives screen readers an interface for the picture buttons, the picture slider and the skinned
 * message box, chosen by class name in one factory that Qt consults for each object. The
 * interfaces reach the controls only through QWidget and QAbstractButton, the dynamic properties
 * "latched", "position", "minimum" and "maximum", and the invokable methods "Press" and
 * "MoveByUser". For any other class the factory answers null, so Qt's usual interface applies.
 * InstallSkinAccessibility registers the factory once.
 */
#include "common/ui/SkinAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QVariant>

namespace zanto::ui {
namespace {

// The interfaces reach the controls through Qt's own classes, properties and invokable methods, so
// one factory serves the copies of the controls in the program and in the player-memory library.
QString NameOf(const QWidget* widget) {
    // A name set for readers wins, then the tooltip; the views set both to the caption, so either
    // gives the same text. With neither set the name is empty.
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    return widget->toolTip();
}

class PictureButtonAccessible : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return NameOf(widget());
        if (t == QAccessible::Description) return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    // A widget with a valid "latched" property is reported checkable and checked by its value;
    // without that property the state stays a plain button's. Pressed follows isDown only for
    // QAbstractButton subclasses.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant latched = widget()->property("latched");
        if (latched.isValid()) {
            s.checkable = true;
            s.checked = latched.toBool();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) s.pressed = button->isDown();
        return s;
    }
    // Press is offered only while enabled, ahead of the base class's actions.
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Checked again here because a reader may call an action name it listed while the button
        // was still enabled.
        if (!widget()->isEnabled()) return;
        // A latching button latches on a press; a push button runs its click.
        if (widget()->property("latched").isValid()) {
            QMetaObject::invokeMethod(widget(), "Press");
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            button->click();
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

class PictureSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PictureSliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}

    // Handing out the value interface is what lets a reader read and set the slider's position.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return NameOf(widget());
        // The value text is the integer "position" property; a widget without it reads as 0.
        if (t == QAccessible::Value) return QString::number(widget()->property("position").toInt());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return widget()->property("position"); }
    void setCurrentValue(const QVariant& value) override {
        // The new value goes through MoveByUser as a user's move would, and is dropped while the
        // slider is disabled.
        if (widget()->isEnabled()) QMetaObject::invokeMethod(widget(), "MoveByUser", Q_ARG(int, value.toInt()));
    }
    QVariant maximumValue() const override { return widget()->property("maximum"); }
    QVariant minimumValue() const override { return widget()->property("minimum"); }
    QVariant minimumStepSize() const override { return 1; }
};

// The skinned message box: an alert, which a reader reads out whole (its text) when it comes up,
// named as the window system names the box's window.
class MessageBoxAccessible : public QAccessibleWidget {
public:
    explicit MessageBoxAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString title = widget()->windowTitle();
            // An untitled box is named after the application's display name.
            return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
        }
        return QAccessibleWidget::text(t);
    }
};

// Matched on exact namespaced class names; a non-widget object or any other class gets null.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (className == QLatin1String("zanto::ui::BitmapButton") || className == QLatin1String("zanto::ui::LatchButton")) {
        return new PictureButtonAccessible(widget);
    }
    if (className == QLatin1String("zanto::ui::BitmapSlider")) return new PictureSliderAccessible(widget);
    if (className == QLatin1String("zanto::skin::SkinMessageDialog")) return new MessageBoxAccessible(widget);
    return nullptr;
}

}  // namespace

void InstallSkinAccessibility() {
    // The function-local static runs the lambda only on the first call, so each control may call
    // this on construction and the factory is installed once; the language makes that first
    // initialisation thread-safe.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace zanto::ui
