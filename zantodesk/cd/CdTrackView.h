#pragma once
// The CD track window's view: album title, artist, status and the track list of the disc in the
// drive, watched once a second; tracks go to the player or are dragged out as track files. The
// drive is asked only on its own thread (CdDriveWorker), one job at a time; the view shows each
// answer when it comes.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ui/CreateFrameRequest.h"
#include "common/cd/CDDiscNames.h"
#include "common/ui/SkinnedForm.h"
#include "zantodesk/cd/CdDriveAccess.h"
#include "zantodesk/cd/CdDriveLook.h"
#include "zantodesk/cd/CdTrackTable.h"

class QMimeData;

namespace zanto::ui {
class BitmapButton;
class MxListCtrlEx;
}  // namespace zanto::ui

namespace zanto::cd {

class CdDriveWorker;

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
    void OnCommand(int id) override;

    // Timer 100 and timer 102, callable directly. Refresh starts a look at the drive unless drive
    // work is in hand already (then that work's end arms the watch again).
    void Refresh();
    void UpdateButtons();
    // "Player" and the double click: the chosen tracks' files as one "MxPlayFiles" list, once a
    // look at the drive found the disc shown still in it.
    void SendToPlayer();
    void Eject();
    // Track files of the selected rows of the disc shown as "text/uri-list"; null when no row is
    // selected.
    QMimeData* DragData();
    // Drive work was asked for and its answer is not in yet.
    bool DriveBusy() const { return driveJobs_ > 0; }

    bool DiscPresent() const { return discPresent_; }
    const std::vector<TrackEntry>& Table() const { return table_; }
    const CCDDiscNames& Names() const { return names_; }
    QString Album() const { return album_->text(); }
    QString Artist() const { return artist_->text(); }
    QString Status() const { return status_->text(); }
    ui::MxListCtrlEx* List() const { return list_; }
    bool WatchArmed() const { return watch_.isActive(); }

private:
    // A look at the drive; with play, the chosen tracks (table indices) go to the player when the
    // look finds the disc shown still in the drive.
    void Look(std::optional<std::vector<int>> play);
    void Looked(const DriveLook& look, const std::optional<std::vector<int>>& play);
    void Show(const DriveLook& look);
    void Play(const std::vector<int>& chosen);
    // Runs work on the drive's thread; what it returns is run on this one with its answer.
    void AskDrive(std::function<std::function<void()>(CdDriveAccess&)> work);
    // A job's answer was taken: the next waiting work, or the watch again.
    void DriveFree();
    void FillList();
    // Table indices of the selected rows' tracks (of every row when none is selected and
    // allWhenNone).
    std::vector<int> ChosenTracks(bool allWhenNone) const;
    void StartDrag();
    void PostToMain(const ui::CreateFrameRequest& request);
    bool MainEnabled() const;

    QPointer<QWidget> mainFrame_;
    QPointer<CdDriveWorker> drive_;
    // Jobs given to the drive and not answered yet. A look is started only when none is in hand,
    // so looks are answered in the order they were asked and each against the disc shown.
    int driveJobs_ = 0;
    // Player pressed while the drive was busy: done once it is free (the latest choice).
    std::optional<std::vector<int>> playWaiting_;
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
