#include "zantodesk/cd/CdTrackView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "common/ui/BitmapButton.h"
#include "common/ui/KeyboardNavigation.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "resources/ids/ResourceIds.h"
#include "skin/SkinStore.h"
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
    : ui::SkinnedView(parent, Number(Slot::CdBackground), Number(Slot::CdHitMask), &skin::GetSkinBitmap), mainFrame_(mainFrame), drive_(std::move(drive)), trackFolder_(std::move(trackFolder)) {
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
    if (drive_) drive_->Close();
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
        case kCdCmdHelp: shell::OpenHelp(shell::kHelpCd); break;
        case kCdCmdMinimize: window()->showMinimized(); break;
        case kCdCmdClose: window()->close(); break;
        default: break;
    }
}

void CdTrackView::Rearm() {
    drive_->Close();
    watch_.start(kWatchMs);
}

void CdTrackView::Refresh() {
    watch_.stop();
    // A notice (the answer to Eject on an image) stays for a few looks, then the status clears.
    status_->setText(noticeLooks_ > 0 ? notice_ : QStringLiteral(" "));
    if (noticeLooks_ > 0) --noticeLooks_;
    if (!drive_->Open(kDriveWaitMs)) {
        if (!discPresent_) {
            const std::string problem = drive_->Problem();
            status_->setText(problem.empty() ? QString::fromLatin1(kCannotOpenText) : QString::fromStdString(problem));
        }
        Rearm();
        return;
    }
    if (table_.empty()) status_->setText(QString::fromLatin1(kInsertDiscText));
    const bool present = drive_->IsMediaPresent();
    // Another disc put in between two looks is a change as much as a disc put in or taken out:
    // its names must show, and its track files must carry its identity.
    CDDiscInfo info;
    const bool sameDisc = present == discPresent_ && (!present || (drive_->GetDiscInfo(info) == 1 && SameDisc(info, info_)));
    if (!sameDisc) {
        discPresent_ = present;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        list_->DeleteAllItems();
        album_->clear();
        artist_->clear();
        album_->setToolTip({});
        artist_->setToolTip({});
        ReadDisc();
        if (!table_.empty()) {
            FillList();
            // The disc is shown now; the request to insert one must not stay for another second.
            status_->setText(QStringLiteral(" "));
        } else {
            status_->setText(QString::fromLatin1(kInsertDiscText));
        }
        QApplication::restoreOverrideCursor();
    }
    Rearm();
}

void CdTrackView::ReadDisc() {
    table_.clear();
    names_ = CCDDiscNames{};
    if (!discPresent_ || drive_->GetDiscInfo(info_) != 1) return;
    for (int track = 1; track <= info_.trackCount; ++track) {
        TrackEntry entry;
        CDTrackInfo ti;
        if (drive_->IsAudioTrack(track) > 0 && drive_->GetTrackInfo(track, ti)) {
            entry.audio = true;
            entry.startMsf = ti.start;
            entry.lengthMsf = ti.length;
        }
        table_.push_back(entry);
    }
    if (table_.empty()) return;
    CCDDiscNames known;
    if (LoadDiscNames(*drive_, known) == 1 && known.tracks.size() == table_.size()) {
        names_ = known;
    } else if (drive_->GetCdText(known) && known.tracks.size() == table_.size()) {
        // No usable cache entry: the disc's own texts, each missing one from the defaults.
        const CCDDiscNames defaults = NamesForTable(table_, nullptr);
        names_.artist = known.artist.empty() ? defaults.artist : known.artist;
        names_.title = known.title.empty() ? defaults.title : known.title;
        for (size_t i = 0; i < table_.size(); ++i) {
            names_.tracks.push_back(known.tracks[i].empty() || !table_[i].audio ? defaults.tracks[i] : known.tracks[i]);
        }
    } else {
        names_ = NamesForTable(table_, nullptr);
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

bool CdTrackView::ShownDiscInDrive() {
    // A drive held by the player cannot be asked: the disc shown is the best there is.
    if (!drive_->Open(kDriveWaitMs)) return true;
    CDDiscInfo info;
    const bool same = discPresent_ && drive_->IsMediaPresent() && drive_->GetDiscInfo(info) == 1 && SameDisc(info, info_);
    drive_->Close();
    return same;
}

void CdTrackView::SendToPlayer() {
    if (!MainEnabled()) return;
    watch_.stop();
    if (!ShownDiscInDrive()) {
        // Another disc went in since the last look: show it rather than play the old one's tracks.
        Refresh();
        return;
    }
    const std::vector<std::string> paths =
        WriteTrackFiles(trackFolder_, table_, ChosenTracks(true), info_.discId, info_.firstTrackStart, true);
    if (!paths.empty()) {
        ui::MxPlayFilesEvent play(ui::kMxPlayFiles, {.paths = paths});
        QCoreApplication::sendEvent(mainFrame_, &play);
    }
    Rearm();
}

void CdTrackView::Eject() {
    if (drive_->IsImage()) {
        // Nothing moves, so the window says why.
        notice_ = QString::fromLatin1(kNoTrayText);
        noticeLooks_ = kNoticeLooks;
        status_->setText(notice_);
        return;
    }
    if (drive_->Open(kDriveWaitMs)) {
        drive_->ToggleDoor();
        drive_->Close();
    }
}

QMimeData* CdTrackView::DragData() {
    const std::vector<int> rows = ChosenTracks(false);
    if (rows.empty()) return nullptr;
    watch_.stop();
    if (!ShownDiscInDrive()) {
        Refresh();
        return nullptr;
    }
    const std::vector<std::string> paths = WriteTrackFiles(trackFolder_, table_, rows, info_.discId, info_.firstTrackStart, false);
    if (paths.empty()) {
        Rearm();
        return nullptr;
    }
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
    Rearm();
}

bool CdTrackView::MainEnabled() const { return mainFrame_ != nullptr && mainFrame_->isEnabled(); }

void CdTrackView::PostToMain(const ui::CreateFrameRequest& request) {
    if (mainFrame_ != nullptr) QCoreApplication::postEvent(mainFrame_, new ui::MxCreateFrameEvent(ui::kMxCreateFrame, request));
}

}  // namespace zanto::cd
