#include "zantodesk/cd/CdTrackFrame.h"

#include <QEvent>

#include "zantodesk/cd/CdTrackView.h"
#include "zantodesk/skin/SkinLayout.h"
#include "zantodesk/skin/SkinStore.h"

namespace zanto::cd {

CdTrackFrame::CdTrackFrame(QWidget* mainFrame, std::unique_ptr<CdDriveAccess> drive, std::string trackFolder)
    : QWidget(mainFrame, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("CD Track Information"));
    view_ = trackFolder.empty() ? new CdTrackView(mainFrame, std::move(drive), this)
                                : new CdTrackView(mainFrame, std::move(drive), this, std::move(trackFolder));
    view_->FirstDisplay();
    view_->move(0, 0);
    resize(view_->size());
    ApplyShape();
}

void CdTrackFrame::ApplyShape() {
    QRegion shape;
    skin::GetSkinRegion(skin::kCdRegion, &shape);
    if (!shape.isEmpty()) setMask(shape);
}

void CdTrackFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized()) clearMask();
    else ApplyShape();
}

QWidget* OpenCdWindow(QWidget* mainFrame) {
    auto* frame = new CdTrackFrame(mainFrame, MakeDeviceDrive());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

}  // namespace zanto::cd
