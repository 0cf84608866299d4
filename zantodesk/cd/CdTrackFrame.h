#pragma once
// The CD track window's frame: a top-level window without caption or border, shaped by skin
// region 1, holding the view.
#include "common/ui/SkinnedForm.h"
#include <memory>

#include "zantodesk/cd/CdDriveAccess.h"
#include "zantodesk/windows/WindowKinds.h"

namespace zanto::cd {

class CdTrackView;

class CdTrackFrame : public ui::SkinnedFrame {
    Q_OBJECT
public:
    CdTrackFrame(QWidget* mainFrame, std::unique_ptr<CdDriveAccess> drive, std::string trackFolder = {});
    CdTrackView* View() const { return view_; }

private:
    CdTrackView* view_;
};

// The main frame's factory for "MxCreateFrame" kind 0: the window over the selected drive, shown;
// it deletes itself when closed.
QWidget* OpenCdWindow(QWidget* mainFrame, shell::HelpOpener openHelp);

}  // namespace zanto::cd
