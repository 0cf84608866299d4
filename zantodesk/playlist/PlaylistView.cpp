/*
 * Keeps a list control in step with the play queue: commands, timers, drops and key presses change
 * the queue, and SyncRows then brings the rows to it through the row model and the ListRows sink.
 * Long lists are filled in slices: a running playlist load and any rows still waiting are worked
 * off one kFillSliceRows turn at a time by a fill event the view posts to itself. Every command
 * first calls FillAllRows, so row i is entry i while it runs. A drag out of the list tags its
 * entries with the selected flag, which DropOnList reads back to learn which rows move. Requests
 * to the player window go as events to mainFrame_, a QPointer that is null once that window is
 * deleted.
 */
#include "zantodesk/playlist/PlaylistView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/DropAction.h"
#include "common/ui/KeyboardNavigation.h"
#include "common/ui/FileFilter.h"
#include "common/ui/IconClickRequest.h"
#include "common/ui/LatchButton.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "resources/Pictures.h"
#include "plugins/host/PluginHost.h"
#include "zantodesk/playlist/PlaylistRows.h"
#include "zantodesk/windows/WindowKinds.h"
#include "skin/SkinMessageBox.h"
#include "skin/SkinStore.h"

namespace zanto::playlist {
namespace {

using resources::Font;
using resources::Number;
using resources::Slot;

// The request to fill unfilled rows, posted to the view itself.
const QEvent::Type kFillEvent = static_cast<QEvent::Type>(QEvent::User + 103);

// The buttons made by CreateButtons: each pairs a command number with its skin slot and its text.
constexpr ui::SkinButtonSpec kButtons[] = {
    {kCmdPlay, Number(Slot::PlaylistPlay), "Begin playing current playlist"},
    {kCmdAdd, Number(Slot::PlaylistAdd), "Add track to playlist"},
    {kCmdRemove, Number(Slot::PlaylistRemove), "Remove selected tracks from playlist"},
    {kCmdNew, Number(Slot::PlaylistNew), "Create a new playlist"},
    {kCmdOpen, Number(Slot::PlaylistOpen), "Open previously saved playlist"},
    {kCmdSave, Number(Slot::PlaylistSave), "Save current playlist under current filename"},
    {kCmdSaveAs, Number(Slot::PlaylistSaveAs), "Save current playlist as different filename"},
    {kCmdClose, Number(Slot::PlaylistClose), "Close"},
    {kCmdMinimize, Number(Slot::PlaylistMinimize), "Minimize"},
    {kCmdCdWindow, Number(Slot::PlaylistCd), "View CD track information"},
    {kCmdMemory, Number(Slot::PlaylistMemory), "View ZANTO memory"},
    {kCmdAbout, Number(Slot::PlaylistAbout), "About"},
    {kCmdHelp, Number(Slot::PlaylistHelp), "Help"},
};
// Initial width of the name column; FirstDisplay resizes it from the list's width.
constexpr int kColumnWidth = 120;
// Subtracted from the list's width to size the column: a list 400 pixels wide gets a 290-pixel
// column, and one narrower than 110 gets 0 because of the max.
constexpr int kColumnMargin = 110;
// Pixels at the top and bottom of the rows' area in which a drag scrolls the list one step per
// move event.
constexpr int kScrollZone = 5;

// Used when the caller passes no PlaylistMessages: PlaylistFiles then reports through the skinned
// message box, owned by this view.
class SkinBoxMessages final : public PlaylistMessages {
public:
    explicit SkinBoxMessages(QWidget* owner) : owner_(owner) {}
    int Show(const std::string& text, unsigned type) override {
        return skin::SkinMessageBox(QString::fromStdString(text), owner_, type);
    }

private:
    QWidget* owner_;
};

// The folder part of a path: the text before its last separator.
QString FolderOf(const QString& path) {
    // The later of the two separators wins, so mixed paths work: "C:/music\x.m3u" cuts at 8 and
    // gives "C:/music"; a path with no separator gives an empty folder.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut);
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> names;
    // Null data or data without URLs yields no names, and URLs that are not local files are
    // skipped below.
    if (data == nullptr || !data->hasUrls()) return names;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
    }
    return names;
}

// The data may be dropped: it names at least one existing plain file that is not hidden.
bool CarriesFiles(const QMimeData* data) {
    // One existing file is enough; data naming only folders or hidden files is refused, although a
    // drop passes on every local name it carries.
    for (const std::string& name : LocalFiles(data)) {
        const QFileInfo info(QString::fromStdString(name));
        if (info.exists() && info.isFile() && !info.isHidden()) return true;
    }
    return false;
}

// Selects rows (ascending), one range per run of neighbours: a long list selects in few steps.
void SelectRuns(ui::MxListCtrlEx* list, const std::vector<int>& rows) {
    if (rows.empty()) return;
    QItemSelection selection;
    QAbstractItemModel* model = list->model();
    // Rows must be ascending and without duplicates: {2,3,4,9} becomes the ranges [2,4] and [9,9],
    // one select call in all.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.append(QItemSelectionRange(model->index(rows[i], 0), model->index(rows[j], 0)));
        i = j + 1;
    }
    list->selectionModel()->select(selection, QItemSelectionModel::Select);
}

}  // namespace

// The list as the row model's sink: each row carries its entry's id as its item data.
class PlaylistView::ListRows final : public RowSink {
public:
    explicit ListRows(ui::MxListCtrlEx* list) : list_(list) {}

    void RemoveRows(int first, int count) override {
        // Removing the whole list uses the control's own clear instead of a row-range removal.
        if (first == 0 && count == list_->ItemCount()) list_->DeleteAllItems();
        else list_->model()->removeRows(first, count);
    }
    // Rows are made with their text, icon and selection at once: a row changed after it was
    // inserted costs a search through the whole list, which a long list cannot afford row by row.
    void InsertRows(int first, const std::vector<EditorRow>& rows) override {
        // The texts, icons and ids are collected into lists so the control inserts them in one
        // call; the id is each row's item data, which lets a row be traced back to its entry.
        QStringList texts;
        QList<int> icons;
        QList<qintptr> ids;
        std::vector<int> marked;
        for (size_t i = 0; i < rows.size(); ++i) {
            texts << QString::fromStdString(rows[i].title);
            icons << rows[i].icon;
            ids << qintptr(rows[i].id);
            // Row index in the list after insertion; a marked entry's row is selected, because
            // selection mirrors the play mark.
            if (rows[i].marked) marked.push_back(first + int(i));
        }
        list_->InsertItems(first, texts, icons, ids);
        SelectRuns(list_, marked);
    }
    void SetRowIcon(int row, int icon) override { list_->SetItemImage(row, icon); }

private:
    ui::MxListCtrlEx* list_;
};

PlaylistView::PlaylistView(QWidget* mainFrame, player::PlayQueue& queue, QWidget* parent, PlaylistDialogs* dialogs,
                           PlaylistMessages* messages)
    : ui::SkinnedView(parent, Number(Slot::PlaylistBackground), Number(Slot::PlaylistHitMask), &skin::GetSkinBitmap),
      mainFrame_(mainFrame),
      queue_(queue),
      ownDialogs_(dialogs == nullptr ? std::make_unique<DesktopPlaylistDialogs>() : nullptr),
      ownMessages_(messages == nullptr ? std::make_unique<SkinBoxMessages>(this) : nullptr),
      dialogs_(dialogs != nullptr ? dialogs : ownDialogs_.get()),
      files_(queue, messages != nullptr ? *messages : *ownMessages_) {
    setAcceptDrops(true);
    list_ = new ui::MxListCtrlEx(this);
    list_->setObjectName(QStringLiteral("list%1").arg(kPlaylistListId));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(false);
    list_->setHeaderHidden(false);
    // Drops are taken both on the view itself and on the list's viewport; the viewport's events
    // (drags, tooltips) and the list's key presses reach eventFilter.
    list_->viewport()->setAcceptDrops(true);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    sink_ = std::make_unique<ListRows>(list_);
    // A drag can only begin on a row that is already selected.
    new ui::ListDragStarter(list_, [this](int row) {
        if (list_->IsItemSelected(row)) StartDrag();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { PlaySelection(); });
    CreateButtons({std::begin(kButtons), std::end(kButtons)});
    all_ = new ui::LatchButton(this);
    clear_ = new ui::LatchButton(this);
    connect(all_, &QAbstractButton::clicked, this, [this] { OnCommand(kCmdAll); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { OnCommand(kCmdClear); });
    // The timers are set up here but started only by FirstDisplay, once the list is skinned and
    // has its column.
    buttonTimer_.setInterval(kButtonTimerMs);
    rowTimer_.setInterval(kRowTimerMs);
    connect(&buttonTimer_, &QTimer::timeout, this, &PlaylistView::UpdateButtons);
    connect(&rowTimer_, &QTimer::timeout, this, &PlaylistView::UpdateRows);
    Keyboard().SetFallbackMenu(mainFrame);  // the player's menu: the way to the other windows
}

PlaylistView::~PlaylistView() = default;

void PlaylistView::FirstDisplay() {
    ui::ApplySkinList(list_, Number(Font::PlaylistList), &skin::GetSkinFont);
    list_->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, kColumnWidth);
    QList<QPixmap> icons;
    for (resources::Icon icon : kRowIcons) icons << resources::LoadIcon(icon);
    list_->SetImageList(icons, ui::MxListCtrlEx::kSmallImages);

    ApplyBackground();
    ui::ApplySkinLatch(all_, Number(Slot::PlaylistMarkAll), &skin::GetSkinBitmap);
    ui::ApplySkinLatch(clear_, Number(Slot::PlaylistClearMarks), &skin::GetSkinBitmap);
    // Sized after skinning, since the skin may have changed the list's width.
    list_->setColumnWidth(0, std::max(0, list_->width() - kColumnMargin));

    // Makes the first row tick act as if the player had changed the queue, so after the first sync
    // each row's selection follows its mark.
    queue_.SetChanged(true);
    all_->setToolTip(QStringLiteral("All"));
    all_->setAccessibleName(QStringLiteral("All"));
    clear_->setToolTip(QStringLiteral("Clear"));
    clear_->setAccessibleName(QStringLiteral("Clear"));
    list_->setWindowTitle(QString());
    // Icon clicks then reach event() as icon-click events and toggle play marks.
    list_->SetIconClick(true);
    buttonTimer_.start();
    rowTimer_.start();
}

void PlaylistView::OnCommand(int id) {
    switch (id) {
        case kCmdNew: New(); break;
        case kCmdOpen: Open(); break;
        case kCmdSave: Save(); break;
        case kCmdSaveAs: SaveAs(); break;
        case kCmdAdd: Add(); break;
        case kCmdRemove: Remove(); break;
        case kCmdPlay: Play(); break;
        case kCmdAll: All(); break;
        case kCmdClear: Clear(); break;
        case kCmdMinimize: window()->showMinimized(); break;
        case kCmdClose: window()->close(); break;
        case kCmdCdWindow: CreateFrame({.kind = shell::kFrameCd}); break;
        case kCmdMemory: CreateFrame({.kind = shell::kFrameMemory, .openFlags = 7}); break;
        case kCmdAbout: CreateFrame({.kind = shell::kFrameAbout, .owner = this}); break;
        // Without a help opener Help does nothing.
        case kCmdHelp: if (openHelp_) openHelp_(shell::kHelpPlaylist); break;
        default: break;
    }
}

void PlaylistView::New() {
    // A running load is dropped first so it cannot go on adding entries to the cleared queue.
    load_.reset();
    queue_.Clear();
    files_.SetCurrentFile({});
    SyncRows(kFillSliceRows);
    RestartPlayer();
}

void PlaylistView::Open() {
    const QString path = dialogs_->OpenPlaylist(this, QString::fromStdString(settings::ReadLodir()));
    // An empty path means the dialog was cancelled; the current list is then left untouched.
    if (path.isEmpty()) return;
    New();
    // A long list comes in slices with its rows, so the window keeps answering meanwhile.
    load_ = files_.StartLoad(path.toStdString(), 0);
    StoreFolderOf(path);
    // The first slice is read at once; FillSlice posts the fill request for the rest.
    FillSlice(kFillSliceRows);
}

void PlaylistView::Save() {
    FillAllRows();  // what is saved is the whole list, never the part loaded so far
    if (files_.CurrentFile().empty()) {
        const QString path = dialogs_->SavePlaylist(this, QString::fromStdString(settings::ReadLodir()));
        // Cancelling leaves the current file empty and saves nothing.
        if (path.isEmpty()) return;
        files_.SetCurrentFile(path.toStdString());
    }
    files_.Save(files_.CurrentFile());
}

void PlaylistView::SaveAs() {
    files_.SetCurrentFile({});
    Save();
}

void PlaylistView::Add() {
    std::string filter = settings::ReadSfmt();
    // The all-files filter is appended only when the stored filter lacks it, so it never appears
    // twice.
    if (filter.find(PluginHost::kAllFilesFilter) == std::string::npos) filter += PluginHost::kAllFilesFilter;
    const QStringList paths =
        dialogs_->AddFiles(this, QString::fromStdString(settings::ReadLodir()), ui::DialogNameFilters(filter));
    if (paths.isEmpty()) return;
    list_->clearSelection();
    std::vector<std::string> names;
    for (const QString& p : paths) names.push_back(p.toStdString());
    AddAtEnd(names);
    // The folder of the first chosen file becomes the folder the next dialog opens in.
    StoreFolderOf(paths.first());
}

void PlaylistView::AddAtEnd(const std::vector<std::string>& names) {
    FillAllRows();
    int at = queue_.Count();
    // Starting at the current count, each name goes where the position returned by the previous
    // call points, so the names keep their order at the end.
    for (const std::string& name : names) at = files_.AddPath(name, at);
    SyncRows(kFillSliceRows);
}

// Commands first fill every row, so here row i is entry i.
void PlaylistView::Remove() {
    FillAllRows();
    // Ascending, which both the binary search and the bottom-up removal rely on.
    const std::vector<int> rows = SelectedRows();
    const int current = queue_.CurrentEntry();
    // The restart is posted, so the player handles it after the removal below and the sync have
    // finished.
    if (std::binary_search(rows.begin(), rows.end(), current)) RestartPlayer();
    // From the bottom, so the entries still to go keep their indices.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) queue_.Remove(*it, player::IndexKind::ByEntry);
    SyncRows(kFillSliceRows);
}

void PlaylistView::Play() {
    // Does nothing when the player window is gone or disabled.
    if (!MainEnabled()) return;
    FillAllRows();
    // With no marked entry, Play marks every entry and selects every row, so playing never starts
    // with nothing to play.
    if (queue_.CountMarked() == 0) {
        MarkAll(queue_, true);
        SyncRows(kFillSliceRows);
        SelectMarkedRows();
    }
    if (mainFrame_ != nullptr) {
        ui::MxPlayFilesEvent play(ui::kMxPlayFiles, {.action = ui::PlayFilesRequest::Action::Play});
        // Sent, not posted: the player starts before Play returns, unlike the restart request.
        QCoreApplication::sendEvent(mainFrame_, &play);
    }
}

void PlaylistView::PlaySelection() {
    FillAllRows();
    if (!MainEnabled()) return;
    for (int row = 0; row < queue_.Count(); ++row) {
        const uint8_t flags = queue_.FlagsOf(row, player::IndexKind::ByEntry);
        const uint8_t mark = list_->IsItemSelected(row) ? player::kEntryMarked : 0;
        // Only the mark bit is replaced by the row's selection; the entry's other flags are kept.
        queue_.SetFlags(row, uint8_t((flags & ~player::kEntryMarked) | mark), player::IndexKind::ByEntry);
    }
    SyncRows(kFillSliceRows);
    Play();
}

void PlaylistView::All() {
    FillAllRows();
    MarkAll(queue_, true);
    SyncRows(kFillSliceRows);
    list_->selectAll();
    // The two latches always end up opposite: All latches its own button and releases Clear.
    all_->SetLatched(true);
    clear_->SetLatched(false);
}

void PlaylistView::Clear() {
    FillAllRows();
    MarkAll(queue_, false);
    SyncRows(kFillSliceRows);
    list_->clearSelection();
    clear_->SetLatched(true);
    all_->SetLatched(false);
}

// The count of selected rows is kept by the list as the selection changes, so this tick costs
// the same for a selection of fifty thousand rows as for none.
void PlaylistView::UpdateButtons() {
    // Play needs an enabled player window and at least one row.
    Button(kCmdRemove)->setEnabled(list_->SelectedCount() > 0);
    Button(kCmdPlay)->setEnabled(MainEnabled() && list_->ItemCount() > 0);
}

void PlaylistView::UpdateRows() {
    // The player tells its own changes: then every row's selection follows its mark again.
    const bool playerChanged = queue_.Changed();
    // Cleared before syncing, so a change the player makes later is seen on the next tick.
    queue_.SetChanged(false);
    SyncRows(kFillSliceRows);
    if (playerChanged) SelectMarkedRows();
}

void PlaylistView::SyncRows(int maxInserted) {
    // Most ticks find nothing changed; they must not even touch the list.
    if (!rows_.Stale(queue_)) return;
    // Repaints are held off for the whole batch, so the list paints once instead of once per row.
    list_->setUpdatesEnabled(false);
    // True when maxInserted cut the insertion short; the rest is asked for with a posted fill
    // request.
    rowsWaiting_ = rows_.Update(queue_, *sink_, maxInserted);
    list_->setUpdatesEnabled(true);
    if (rowsWaiting_) RequestFill();
}

void PlaylistView::RequestFill() {
    // At most one fill request waits in the event queue; event() clears the flag before filling,
    // so that slice can post the next one.
    if (!fillPosted_) {
        fillPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kFillEvent));
    }
}

void PlaylistView::FillAllRows() {
    if (load_ != nullptr) {
        // Steps with no limit until the loader reports it is done, then syncs every row at once.
        while (load_->Step(std::numeric_limits<int>::max())) {
        }
        load_.reset();
    }
    SyncRows(std::numeric_limits<int>::max());
}

void PlaylistView::FillSlice(int maxRows) {
    // Step returning false means the file is fully read, so the loader is dropped.
    if (load_ != nullptr && !load_->Step(maxRows)) load_.reset();
    SyncRows(maxRows);
    // SyncRows asks for more only when rows still wait; an unfinished load needs its own request.
    if (load_ != nullptr) RequestFill();
}

void PlaylistView::SelectMarkedRows() {
    // Rows may still wait for some entries; the others are found in order.
    std::vector<int> marked;
    int row = 0;
    // Entries and rows are walked together; an entry whose id does not match the next row has no
    // row yet and is skipped: with entries 5,6,7 and rows 5,7, entry 6 is skipped and entry 7
    // matches row 1.
    for (const player::PlayEntry& entry : queue_.Entries()) {
        if (row >= rows_.RowCount()) break;
        if (rows_.IdOfRow(row) != entry.id) continue;
        if ((entry.flags & player::kEntryMarked) != 0) marked.push_back(row);
        ++row;
    }
    list_->setUpdatesEnabled(false);
    list_->clearSelection();
    SelectRuns(list_, marked);
    list_->setUpdatesEnabled(true);
}

std::vector<int> PlaylistView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
    // The selection model lists rows in the order they were selected; callers need them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool PlaylistView::IconClicked(int row) {
    FillAllRows();
    // The rows ToggleMarks returns are not used: the icons are brought up to date by the SyncRows
    // that follows.
    ToggleMarks(queue_, row, list_->IsItemSelected(row), SelectedRows());
    SyncRows(kFillSliceRows);
    // Tells the list that the click was handled.
    return true;
}

bool PlaylistView::MainEnabled() const { return mainFrame_ != nullptr && mainFrame_->isEnabled(); }

void PlaylistView::RestartPlayer() {
    if (mainFrame_ != nullptr)
        QCoreApplication::postEvent(mainFrame_, new ui::MxPlayFilesEvent(ui::kMxPlayFiles, {.action = ui::PlayFilesRequest::Action::Restart}));
}

void PlaylistView::CreateFrame(const ui::CreateFrameRequest& request) {
    if (mainFrame_ != nullptr) QCoreApplication::postEvent(mainFrame_, new ui::MxCreateFrameEvent(ui::kMxCreateFrame, request));
}

void PlaylistView::StoreFolderOf(const QString& path) { settings::WriteLodir(FolderOf(path).toStdString()); }

bool PlaylistView::event(QEvent* event) {
    if (event->type() == kFillEvent) {
        // Cleared before the slice runs, so FillSlice can post the next request.
        fillPosted_ = false;
        FillSlice(kFillSliceRows);
        return true;
    }
    if (auto* click = ui::MxIconClickEvent::As(event, ui::kMxListCtrlEx)) {
        // The answer goes back to the list in the event itself.
        click->answer = IconClicked(click->request.row);
        return true;
    }
    // Delete in the list (the list hands it to the view) removes the selected rows.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        Remove();
        return true;
    }
    return QWidget::event(event);
}

// Files dropped on the view outside the list go to the end, as the desktop's drops always do.
void PlaylistView::dragEnterEvent(QDragEnterEvent* event) {
    // Rows dragged from this list and let go beside it stay where they were.
    if (ownDrag_ || !CarriesFiles(event->mimeData())) return;
    ui::AnswerCopy(event);
    event->accept();
}

void PlaylistView::dropEvent(QDropEvent* event) {
    // Reached only after dragEnterEvent accepted the data, and adds every local name it carries.
    AddAtEnd(LocalFiles(event->mimeData()));
    ui::AnswerCopy(event);
    event->accept();
}

QMimeData* PlaylistView::BeginDragData() {
    // Filled first so that row i is entry i in the loop below.
    FillAllRows();
    QList<QUrl> urls;
    for (int row = 0; row < queue_.Count(); ++row) {
        const uint8_t flags = queue_.FlagsOf(row, player::IndexKind::ByEntry);
        if (list_->IsItemSelected(row)) {
            urls << QUrl::fromLocalFile(QString::fromStdString(queue_.PathOf(row, player::IndexKind::ByEntry)));
            queue_.SetFlags(row, flags | player::kEntrySelected, player::IndexKind::ByEntry);
        } else {
            // Cleared on unselected entries too, so a bit left from an earlier drag never marks a
            // row as moving.
            queue_.SetFlags(row, flags & ~player::kEntrySelected, player::IndexKind::ByEntry);
        }
    }
    // With no selected row there is no drag; StartDrag then returns at once.
    if (urls.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void PlaylistView::EndDrag() {
    for (int i = 0; i < queue_.Count(); ++i) {
        queue_.SetFlags(i, queue_.FlagsOf(i, player::IndexKind::ByEntry) & ~player::kEntrySelected, player::IndexKind::ByEntry);
    }
}

void PlaylistView::StartDrag() {
    QMimeData* data = BeginDragData();
    if (data == nullptr) return;
    auto* drag = new QDrag(list_);
    drag->setMimeData(data);
    ownDrag_ = true;
    // exec blocks in a nested event loop until the drop ends, so ownDrag_ is true throughout: a
    // drop on this list moves rows, and a drop beside it is refused.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    ownDrag_ = false;
    // Runs after the drop has read the selected bits, leaving none behind.
    EndDrag();
}

void PlaylistView::DropOnList(const std::vector<std::string>& names, int target, bool ownDrag) {
    if (names.empty()) return;
    FillAllRows();
    std::vector<int> moved;
    if (ownDrag) {
        // The entries tagged by BeginDragData, ascending, are the rows that move.
        for (int i = 0; i < queue_.Count(); ++i) {
            if ((queue_.FlagsOf(i, player::IndexKind::ByEntry) & player::kEntrySelected) != 0) moved.push_back(i);
        }
    } else {
        // A drop from elsewhere adds new entries, so the old selection is dropped.
        list_->clearSelection();
    }
    DropNames(files_, queue_, names, target, moved);
    SyncRows(kFillSliceRows);
}

void PlaylistView::MoveSelection(int step) {
    FillAllRows();
    const std::vector<int> rows = SelectedRows();
    const int focused = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
    // Position of the focused row within the selection; when the focused row is not selected it
    // equals the size and the focus later goes to the block's first row.
    const auto rank = std::find(rows.begin(), rows.end(), focused) - rows.begin();
    const int first = MoveRowsOnePlace(queue_, rows, step);
    if (first < 0) return;
    // Every row is made now, so the block's rows exist before they are selected.
    SyncRows(std::numeric_limits<int>::max());
    std::vector<int> block(rows.size());
    for (size_t k = 0; k < block.size(); ++k) block[k] = first + static_cast<int>(k);
    list_->clearSelection();
    SelectRuns(list_, block);
    // With rows {3,4,8} focused on 8 (rank 2) moving up, the block becomes 2,3,4 and the focus
    // lands on 4, the same rank.
    const int focus = block[size_t(rank < static_cast<std::ptrdiff_t>(block.size()) ? rank : 0)];
    list_->SetFocusedItem(focus);
    list_->scrollTo(list_->model()->index(focus, 0));
}

bool PlaylistView::ListDragEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            // Decided once on entry; each move event reuses the answer.
            dropAccepted_ = CarriesFiles(e->mimeData());
            ui::AnswerCopy(e);
            e->setAccepted(dropAccepted_);
            return true;
        }
        case QEvent::DragLeave:
            dropAccepted_ = false;
            list_->SetInsertionMark(-1);
            return true;
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const QPoint at = e->position().toPoint();
            const QRect rows = list_->RowsRect();
            if (!rows.contains(at)) {
                list_->SetInsertionMark(-1);
                e->ignore();
                return true;
            }
            // Within kScrollZone of the top or bottom edge, each move scrolls one step, so holding
            // a drag near the edge keeps scrolling.
            if (at.y() < rows.top() + kScrollZone) list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value() - 1);
            else if (at.y() >= rows.bottom() - kScrollZone) list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value() + 1);
            // The mark follows the row under the pointer, the place the drop would insert at.
            list_->SetInsertionMark(list_->HitTestEx(at, ui::MxListCtrlEx::kBounds));
            ui::AnswerCopy(e);
            e->setAccepted(dropAccepted_);
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            list_->SetInsertionMark(-1);
            const std::vector<std::string> names = LocalFiles(e->mimeData());
            // Without local names the event is consumed but not accepted, and nothing changes.
            if (names.empty()) return true;
            int target = list_->HitTestEx(e->position().toPoint(), ui::MxListCtrlEx::kBounds);
            // A drop below the last row has no row under it, so the names go at the end.
            if (target < 0) target = list_->ItemCount();
            DropOnList(names, target, ownDrag_);
            ui::AnswerCopy(e);
            e->accept();
            return true;
        }
        default:
            return false;
    }
}

bool PlaylistView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool up = key->key() == Qt::Key_Up;
        // Only Alt may be held; the keypad modifier is masked off, so Alt with the keypad's arrows
        // moves rows too.
        if ((up || key->key() == Qt::Key_Down) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            MoveSelection(up ? -1 : 1);
            return true;
        }
        // Every other key goes on to the list.
        return false;
    }
    if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        // A row shows the title; its tooltip names the file of the row's entry.
        auto* help = static_cast<QHelpEvent*>(event);
        // Row to id to queue index, since a row and its entry can differ while rows are still
        // being filled; the index is checked before the entry is read.
        const int index = queue_.IndexOfId(rows_.IdOfRow(list_->indexAt(help->pos()).row()));
        if (index >= 0 && index < queue_.Count())
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(FileNameOf(queue_.Entries()[size_t(index)].path)),
                               list_->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    // Other viewport events go to drag handling, which returns false for any it does not take,
    // leaving them to the viewport.
    return ListDragEvent(event);
}

}  // namespace zanto::playlist
