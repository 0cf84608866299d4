#include "zantodesk/player/PlayerKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "zantodesk/player/CPlayerView.h"

namespace zanto::player {

// Shortcuts match the key (Qt::Key), not the character it types: with a layout of other letters
// (Cyrillic, Greek) the X11 window system also offers the Latin letter that the desktop's Latin
// layout has on the same key, so the same keys work whichever layout is switched on.
const PlayerKey kPlayerKeys[5] = {
    {Qt::Key_Z, CPlayerView::kIdPrevious, "Previous"}, {Qt::Key_X, CPlayerView::kIdPlay, "Play"},
    {Qt::Key_C, CPlayerView::kIdPause, "Pause"},       {Qt::Key_V, CPlayerView::kIdStop, "Stop"},
    {Qt::Key_B, CPlayerView::kIdNext, "Next"},
};

PlayerKeys::PlayerKeys(CPlayerView& view) : QObject(&view), view_(view) {
    for (const PlayerKey& k : kPlayerKeys) {
        auto* action = new QAction(QString::fromLatin1(k.text), &view);
        action->setShortcut(QKeySequence(k.key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        const int command = k.command;
        connect(action, &QAction::triggered, this, [this, command] { Run(command); });
        view.addAction(action);
    }
    view.installEventFilter(this);
    for (ui::BitmapSlider* slider : {view.SeekSlider(), view.VolumeSlider()}) {
        slider->installEventFilter(this);
        slider->setAccessibleName(slider == view.SeekSlider() ? QStringLiteral("Seek") : QStringLiteral("Volume"));
    }
}

bool PlayerKeys::Available(int command) const {
    const CPlayerView::PlayState state = view_.State();
    // Play does nothing while playing; Pause nothing while stopped; the play button does the rest.
    if ((command == CPlayerView::kIdPlay && state == CPlayerView::kPlaying) ||
        (command == CPlayerView::kIdPause && state == CPlayerView::kStopped)) {
        return false;
    }
    const ui::BitmapButton* b = view_.Button(command == CPlayerView::kIdPause ? CPlayerView::kIdPlay : command);
    return b != nullptr && b->isEnabled() && view_.isEnabled();
}

void PlayerKeys::Run(int command) {
    if (Available(command)) view_.Button(command == CPlayerView::kIdPause ? CPlayerView::kIdPlay : command)->click();
}

void PlayerKeys::AddTo(QMenu& menu) {
    for (const PlayerKey& k : kPlayerKeys) {
        const int command = k.command;
        QAction* action = menu.addAction(QString::fromLatin1(k.text), this, [this, command] { Run(command); });
        action->setShortcut(QKeySequence(k.key));
        action->setShortcutContext(Qt::WidgetShortcut);  // the view's own actions serve the keys
        action->setEnabled(Available(command));
    }
}

bool PlayerKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    (void)watched;
    return Key(static_cast<QKeyEvent*>(event));
}

bool PlayerKeys::Key(QKeyEvent* key) {
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    const bool onSlider = focus == view_.SeekSlider() || focus == view_.VolumeSlider();
    switch (key->key()) {
    case Qt::Key_Space:
        Run(CPlayerView::kIdPlay == view_.PlayButtonId() ? CPlayerView::kIdPlay : CPlayerView::kIdPause);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!onSlider || !view_.SeekSlider()->isEnabled()) return false;
        view_.SeekMs(view_.PositionMs() + (key->key() == Qt::Key_Left ? -kSeekStepMs : kSeekStepMs));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!onSlider || !view_.VolumeSlider()->isEnabled()) return false;
        view_.SetVolume(view_.Volume() + (key->key() == Qt::Key_Down ? -kVolumeStep : kVolumeStep));
        return true;
    default:
        return false;
    }
}

}  // namespace zanto::player
