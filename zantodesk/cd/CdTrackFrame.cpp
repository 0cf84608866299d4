/*
 * Builds the CD track window: the frame takes the Cd skin region, creates its view over the given
 * drive, has it display once and fits itself to it. OpenCdWindow adds the help opener and shows a
 * frame over the selected drive that deletes itself when closed.
 */
#include "zantodesk/cd/CdTrackFrame.h"

#include "zantodesk/cd/CdTrackView.h"
#include "resources/ids/ResourceIds.h"
#include "skin/SkinStore.h"

namespace zanto::cd {

CdTrackFrame::CdTrackFrame(QWidget* mainFrame, std::unique_ptr<CdDriveAccess> drive, std::string trackFolder)
    : ui::SkinnedFrame(mainFrame, resources::Number(resources::Region::Cd), &skin::GetSkinRegion) {
    setWindowTitle(QStringLiteral("CD Track Information"));
    // An empty trackFolder leaves the view's own default folder in place.
    view_ = trackFolder.empty() ? new CdTrackView(mainFrame, std::move(drive), this)
                                : new CdTrackView(mainFrame, std::move(drive), this, std::move(trackFolder));
    view_->FirstDisplay();
    Fit(view_);
}

QWidget* OpenCdWindow(QWidget* mainFrame, shell::HelpOpener openHelp) {
    auto* frame = new CdTrackFrame(mainFrame, MakeDeviceDrive());
    frame->View()->SetHelpOpener(std::move(openHelp));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

}  // namespace zanto::cd
