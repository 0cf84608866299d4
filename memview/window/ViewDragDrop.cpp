// Dragging onto and out of a memory view: files, web links and shortcut files, and the entries of
// a memory view; the insertion mark, scrolling at the edges, reordering inside the view.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <map>
#include <strings.h>

#include "common/Paths.h"
#include "common/ui/DropAction.h"
#include "common/ui/MxListCtrlEx.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/window/DragOutData.h"
#include "memview/window/DragOutFetch.h"
#include "memview/window/InternetShortcut.h"
#include "memview/window/MediaMemoryBlock.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemoryRows.h"

namespace zanto::memview {

namespace {

// Distance in pixels from the top of the first visible row, or from the bottom of the rows area,
// within which a drag move scrolls the list by one step.
constexpr int kScrollEdge = 5;
constexpr qint64 kShortcutLimit = 64 * 1024;  // a shortcut file is a few lines

// Shortcuts are told by extension alone and in any case, so "Link.URL" counts; DroppedFiles leaves
// them out and DroppedAddresses reads them, so each local file lands in one of the two lists only.
bool IsShortcutFile(const QString& path) { return path.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive); }

// Dropped local files that are not shortcuts, in drop order.
std::vector<std::string> DroppedFiles(const QMimeData* mime) {
    std::vector<std::string> out;
    // Links that are not local files are left to DroppedAddresses.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !IsShortcutFile(url.toLocalFile())) out.push_back(url.toLocalFile().toStdString());
    return out;
}

// Web addresses: dragged links, "text/x-moz-url", and ".url" shortcut files.
std::vector<std::string> DroppedAddresses(const QMimeData* mime) {
    std::vector<std::string> out;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (!IsShortcutFile(path)) continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;  // a vanished file reads as nothing
            // Only the first kShortcutLimit bytes are parsed; a shortcut that yields no address
            // adds nothing.
            if (auto address = ShortcutAddress(file.read(kShortcutLimit).toStdString())) out.push_back(*address);
        } else if (IsWebLink(url.toString().toStdString())) {
            // Decoded as a shortcut's address is, so "%20" names a blank in the entry's name.
            out.push_back(DecodeAddress(url.toString(QUrl::FullyEncoded).toStdString()));
        }
    }
    // The Mozilla format is read only when the URL list gave no address, so a drag offering both
    // does not add each link twice. Its bytes are taken as UTF-16 units, two bytes each, with an
    // odd last byte dropped by the division: 9 bytes give 4 units.
    const QString moz = QStringLiteral("text/x-moz-url");
    if (out.empty() && mime->hasFormat(moz)) {
        const QByteArray raw = mime->data(moz);
        std::u16string text(reinterpret_cast<const char16_t*>(raw.constData()), static_cast<size_t>(raw.size() / 2));
        out = MozUrlAddresses(text);
    }
    return out;
}

// True when at least one path is an existing, visible regular file; folders or hidden files alone,
// or an empty list, give false.
bool AnyUsableFile(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        const QFileInfo info(QString::fromStdString(f));
        if (info.exists() && info.isFile() && !info.isHidden()) return true;
    }
    return false;
}

}  // namespace

// The filter on the list's rows area sends drag events to the view's own handlers and watches the
// left button to drag entries out; events for any other object go to the base class.
bool CMediaMemoryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Returning false lets the viewport handle its resize as usual after the columns are refitted.
    case QEvent::Resize: FitColumns(); return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: {
        // The flag tells MapToListViewport that positions are already in viewport coordinates; it
        // holds only during this dispatch, and returning true keeps the list from handling the
        // drag itself.
        dropOnViewport_ = true;
        if (event->type() == QEvent::DragEnter) dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        else if (event->type() == QEvent::DragMove) dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        else if (event->type() == QEvent::DragLeave) dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
        else dropEvent(static_cast<QDropEvent*>(event));
        dropOnViewport_ = false;
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A null dragStart_ means no press is waiting to become a drag.
        if (e->button() == Qt::LeftButton) dragStart_ = e->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A drag out starts only with the left button held, the pointer at least the platform's
        // drag distance from the press, and the press on an item row. Example: with distance 10, a
        // press at (5,5) moved to (12,9) gives 7+4=11 and starts the drag.
        if ((e->buttons() & Qt::LeftButton) && !dragStart_.isNull() &&
            (e->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance() &&
            list_->HitTestEx(dragStart_, ui::MxListCtrlEx::kBounds) >= 0 &&
            list_->HitTestEx(dragStart_, ui::MxListCtrlEx::kBounds) < list_->ItemCount()) {
            // Clearing the start point keeps further moves of the same press from starting a
            // second drag.
            dragStart_ = QPoint();
            StartDragOut();
            return true;
        }
        return false;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

// Checked in order: web addresses, unless the data is a memory view's entries; then entries whose
// block names a source; then at least one usable file. Null data, or a view that takes no drops,
// refuses everything.
bool CMediaMemoryView::AcceptsData(const QMimeData* mime) const {
    if (!TakesDrops() || mime == nullptr) return false;
    const QString format = QString::fromLatin1(kMediaMemoryMime);
    // Entries of a memory view come as entries; the files they also offer are for file managers.
    if (!mime->hasFormat(format) && !DroppedAddresses(mime).empty()) return true;
    if (mime->hasFormat(format)) {
        const QByteArray raw = mime->data(format);
        const auto source = BlockSource(reinterpret_cast<const uint8_t*>(raw.constData()), static_cast<size_t>(raw.size()));
        // Only card entries dropped on the internal memory are refused; every other pairing of
        // source and view passes.
        return source && !(*source == MemoryType::Card && type_ == MemoryType::Internal);
    }
    return AnyUsableFile(DroppedFiles(mime));
}

void CMediaMemoryView::dragEnterEvent(QDragEnterEvent* event) {
    // The value set here is what dragMoveEvent goes on with; it changes it only while TakesDrops
    // holds.
    dropAccepted = AcceptsData(event->mimeData());
    // Entering is always let in so that moving over the list is seen; the action says the rest.
    if (dropAccepted) ui::AnswerCopy(event); else event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

// While the view takes drops but is not its frame's active view, the mark is hidden and the
// acceptance from entering is kept as it was.
void CMediaMemoryView::dragMoveEvent(QDragMoveEvent* event) {
    const bool overList = list_->viewport()->rect().contains(MapToListViewport(event));
    if (TakesDrops()) {
        if (!IsActiveOfFrame()) {
            list_->SetInsertionMark(-1);
        } else if (!overList) {
            dropAccepted = false;
            list_->SetInsertionMark(-1);
        } else {
            dropAccepted = true;
            const QPoint at = MapToListViewport(event);
            const QRect rows = list_->viewport()->rect();
            // The first visible row is the one hit at (4, 0) of the rows area; an empty list gives
            // -1 and no scrolling.
            const int first = list_->ItemCount() > 0 ? list_->HitTestEx(QPoint(4, 0), ui::MxListCtrlEx::kBounds) : -1;
            if (first >= 0 && first < list_->ItemCount()) {
                const QRect top = list_->GetItemRectEx(first, ui::MxListCtrlEx::kBounds);
                QScrollBar* bar = list_->verticalScrollBar();
                // One step up when the pointer is within kScrollEdge pixels below the first
                // visible row's top and rows lie above it; one step down near the bottom edge
                // unless the first visible row is the last. Example: first visible row 3 with its
                // top at 0, pointer at y=2 scrolls up.
                if (at.y() < top.top() + kScrollEdge && first > 0)
                    bar->setValue(bar->value() - 1);
                else if (at.y() > rows.bottom() - kScrollEdge && first < list_->ItemCount() - 1)
                    bar->setValue(bar->value() + 1);
            }
            list_->SetInsertionMark(list_->HitTestEx(at, ui::MxListCtrlEx::kBounds));
        }
    }
    if (dropAccepted) {
        ui::AnswerCopy(event);
        event->accept();
    } else {
        event->ignore();
    }
}

// Acceptance is cleared so a drop without a new enter is refused.
void CMediaMemoryView::dragLeaveEvent(QDragLeaveEvent* event) {
    dropAccepted = false;
    list_->SetInsertionMark(-1);
    event->accept();
}

// Positions of events sent to the view itself are mapped from the view into the rows area.
QPoint CMediaMemoryView::MapToListViewport(const QDropEvent* event) const {
    const QPoint p = event->position().toPoint();
    // Events reach the view itself or, through the filter, the list's rows area.
    if (dropOnViewport_) return p;
    return list_->viewport()->mapFrom(this, p);
}

void CMediaMemoryView::dropEvent(QDropEvent* event) {
    // The flag is read and reset first, so each drag starts refused; a drop is taken only when the
    // last enter or move accepted it.
    const bool accepted = dropAccepted;
    dropAccepted = false;
    list_->SetInsertionMark(-1);
    if (!TakesDrops() || !accepted) {
        event->ignore();
        return;
    }
    const QPoint at = MapToListViewport(event);
    // A drop outside the rows area gives row -1, which reorders nothing.
    const int row = list_->viewport()->rect().contains(at) ? list_->HitTestEx(at, ui::MxListCtrlEx::kBounds) : -1;
    ReadDrop(event->mimeData(), row);
    ui::AnswerCopy(event);
    event->accept();
}

// A memory view's entries bring no files or addresses, even when the data offers files. Entries
// from the other memory type are queued as additions; entries of this type dropped on a row
// reorder the selection instead.
void CMediaMemoryView::ReadDrop(const QMimeData* mime, int row) {
    const QString format = QString::fromLatin1(kMediaMemoryMime);
    const bool entries = mime->hasFormat(format);
    const std::vector<std::string> files = entries ? std::vector<std::string>() : DroppedFiles(mime);
    additions_->localPaths.assign(files.begin(), files.end());
    const std::vector<std::string> addresses = entries ? std::vector<std::string>() : DroppedAddresses(mime);
    additions_->webAddresses.assign(addresses.begin(), addresses.end());
    additions_->otherMemory.clear();
    if (const auto* out = qobject_cast<const DragOutData*>(mime)) out->DiscardFiles();  // the entries are taken
    if (mime->hasFormat(format)) {
        const QByteArray raw = mime->data(format);
        const auto block = DecodeMediaMemoryBlock(reinterpret_cast<const uint8_t*>(raw.constData()), static_cast<size_t>(raw.size()));
        // A block of this view's type dropped with row -1 adds nothing and moves nothing.
        if (block && block->source != type_) {
            additions_->otherMemory.assign(block->items.begin(), block->items.end());
        } else if (block && row != -1 && CopyingDragOut()) {
            // This view's own drag: the directory is the device thread's until its copy has stopped.
            const QPointer<CMediaMemoryView> self(this);
            dragOut_->WhenEnded([self, row] {
                if (self) self->ReorderSelected(row);
            });
        } else if (block && row != -1) {
            ReorderSelected(row);
        }
    }
    // Queued so the additions go on after the drop event has returned; DropProcessing does nothing
    // while the view is busy.
    QMetaObject::invokeMethod(this, [this, row] { DropProcessing(row); }, Qt::QueuedConnection);
}

// Entries of state 7 or above are left out; states 0 and 1 carry their 128-byte encoded record,
// the rest the source text of their host slot when that slot is in range. Nothing selected gives
// an empty array, and so no drag.
QByteArray CMediaMemoryView::SelectedBlock() const {
    std::vector<DraggedEntry> entries;
    for (RowId id : SelectedIds()) {
        const auto entry = device_->Entry(rows_.IndexOfId(id));
        if (!entry || entry->state >= 7) continue;
        DraggedEntry d;
        d.state = entry->state;
        if (entry->state == 0 || entry->state == 1) {
            d.record.resize(128);
            entry->Encode(d.record.data());
        } else if (entry->hostSlot < sources_.Texts().size()) {
            d.source = sources_.Texts()[entry->hostSlot];
        }
        entries.push_back(std::move(d));
    }
    if (entries.empty()) return {};
    const std::vector<uint8_t> block = EncodeMediaMemoryBlock(type_, entries);
    return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

void CMediaMemoryView::StartDragOut() {
    DragOutData* mime = DragOutOfSelection();
    if (mime == nullptr) return;
    const QPointer<CMediaMemoryView> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec runs a nested loop until the drop ends; the QPointer check covers a view deleted
    // meanwhile, and Copy is the default action.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (self) DragOutEnded(action);
}

// Null, and so no drag, when the view is unloaded, busy or has nothing to pack; otherwise a new
// DragOutFetch replaces the last one and is shared by the view and the data.
DragOutData* CMediaMemoryView::DragOutOfSelection() {
    if (!loaded_ || busy_) return nullptr;
    const QByteArray block = SelectedBlock();
    if (block.isEmpty()) return nullptr;
    dragOut_ = std::make_shared<DragOutFetch>();
    // A view that goes while its copy runs (its destructor stops and joins it) ends the wait.
    connect(this, &QObject::destroyed, dragOut_.get(), [fetch = dragOut_.get()] { fetch->Finish({}, {}); });
    // The copy starts with the drag, so that it is done or well on when a target asks.
    if (!StartFetch(dragOut_)) dragOut_->Finish({}, {});
    auto* mime = new DragOutData(dragOut_);
    mime->setData(QString::fromLatin1(kMediaMemoryMime), block);
    return mime;
}

void CMediaMemoryView::DragOutEnded(Qt::DropAction action) {
    // Taking dragOut_ leaves it null, so CopyingDragOut turns false and a second call returns at
    // once.
    const std::shared_ptr<DragOutFetch> fetch = std::exchange(dragOut_, nullptr);
    if (!fetch) return;
    if (action == Qt::IgnoreAction) {
        fetch->Discard();  // nobody took the files
    } else if (action == Qt::MoveAction) {
        // The entries went elsewhere: those whose files the target was given whole leave the
        // player, without asking again - also when it asks after the drag (as targets of other
        // programs do). An entry whose copy failed, or that no target received, stays.
        const QPointer<CMediaMemoryView> self(this);
        fetch->WhenTaken([self](const std::vector<RowId>& ids) {
            if (self) self->DeleteEntries(ids);
        });
    }
}

// True from the start of a drag's copy until it ends; TakesDrops uses it so the view can take a
// drop on itself while busy.
bool CMediaMemoryView::CopyingDragOut() const { return dragOut_ && !dragOut_->HasEnded(); }

// A loaded view takes drops when idle, or while busy as long as a drag-out copy has not ended.
bool CMediaMemoryView::TakesDrops() const { return loaded_ && (!busy_ || CopyingDragOut()); }

// Copies the selected entries into a new temporary folder named from the current time, on the
// device thread, through a TransferUi that shows nothing and answers every question No. Returns
// false, starting nothing, when the view is busy or unloaded, no selected entry qualifies or the
// folder cannot be made.
bool CMediaMemoryView::StartFetch(const std::shared_ptr<DragOutFetch>& fetch) {
    if (busy_ || !loaded_) return false;
    std::vector<int> indexes;
    std::map<int, RowId> idOfIndex;
    for (RowId id : SelectedIds()) {
        const int index = rows_.IndexOfId(id);
        if (device_->EntryStateOf(index) != 0) continue;  // only a file stored whole can be copied
        indexes.push_back(index);
        idOfIndex[index] = id;
    }
    if (indexes.empty()) return false;
    const QString folder = QDir(QString::fromStdString(TempFolder())).filePath(
        QStringLiteral("drag-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!QDir().mkpath(folder)) return false;
    device_->Link().SetPort(PortSetting());
    // The quiet UI and the batch share one object so the UI the batch refers to lives as long as
    // it; quiet is declared first and so is built before batch.
    struct Job {
        struct Quiet final : TransferUi {
            void ShowFile(const std::string&, const std::string&) override {}
            bool Ask(const std::string&) override { return false; }
            void ShowError(const std::string&) override {}
        } quiet;
        UploadBatch batch;
        DeviceError error = DeviceError::None;
        Job(MemoryDevice& device, std::vector<int> indexes, const std::string& folder)
            : batch(device, std::move(indexes), folder, quiet) {}
    };
    auto job = std::make_shared<Job>(*device_, indexes, folder.toStdString());
    fetch->Began(folder, [job] { job->batch.Cancel(); });
    OnDeviceThread([job] {
        job->error = job->batch.Run();
        return true;
    }, [this, job, fetch, idOfIndex](bool) {
        QStringList files;
        std::vector<RowId> fetched;
        // Written and WrittenIndexes are read as parallel lists: the k-th file belongs to the k-th
        // written index, mapped back to its row id. Example: indexes {3,7} with only 7 written
        // give one file and the id of index 7.
        for (size_t k = 0; k < job->batch.Written().size(); ++k) {
            files << QString::fromStdString(job->batch.Written()[k]);
            fetched.push_back(idOfIndex.at(job->batch.WrittenIndexes()[k]));
        }
        // A cancelled copy is not reported; other failures are shown before the fetch is finished.
        if (job->error != DeviceError::None && job->error != DeviceError::Cancelled) {
            device_->SetLastError(job->error);
            ShowError();
        }
        fetch->Finish(files, fetched);
    });
    return true;
}

// Gathers the movable selected rows at drop row r: those above r, nearest first, each go just
// before the growing block, those below r in order just after it. Selection is read before any
// move, as moves change row numbers; r may equal the row count, meaning the end.
void CMediaMemoryView::ReorderSelected(int r) {
    const int rows = RowCount(*device_);
    if (r < 0 || r > rows) return;
    std::vector<bool> selected(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) selected[static_cast<size_t>(row)] = list_->IsItemSelected(row);
    // Where an entry goes to stand before row: its entry index, or the end of the list that row ends.
    auto target = [this](int row) {
        const int play = device_->PlayCount(), data = device_->DataCount();
        if (row < play) return row;
        if (row < play + data) return kDataListStart + (row - play);
        // Example with 3 play and 2 data entries: row 1 gives 1, row 4 gives kDataListStart+1, row
        // 5 gives kDataListStart+2.
        return data > 0 ? kDataListStart + data : play;
    };
    // State 7 and above never moves; states 0, 2 and 4 move anywhere; other states only to a row
    // past the play list's count.
    auto movable = [this](uint8_t state, int atRow) {
        if (state >= 7) return false;
        const bool dataRegion = atRow > device_->PlayCount();
        return state == 0 || state == 2 || state == 4 || dataRegion;
    };
    // The moved entries stay selected and the focus stays with its entry, wherever they went.
    rows_.Rebuild(*device_);
    std::vector<RowId> moved;
    int anchor = r;
    for (int j = r - 1; j >= 0; --j) {
        if (!selected[static_cast<size_t>(j)] || !movable(device_->EntryStateOf(EntryOfRow(*device_, j)), anchor)) continue;
        const RowId id = rows_.IdOfIndex(EntryOfRow(*device_, j));
        // An entry already just above the anchor stays put yet counts as moved, so the anchor
        // steps past it. Example: r=5 with rows 4 and 2 selected: row 4 stays and the anchor
        // becomes 4; row 2 then goes to stand before row 4's entry.
        if (j != anchor - 1 && !device_->MoveEntry(EntryOfRow(*device_, j), target(anchor))) continue;
        rows_.Rebuild(*device_);
        --anchor;
        moved.push_back(id);
    }
    int at = r;
    for (int j = r + 1; j < rows; ++j) {
        if (!selected[static_cast<size_t>(j)] || !movable(device_->EntryStateOf(EntryOfRow(*device_, j)), at)) continue;
        const RowId id = rows_.IdOfIndex(EntryOfRow(*device_, j));
        // The insertion row advances after each successful move, so the next entry lands after the
        // one just moved; a failed move is skipped and left unselected.
        if (!device_->MoveEntry(EntryOfRow(*device_, j), target(at))) continue;
        rows_.Rebuild(*device_);
        moved.push_back(id);
        ++at;
    }
    // The moved entries' ids keep the selection with them, wherever the moves put them.
    ShowRows(&moved);
}

}  // namespace zanto::memview
