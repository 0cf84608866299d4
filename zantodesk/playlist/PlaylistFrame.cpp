#include "zantodesk/playlist/PlaylistFrame.h"

#include <QEvent>

#include "zantodesk/playlist/PlaylistView.h"
#include "zantodesk/skin/SkinLayout.h"
#include "zantodesk/skin/SkinStore.h"

namespace zanto::playlist {

PlaylistFrame::PlaylistFrame(QWidget* mainFrame, player::PlayQueue& queue, PlaylistDialogs* dialogs, PlaylistMessages* messages)
    : QWidget(mainFrame, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QString::fromLatin1(kPlaylistTitle));
    view_ = new PlaylistView(mainFrame, queue, this, dialogs, messages);
    view_->FirstDisplay();
    view_->move(0, 0);
    resize(view_->size());
    ApplyShape();
}

void PlaylistFrame::ApplyShape() {
    QRegion shape;
    skin::GetSkinRegion(skin::kPlaylistRegion, &shape);
    if (!shape.isEmpty()) setMask(shape);
}

void PlaylistFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized()) clearMask();
    else ApplyShape();
}

QWidget* OpenPlaylistEditor(QWidget* mainFrame) {
    auto* frame = new PlaylistFrame(mainFrame, player::ProcessPlayQueue());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

}  // namespace zanto::playlist
