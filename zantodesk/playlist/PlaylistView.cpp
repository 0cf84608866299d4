#include "zantodesk/playlist/PlaylistView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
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
#include "common/ui/FileFilter.h"
#include "common/ui/LatchButton.h"
#include "common/ui/MxEvent.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/SkinApply.h"
#include "common/ui/WindowShape.h"
#include "resources/Pictures.h"
#include "zantodesk/player/PluginHost.h"
#include "zantodesk/playlist/PlaylistRows.h"
#include "zantodesk/shell/WindowKinds.h"
#include "zantodesk/skin/SkinMessageBox.h"
#include "zantodesk/skin/SkinStore.h"

namespace zanto::playlist {
namespace {

// The request to fill unfilled rows, posted to the view itself.
const QEvent::Type kFillEvent = static_cast<QEvent::Type>(QEvent::User + 103);

constexpr ui::SkinButtonSpec kButtons[] = {
    {kCmdPlay, 40, "Begin playing current playlist"},
    {kCmdAdd, 41, "Add track to playlist"},
    {kCmdRemove, 44, "Remove selected tracks from playlist"},
    {kCmdNew, 45, "Create a new playlist"},
    {kCmdOpen, 46, "Open previously saved playlist"},
    {kCmdSave, 47, "Save current playlist under current filename"},
    {kCmdSaveAs, 48, "Save current playlist as different filename"},
    {kCmdClose, 49, "Close"},
    {kCmdMinimize, 50, "Minimize"},
    {kCmdCdWindow, 51, "View CD track information"},
    {kCmdMemory, 52, "View ZANTO memory"},
    {kCmdAbout, 53, "About"},
    {kCmdHelp, 54, "Help"},
};
constexpr int kBackground = 38;
constexpr int kHitMask = 39;
constexpr int kListFont = 8;
constexpr int kColumnWidth = 120;
constexpr int kColumnMargin = 110;
constexpr int kScrollZone = 5;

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
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : path.left(cut);
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> names;
    if (data == nullptr || !data->hasUrls()) return names;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
    }
    return names;
}

// The data may be dropped: it names at least one existing plain file that is not hidden.
bool CarriesFiles(const QMimeData* data) {
    for (const std::string& name : LocalFiles(data)) {
        const QFileInfo info(QString::fromStdString(name));
        if (info.exists() && info.isFile() && !info.isHidden()) return true;
    }
    return false;
}

}  // namespace

PlaylistView::PlaylistView(QWidget* mainFrame, player::PlayQueue& queue, QWidget* parent, PlaylistDialogs* dialogs,
                           PlaylistMessages* messages)
    : ui::SkinnedView(parent, kBackground, kHitMask, &skin::GetSkinBitmap),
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
    list_->viewport()->setAcceptDrops(true);
    list_->viewport()->installEventFilter(this);
    new ui::ListDragStarter(list_, [this](int row) {
        if (list_->IsItemSelected(row)) StartDrag();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { PlaySelection(); });
    CreateButtons({std::begin(kButtons), std::end(kButtons)});
    all_ = new ui::LatchButton(this);
    clear_ = new ui::LatchButton(this);
    connect(all_, &QAbstractButton::clicked, this, [this] { OnCommand(kCmdAll); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { OnCommand(kCmdClear); });
    buttonTimer_.setInterval(kButtonTimerMs);
    rowTimer_.setInterval(kRowTimerMs);
    connect(&buttonTimer_, &QTimer::timeout, this, &PlaylistView::UpdateButtons);
    connect(&rowTimer_, &QTimer::timeout, this, &PlaylistView::UpdateRows);
}

PlaylistView::~PlaylistView() = default;

void PlaylistView::FirstDisplay() {
    ui::ApplySkinList(list_, kListFont, &skin::GetSkinFont);
    list_->InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, kColumnWidth);
    list_->SetImageList({resources::LoadIcon(203), resources::LoadIcon(205), resources::LoadIcon(204), resources::LoadIcon(206)},
                        ui::MxListCtrlEx::kSmallImages);

    ApplyBackground();
    ui::ApplySkinLatch(all_, 42, &skin::GetSkinBitmap);
    ui::ApplySkinLatch(clear_, 43, &skin::GetSkinBitmap);
    list_->setColumnWidth(0, std::max(0, list_->width() - kColumnMargin));

    queue_.SetChanged(true);
    all_->setToolTip(QStringLiteral("All"));
    all_->setAccessibleName(QStringLiteral("All"));
    clear_->setToolTip(QStringLiteral("Clear"));
    clear_->setAccessibleName(QStringLiteral("Clear"));
    list_->setWindowTitle(QString());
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
        case kCmdCdWindow: PostToMain(ui::kMxCreateFrame, shell::kFrameCd, 0); break;
        case kCmdMemory: PostToMain(ui::kMxCreateFrame, shell::kFrameMemory, 7); break;
        case kCmdAbout: PostToMain(ui::kMxCreateFrame, shell::kFrameAbout, reinterpret_cast<intptr_t>(static_cast<QWidget*>(this))); break;
        case kCmdHelp: shell::OpenHelp(shell::kHelpPlaylist); break;
        default: break;
    }
}

void PlaylistView::New() {
    load_.reset();
    list_->DeleteAllItems();
    pendingAt_ = -1;
    queue_.Clear();
    files_.SetCurrentFile({});
    PostToMain(ui::kMxPlayFiles, 1, 0);
}

void PlaylistView::Open() {
    const QString path = dialogs_->OpenPlaylist(this, QString::fromStdString(settings::ReadLodir()));
    if (path.isEmpty()) return;
    New();
    // A long list comes in slices with its rows, so the window keeps answering meanwhile.
    load_ = files_.StartLoad(path.toStdString(), 0);
    StoreFolderOf(path);
    if (FillSlice(kFillSliceRows)) RequestFill();
}

void PlaylistView::Save() {
    FillAllRows();  // what is saved is the whole list, never the part loaded so far
    if (files_.CurrentFile().empty()) {
        const QString path = dialogs_->SavePlaylist(this, QString::fromStdString(settings::ReadLodir()));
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
    if (filter.find(PluginHost::kAllFilesFilter) == std::string::npos) filter += PluginHost::kAllFilesFilter;
    const QStringList paths =
        dialogs_->AddFiles(this, QString::fromStdString(settings::ReadLodir()), ui::DialogNameFilters(filter));
    if (paths.isEmpty()) return;
    list_->clearSelection();
    std::vector<std::string> names;
    for (const QString& p : paths) names.push_back(p.toStdString());
    AddAtEnd(names);
    StoreFolderOf(paths.first());
}

void PlaylistView::AddAtEnd(const std::vector<std::string>& names) {
    FillAllRows();
    const int first = queue_.Count();
    int at = first;
    for (const std::string& name : names) at = files_.AddPath(name, at);
    InsertRows(first, at);
}

void PlaylistView::Remove() {
    FillAllRows();
    const std::vector<int> rows = SelectedRows();
    int removed = 0;
    for (int row : rows) {
        const int index = row - removed;
        if (index == queue_.CurrentEntry()) PostToMain(ui::kMxPlayFiles, 1, 0);
        list_->DeleteItem(index);
        queue_.Remove(index, player::IndexKind::ByEntry);
        ++removed;
    }
}

void PlaylistView::Play() {
    if (!MainEnabled()) return;
    FillAllRows();
    if (queue_.CountMarked() == 0) {
        MarkAll(queue_, true);
        RefreshMarks(true);
    }
    if (mainFrame_ != nullptr) {
        ui::MxEvent message(ui::kMxPlayFiles, 0, 0);
        QCoreApplication::sendEvent(mainFrame_, &message);
    }
}

void PlaylistView::PlaySelection() {
    FillAllRows();
    if (!MainEnabled()) return;
    const int rows = std::min(list_->ItemCount(), queue_.Count());
    for (int row = 0; row < rows; ++row) {
        const uint8_t flags = queue_.FlagsOf(row, player::IndexKind::ByEntry);
        const uint8_t mark = list_->IsItemSelected(row) ? player::kEntryMarked : 0;
        queue_.SetFlags(row, uint8_t((flags & ~player::kEntryMarked) | mark), player::IndexKind::ByEntry);
    }
    RefreshMarks(false);
    Play();
}

void PlaylistView::All() {
    FillAllRows();
    MarkAll(queue_, true);
    RefreshMarks(true);
    all_->SetLatched(true);
    clear_->SetLatched(false);
}

void PlaylistView::Clear() {
    FillAllRows();
    MarkAll(queue_, false);
    RefreshMarks(true);
    clear_->SetLatched(true);
    all_->SetLatched(false);
}

void PlaylistView::UpdateButtons() {
    Button(kCmdRemove)->setEnabled(!list_->selectedItems().isEmpty());
    Button(kCmdPlay)->setEnabled(MainEnabled() && list_->ItemCount() > 0);
}

void PlaylistView::UpdateRows() {
    if (queue_.Changed()) {
        RebuildRows();
        queue_.SetChanged(false);
    }
    const int current = queue_.CurrentEntry();
    if (pendingAt_ >= 0 || current < 0 || current >= list_->ItemCount()) return;
    const int icon = list_->ItemImage(current);
    if (icon != kIconUnmarked && icon != kIconMarked) return;
    for (int row = 0; row < list_->ItemCount(); ++row) {
        const int i = list_->ItemImage(row);
        if (i == kIconUnmarkedCurrent || i == kIconMarkedCurrent) list_->SetItemImage(row, i - 1);
    }
    list_->SetItemImage(current, icon + 1);
}

// Only rows that differ from their entry change: the player mostly changes flags or the current
// entry, and remaking every row of a long list would stall the window. A running load goes on
// afterwards from where it is.
void PlaylistView::RebuildRows() {
    pendingAt_ = -1;
    const int count = queue_.Count();
    // Rows go one by one from the end; far more of them than entries are cheaper to remake.
    if (list_->ItemCount() > count + kFillSliceRows) list_->DeleteAllItems();
    const int current = queue_.CurrentEntry();
    const int kept = std::min(list_->ItemCount(), count);
    std::vector<int> marked;
    bool selectionDiffers = list_->ItemCount() > count;
    list_->setUpdatesEnabled(false);
    for (int row = 0; row < kept; ++row) {
        const player::PlayEntry& entry = queue_.Entries()[size_t(row)];
        const QString title = QString::fromStdString(RowTitle(entry.path));
        if (list_->ItemText(row, 0) != title) list_->SetItemText(row, 0, title);
        const int icon = RowIcon(entry.flags, row == current);
        if (list_->ItemImage(row) != icon) list_->SetItemImage(row, icon);
        const bool mark = (entry.flags & player::kEntryMarked) != 0;
        if (mark) marked.push_back(row);
        if (mark != list_->IsItemSelected(row)) selectionDiffers = true;
    }
    while (list_->ItemCount() > count) list_->DeleteItem(list_->ItemCount() - 1);
    // The selection follows the marks. Cleared first, so the new one is set without comparing
    // many scattered runs against the old.
    if (selectionDiffers) {
        list_->clearSelection();
        SelectRows(marked, true);
    }
    list_->setUpdatesEnabled(true);
    if (kept < count) {
        pendingAt_ = kept;
        pendingEnd_ = count;
        FillPendingRows();
    }
}

void PlaylistView::InsertRows(int first, int end) {
    FillPendingRows();
    if (end <= first) return;
    pendingAt_ = first;
    pendingEnd_ = end;
    if (InsertSlice(kFillSliceRows)) RequestFill();
}

void PlaylistView::RequestFill() {
    if (!fillPosted_) {
        fillPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kFillEvent));
    }
}

void PlaylistView::FillAllRows() {
    while (load_ != nullptr) FillSlice(std::numeric_limits<int>::max());
    FillPendingRows();
}

void PlaylistView::FillPendingRows() {
    while (InsertSlice(std::numeric_limits<int>::max())) {
    }
}

bool PlaylistView::FillSlice(int maxRows) {
    if (load_ == nullptr) return InsertSlice(maxRows);
    const int first = std::min(load_->Position(), queue_.Count());
    const bool more = load_->Step(maxRows);
    const int end = load_->Position();
    if (!more) load_.reset();
    InsertRows(first, end);
    return load_ != nullptr || pendingAt_ >= 0;
}

// Rows are made with their text, icon and selection at once: a row changed after it was inserted
// costs a search through the whole list, which a long list cannot afford row by row.
bool PlaylistView::InsertSlice(int maxRows) {
    if (pendingAt_ < 0) return false;
    const int end = std::min({pendingEnd_, queue_.Count(), pendingAt_ + std::clamp(maxRows, 1, pendingEnd_ - pendingAt_)});
    const int current = queue_.CurrentEntry();
    QStringList texts;
    QList<int> icons;
    std::vector<int> marked;
    for (int row = pendingAt_; row < end; ++row) {
        const player::PlayEntry& entry = queue_.Entries()[size_t(row)];
        texts << QString::fromStdString(RowTitle(entry.path));
        icons << RowIcon(entry.flags, row == current);
        if ((entry.flags & player::kEntryMarked) != 0) marked.push_back(row);
    }
    list_->setUpdatesEnabled(false);
    list_->InsertItems(pendingAt_, texts, icons);
    SelectRows(marked, true);
    list_->setUpdatesEnabled(true);
    pendingAt_ = end < std::min(pendingEnd_, queue_.Count()) ? end : -1;
    return pendingAt_ >= 0;
}

void PlaylistView::RefreshMarks(bool selection) {
    const int rows = std::min(list_->ItemCount(), queue_.Count());
    const int current = queue_.CurrentEntry();
    list_->setUpdatesEnabled(false);
    std::vector<int> marked;
    for (int row = 0; row < rows; ++row) {
        const uint8_t flags = queue_.Entries()[size_t(row)].flags;
        list_->SetItemImage(row, RowIcon(flags, row == current));
        if ((flags & player::kEntryMarked) != 0) marked.push_back(row);
    }
    if (selection) {
        list_->clearSelection();
        SelectRows(marked, true);
    }
    list_->setUpdatesEnabled(true);
}

void PlaylistView::SetRowIcon(int row) {
    list_->SetItemImage(row, RowIcon(queue_.FlagsOf(row, player::IndexKind::ByEntry), row == queue_.CurrentEntry()));
}

std::vector<int> PlaylistView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PlaylistView::SelectRows(const std::vector<int>& rows, bool select) {
    if (rows.empty()) return;
    QItemSelection selection;
    QAbstractItemModel* model = list_->model();
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.append(QItemSelectionRange(model->index(rows[i], 0), model->index(rows[j], 0)));
        i = j + 1;
    }
    list_->selectionModel()->select(selection, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

bool PlaylistView::IconClicked(uintptr_t wParam) {
    if ((wParam & 0xFFFF) != 0) return false;
    FillAllRows();
    const int row = static_cast<int>(wParam >> 16);
    for (int r : ToggleMarks(queue_, row, list_->IsItemSelected(row), SelectedRows())) SetRowIcon(r);
    return true;
}

bool PlaylistView::MainEnabled() const { return mainFrame_ != nullptr && mainFrame_->isEnabled(); }

void PlaylistView::PostToMain(std::string_view name, uintptr_t wParam, intptr_t lParam) {
    if (mainFrame_ != nullptr) QCoreApplication::postEvent(mainFrame_, new ui::MxEvent(name, wParam, lParam));
}

void PlaylistView::StoreFolderOf(const QString& path) { settings::WriteLodir(FolderOf(path).toStdString()); }

bool PlaylistView::event(QEvent* event) {
    if (event->type() == kFillEvent) {
        fillPosted_ = false;
        if (FillSlice(kFillSliceRows)) RequestFill();
        return true;
    }
    if (ui::MxEvent::Is(event, ui::kMxListCtrlEx)) {
        auto* message = static_cast<ui::MxEvent*>(event);
        message->result = IconClicked(message->wParam) ? 1 : 0;
        return true;
    }
    return QWidget::event(event);
}

// Files dropped on the view outside the list go to the end, as the desktop's drops always do.
void PlaylistView::dragEnterEvent(QDragEnterEvent* event) {
    // Rows dragged from this list and let go beside it stay where they were.
    if (!ownDrag_ && CarriesFiles(event->mimeData())) event->acceptProposedAction();
}

void PlaylistView::dropEvent(QDropEvent* event) {
    AddAtEnd(LocalFiles(event->mimeData()));
    event->acceptProposedAction();
}

QMimeData* PlaylistView::BeginDragData() {
    FillAllRows();
    QList<QUrl> urls;
    const int rows = std::min(list_->ItemCount(), queue_.Count());
    for (int row = 0; row < rows; ++row) {
        const uint8_t flags = queue_.FlagsOf(row, player::IndexKind::ByEntry);
        if (list_->IsItemSelected(row)) {
            urls << QUrl::fromLocalFile(QString::fromStdString(queue_.PathOf(row, player::IndexKind::ByEntry)));
            queue_.SetFlags(row, flags | player::kEntrySelected, player::IndexKind::ByEntry);
        } else {
            queue_.SetFlags(row, flags & ~player::kEntrySelected, player::IndexKind::ByEntry);
        }
    }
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
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    ownDrag_ = false;
    EndDrag();
}

void PlaylistView::DropOnList(const std::vector<std::string>& names, int target, bool ownDrag) {
    if (names.empty()) return;
    FillAllRows();
    std::vector<int> moved;
    if (ownDrag) {
        for (int i = 0; i < queue_.Count(); ++i) {
            if ((queue_.FlagsOf(i, player::IndexKind::ByEntry) & player::kEntrySelected) != 0) moved.push_back(i);
        }
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) list_->DeleteItem(*it);
    } else {
        list_->clearSelection();
    }
    const DroppedRange range = DropNames(files_, queue_, names, target, moved);
    InsertRows(range.first, range.end);
}

bool PlaylistView::ListDragEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            dropAccepted_ = CarriesFiles(e->mimeData());
            if (dropAccepted_) e->acceptProposedAction();
            else e->ignore();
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
            if (at.y() < rows.top() + kScrollZone) list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value() - 1);
            else if (at.y() >= rows.bottom() - kScrollZone) list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value() + 1);
            list_->SetInsertionMark(list_->HitTestEx(at, ui::MxListCtrlEx::kBounds));
            if (dropAccepted_) e->acceptProposedAction();
            else e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            list_->SetInsertionMark(-1);
            const std::vector<std::string> names = LocalFiles(e->mimeData());
            if (names.empty()) return true;
            int target = list_->HitTestEx(e->position().toPoint(), ui::MxListCtrlEx::kBounds);
            if (target < 0) target = list_->ItemCount();
            DropOnList(names, target, ownDrag_);
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return true;
        }
        default:
            return false;
    }
}

bool PlaylistView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        // A row shows the title; its tooltip names the file.
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = list_->indexAt(help->pos()).row();
        if (row >= 0 && row < queue_.Count())
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(FileNameOf(queue_.Entries()[size_t(row)].path)),
                               list_->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return ListDragEvent(event);
}

}  // namespace zanto::playlist
