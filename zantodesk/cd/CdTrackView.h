#pragma once
// The CD track window's view: album title, artist, status and the track list of the disc in the
// drive, watched once a second; tracks go to the player or are dragged out as track files.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/CreateFrameRequest.h"
#include "common/cd/CDDiscNames.h"
#include "common/ui/SkinnedForm.h"
#include "zantodesk/cd/CdDriveAccess.h"
#include "zantodesk/cd/CdTrackTable.h"
#include "zantodesk/windows/WindowKinds.h"

class QMimeData;

namespace zanto::ui {
class BitmapButton;
class MxListCtrlEx;
}  // namespace zanto::ui

namespace zanto::cd {

enum CdCommand : int {
    kCdCmdHelp = 1071,
    kCdCmdAbout = 1068,
    kCdCmdMemory = 1072,
    kCdCmdPlaylist = 1005,
    kCdCmdPlayer = 1026,
    kCdCmdEject = 1021,
    kCdCmdMinimize = 1017,
    kCdCmdClose = 1028,
    kCdCmdCddb = 1025,
    kCdCmdPreference = 1029,
};
inline constexpr int kWatchMs = 1000;       // timer 100, one shot, armed again after each refresh
inline constexpr int kPlayerButtonMs = 100; // timer 102
inline constexpr int kDriveWaitMs = 10;
// Strings 200 and 204.
inline constexpr const char* kCannotOpenText = "Cannot open device. waiting...";
inline constexpr const char* kInsertDiscText = "Please insert Audio CD.";
// Eject on a disc image.
inline constexpr const char* kNoTrayText = "This disc is an image file: there is no tray to open.";
// How many looks of the drive watch a notice stays.
inline constexpr int kNoticeLooks = 3;

class CdTrackView : public ui::SkinnedView {
    Q_OBJECT
public:
    CdTrackView(QWidget* mainFrame, std::unique_ptr<CdDriveAccess> drive, QWidget* parent = nullptr,
                std::string trackFolder = TrackFileFolder());
    ~CdTrackView() override;

    // Skins the view and starts the two timers.
    void FirstDisplay();
    // What Help opens the user guide with; without one Help does nothing.
    void SetHelpOpener(shell::HelpOpener openHelp) { openHelp_ = std::move(openHelp); }
    void OnCommand(int id) override;

    // Timer 100 and timer 102, callable directly.
    void Refresh();
    void UpdateButtons();
    // "Player" and the double click: the chosen tracks' files as one "MxPlayFiles" list.
    void SendToPlayer();
    void Eject();
    // Track files of the selected rows as "text/uri-list"; null when no row is selected.
    QMimeData* DragData();

    bool DiscPresent() const { return discPresent_; }
    const std::vector<TrackEntry>& Table() const { return table_; }
    const CCDDiscNames& Names() const { return names_; }
    QString Album() const { return album_->text(); }
    QString Artist() const { return artist_->text(); }
    QString Status() const { return status_->text(); }
    ui::MxListCtrlEx* List() const { return list_; }
    bool WatchArmed() const { return watch_.isActive(); }

private:
    void ReadDisc();
    void FillList();
    // Table indices of the selected rows' tracks (of every row when none is selected and
    // allWhenNone).
    std::vector<int> ChosenTracks(bool allWhenNone) const;
    // The disc in the drive is still the one shown (or the drive cannot be asked now).
    bool ShownDiscInDrive();
    void StartDrag();
    void PostToMain(const ui::CreateFrameRequest& request);
    bool MainEnabled() const;
    void Rearm();

    QPointer<QWidget> mainFrame_;
    shell::HelpOpener openHelp_;
    std::unique_ptr<CdDriveAccess> drive_;
    std::string trackFolder_;
    bool discPresent_ = false;
    CDDiscInfo info_;
    std::vector<TrackEntry> table_;
    CCDDiscNames names_;
    QLabel* album_;
    QLabel* artist_;
    QLabel* status_;
    ui::MxListCtrlEx* list_;
    QTimer watch_;
    QTimer buttonTimer_;
    QString notice_;
    int noticeLooks_ = 0;
};

}  // namespace zanto::cd
