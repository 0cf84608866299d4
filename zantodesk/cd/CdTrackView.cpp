#include "zantodesk/cd/CdTrackView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "common/ui/BitmapButton.h"
#include "common/ui/KeyboardNavigation.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "resources/ids/ResourceIds.h"
#include "skin/SkinStore.h"
#include "zantodesk/cd/CdDriveWorker.h"
#include "zantodesk/windows/WindowKinds.h"

namespace zanto::cd {
namespace {

using resources::Font;
using resources::Number;
using resources::Slot;

constexpr ui::SkinButtonSpec kButtons[] = {
    {kCdCmdPlayer, Number(Slot::CdPlayer), "Player"},
    {kCdCmdEject, Number(Slot::CdEject), "Eject CD"},
    {kCdCmdPlaylist, Number(Slot::CdPlaylist), "View playlist editor"},
    {kCdCmdMemory, Number(Slot::CdMemory), "View ZANTO memory"},
    {kCdCmdAbout, Number(Slot::CdAbout), "About"},
    {kCdCmdHelp, Number(Slot::CdHelp), "Help"},
    {kCdCmdMinimize, Number(Slot::CdMinimize), "Minimize"},
    {kCdCmdClose, Number(Slot::CdClose), "Close"},
    {kCdCmdCddb, ui::SkinButtonSpec::kHidden, "CDDB"},
    {kCdCmdPreference, ui::SkinButtonSpec::kHidden, "Preference"},
};
constexpr int kTimeColumn = 50;
constexpr int kTracksMargin = 70;

QLabel* SkinLabel(QWidget* parent, int font) {
    auto* label = new QLabel(parent);
    ui::ApplySkinFont(label, font, &skin::GetSkinFont);
    label->setAutoFillBackground(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

CdTrackView::CdTrackView(QWidget* mainFrame, std::unique_ptr<CdDriveAccess> drive, QWidget* parent, std::string trackFolder)
    : ui::SkinnedView(parent, Number(Slot::CdBackground), Number(Slot::CdHitMask), &skin::GetSkinBitmap), mainFrame_(mainFrame), drive_(new CdDriveWorker(std::move(drive))), trackFolder_(std::move(trackFolder)) {
    album_ = SkinLabel(this, Number(Font::CdAlbum));
    artist_ = SkinLabel(this, Number(Font::CdArtist));
    status_ = SkinLabel(this, Number(Font::CdStatus));
    list_ = new ui::MxListCtrlEx(this);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    new ui::ListDragStarter(list_, [this](int) { StartDrag(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { SendToPlayer(); });
    CreateButtons({std::begin(kButtons), std::end(kButtons)});
    watch_.setSingleShot(true);
    watch_.setInterval(kWatchMs);
    connect(&watch_, &QTimer::timeout, this, &CdTrackView::Refresh);
    buttonTimer_.setInterval(kPlayerButtonMs);
    connect(&buttonTimer_, &QTimer::timeout, this, &CdTrackView::UpdateButtons);
    Keyboard().SetFallbackMenu(mainFrame);  // the player's menu: the way to the other windows
}

CdTrackView::~CdTrackView() {
    // Answers still on their way are dropped; a busy drive is not waited for here.
    if (drive_ != nullptr) drive_->Retire();
}

void CdTrackView::FirstDisplay() {
    ui::ApplySkinList(list_, Number(Font::CdList), &skin::GetSkinFont);
    list_->InsertColumn(0, QStringLiteral("Tracks"), Qt::AlignLeft, 50);
    list_->InsertColumn(1, QStringLiteral("Time"), Qt::AlignRight, 50);

    ApplyBackground();
    list_->setColumnWidth(0, std::max(0, list_->width() - kTracksMargin));
    list_->setColumnWidth(1, kTimeColumn);
    watch_.start();
    buttonTimer_.start();
}

void CdTrackView::OnCommand(int id) {
    switch (id) {
        case kCdCmdPlayer: SendToPlayer(); break;
        case kCdCmdEject: Eject(); break;
        case kCdCmdPlaylist: PostToMain({.kind = shell::kFramePlaylist}); break;
        case kCdCmdMemory: PostToMain({.kind = shell::kFrameMemory, .openFlags = 7}); break;
        case kCdCmdAbout: PostToMain({.kind = shell::kFrameAbout, .owner = this}); break;
        case kCdCmdHelp: if (openHelp_) openHelp_(shell::kHelpCd); break;
        case kCdCmdMinimize: window()->showMinimized(); break;
        case kCdCmdClose: window()->close(); break;
        default: break;
    }
}

void CdTrackView::AskDrive(std::function<std::function<void()>(CdDriveAccess&)> work) {
    if (drive_ == nullptr) return;  // the application is going
    // The watch rests while the drive is busy; the last answer arms it again.
    watch_.stop();
    ++driveJobs_;
    drive_->Run([this, work = std::move(work)](CdDriveAccess& drive) {
        // Only the drive's thread runs this; what it returns runs here, and only while this view
        // is there.
        std::function<void()> answer = work(drive);
        return [this, answer = std::move(answer)] {
            --driveJobs_;
            answer();
            DriveFree();
        };
    });
}

void CdTrackView::DriveFree() {
    if (driveJobs_ > 0) return;
    if (playWaiting_) {
        std::vector<int> chosen = std::move(*playWaiting_);
        playWaiting_.reset();
        Look(std::move(chosen));
        return;
    }
    watch_.start(kWatchMs);
}

void CdTrackView::Refresh() {
    // One piece of drive work at a time: a tick while one is in hand starts nothing.
    if (DriveBusy()) return;
    Look(std::nullopt);
}

void CdTrackView::Look(std::optional<std::vector<int>> play) {
    const ShownDisc shown{discPresent_, info_};
    AskDrive([this, shown, play = std::move(play)](CdDriveAccess& drive) {
        DriveLook look = LookAtDrive(drive, shown, kDriveWaitMs);
        return [this, look = std::move(look), play] { Looked(look, play); };
    });
}

void CdTrackView::Looked(const DriveLook& look, const std::optional<std::vector<int>>& play) {
    if (play) {
        // A drive held by the player cannot be asked: the disc shown is the best there is.
        if (!look.opened || (discPresent_ && look.present && !look.changed)) {
            Play(*play);
            return;
        }
        // Another disc went in since the last look: show it rather than play the old one's tracks.
    }
    Show(look);
}

void CdTrackView::Show(const DriveLook& look) {
    // A notice (the answer to Eject on an image) stays for a few looks, then the status clears.
    status_->setText(noticeLooks_ > 0 ? notice_ : QStringLiteral(" "));
    if (noticeLooks_ > 0) --noticeLooks_;
    if (!look.opened) {
        if (!discPresent_) {
            status_->setText(look.problem.empty() ? QString::fromLatin1(kCannotOpenText) : QString::fromStdString(look.problem));
        }
        return;
    }
    if (table_.empty()) status_->setText(QString::fromLatin1(kInsertDiscText));
    if (!look.changed) return;
    // Player pressed while this look was on its way chose tracks of the disc that went.
    playWaiting_.reset();
    discPresent_ = look.present;
    info_ = look.info;
    table_ = look.table;
    names_ = look.names;
    list_->DeleteAllItems();
    album_->clear();
    artist_->clear();
    album_->setToolTip({});
    artist_->setToolTip({});
    if (!table_.empty()) {
        FillList();
        // The disc is shown now; the request to insert one must not stay for another second.
        status_->setText(QStringLiteral(" "));
    } else {
        status_->setText(QString::fromLatin1(kInsertDiscText));
    }
}

// Each row carries its track's number, so what a row stands for never depends on its place.
void CdTrackView::FillList() {
    for (const TrackRow& r : TrackRows(table_, names_)) {
        const int row = list_->InsertItem(list_->ItemCount(), QString::fromStdString(r.text), -1, r.track);
        list_->SetItemText(row, 1, QString::fromStdString(r.time));
    }
    album_->setText(QString::fromStdString(names_.title));
    artist_->setText(QString::fromStdString(names_.artist));
    // A title longer than its place is cut on screen; the tooltip keeps it whole.
    album_->setToolTip(album_->text());
    artist_->setToolTip(artist_->text());
}

void CdTrackView::UpdateButtons() { Button(kCdCmdPlayer)->setEnabled(MainEnabled() && list_->ItemCount() > 0); }

std::vector<int> CdTrackView::ChosenTracks(bool allWhenNone) const {
    std::vector<int> chosen;
    for (int row = 0; row < list_->ItemCount(); ++row) {
        if (list_->IsItemSelected(row)) chosen.push_back(int(list_->ItemData(row)) - 1);
    }
    if (chosen.empty() && allWhenNone) {
        for (int row = 0; row < list_->ItemCount(); ++row) chosen.push_back(int(list_->ItemData(row)) - 1);
    }
    return chosen;
}

void CdTrackView::SendToPlayer() {
    if (!MainEnabled()) return;
    // Chosen now, by track: the rows may be replaced before the drive answers.
    std::vector<int> chosen = ChosenTracks(true);
    if (DriveBusy()) {
        // Asked against the disc shown once the work in hand has answered.
        playWaiting_ = std::move(chosen);
        return;
    }
    Look(std::move(chosen));
}

void CdTrackView::Play(const std::vector<int>& chosen) {
    if (!MainEnabled()) return;
    const std::vector<std::string> paths =
        WriteTrackFiles(trackFolder_, table_, chosen, info_.discId, info_.firstTrackStart, true);
    if (!paths.empty()) {
        ui::MxPlayFilesEvent play(ui::kMxPlayFiles, {.paths = paths});
        QCoreApplication::sendEvent(mainFrame_, &play);
    }
}

void CdTrackView::Eject() {
    AskDrive([this](CdDriveAccess& drive) -> std::function<void()> {
        if (drive.IsImage()) {
            return [this] {
                // Nothing moves, so the window says why.
                notice_ = QString::fromLatin1(kNoTrayText);
                noticeLooks_ = kNoticeLooks;
                status_->setText(notice_);
            };
        }
        if (drive.Open(kDriveWaitMs)) drive.ToggleDoor();
        drive.Close();
        return [] {};
    });
}

// The disc shown, as the watch last found it: a drag cannot wait for the drive.
QMimeData* CdTrackView::DragData() {
    const std::vector<int> rows = ChosenTracks(false);
    if (rows.empty()) return nullptr;
    const std::vector<std::string> paths = WriteTrackFiles(trackFolder_, table_, rows, info_.discId, info_.firstTrackStart, false);
    if (paths.empty()) return nullptr;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void CdTrackView::StartDrag() {
    QMimeData* data = DragData();
    if (data == nullptr) return;
    auto* drag = new QDrag(list_);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool CdTrackView::MainEnabled() const { return mainFrame_ != nullptr && mainFrame_->isEnabled(); }

void CdTrackView::PostToMain(const ui::CreateFrameRequest& request) {
    if (mainFrame_ != nullptr) QCoreApplication::postEvent(mainFrame_, new ui::MxCreateFrameEvent(ui::kMxCreateFrame, request));
}

}  // namespace zanto::cd
