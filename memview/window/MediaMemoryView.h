#pragma once
// One memory of the player in the memory window: its skinned background and buttons, the list of
// its entries, the two size lines, and the commands that change the memory. It owns the device
// of its memory; transfers run in the boxes of TransferDialog while the view is busy.
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "common/ui/CreateFrameRequest.h"
#include "memview/link/device/InitializeChoice.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/transfer/Additions.h"
#include "memview/link/transfer/TransferEngine.h"
#include "memview/window/ForwardingUi.h"
#include "memview/window/MemoryRowsModel.h"

namespace zanto::ui {
class BitmapButton;
class MarginLabel;
class MxListCtrlEx;
}  // namespace zanto::ui

namespace zanto::memview {

class CMediaMemoryFrm;
class DragOutData;
class DragOutFetch;
class ViewDropTarget;

// Command ids of the view (buttons and menu items).
enum ViewCommand : int {
    kCmdDownload = 1001,
    kCmdOpen = 1002,
    kCmdUpload = 1003,
    kCmdRefresh = 1004,
    kCmdDelete = 1005,
    kCmdInitialize = 1006,
    kCmdClose = 1007,
    kCmdMoveUp = 1008,
    kCmdMoveDown = 1009,
    kCmdMinimize = 1010,
    kCmdCdWindow = 1013,
    kCmdPlaylist = 1014,
    kCmdAbout = 1015,
    kCmdHelp = 1016,
};

// Result of the initialize command.
enum class InitializeResult { Done, Failed, Unchanged };

class CMediaMemoryView : public QWidget {
    Q_OBJECT
public:
    CMediaMemoryView(CMediaMemoryFrm* frame, MemoryType type, QObject* mainWindow, bool readAtOnce);
    ~CMediaMemoryView() override;

    MemoryType Type() const { return type_; }
    MemoryDevice& Device() { return *device_; }
    TransferEngine& Engine() { return *engine_; }
    Additions& Queues() { return *additions_; }
    SourceList& Sources() { return sources_; }
    ui::MxListCtrlEx* List() const { return list_; }
    ui::BitmapButton* Button(int id) const;
    QString RemainText() const;
    QString TotalText() const;

    bool Loaded() const { return loaded_; }
    bool Busy() const { return busy_; }
    bool Active() const { return active_; }
    bool Silent() const { return !showErrors_; }
    void SetSilent(bool silent);
    DeviceError LastError() const { return lastError_; }
    void SetLastError(DeviceError e) { lastError_ = e; }
    // The device's percent while busy, else 0.
    int Percent() const;
    // The free and total blocks of the last reading.
    uint32_t FreeBlocks() const;
    uint32_t TotalBlocks() const;

    // Runs a command by id (buttons, menu, Delete key).
    void OnCommand(int id);
    // Reads the player's directory on a thread of its own and shows it: the view is busy until the
    // result is shown, then then runs (with whether the read succeeded).
    void RefreshInBackground(std::function<void(bool ok)> then = {});
    // Reads the player's directory on the device thread without showing it: the rows and the
    // unsent changes stay as they are. then gets the directory read; a failed read's error
    // becomes the last error.
    void ReadAsideInBackground(std::function<void(bool ok, const DirectoryImage& read)> then);
    // Sends the changes and the waiting files to the player behind the download box (or, with no
    // file waiting, writes the directory alone on the device thread), reads the player again and
    // tells the frame; then gets the batch's error (None when nothing failed). newJob false: the
    // job was accepted earlier (another program's), and a cancel since then stops it.
    void Download(bool newJob = true, std::function<void(DeviceError)> then = {});
    void Open();
    void Upload();
    // Copies the selected stored entries into folder behind the upload box; then gets the error.
    void UploadTo(const std::string& folder, std::function<void(DeviceError)> then = {});
    void Delete();
    // Initialize: the choice (its questions open without waiting, the memory's format is read on
    // the device thread after the answers), then the job behind the initialize box, then a read.
    // answered: questions answered Yes already (bit 0 kInitializeQuestion, bit 1 kOtherEquipmentQuestion); then gets the
    // result. Silent views ask nothing.
    void AskInitialize(int answered = 0, std::function<void(InitializeResult)> then = {});
    void MoveUp();
    void MoveDown();
    void Rename(int row, const QString& text);
    // Processes the addition queues before row (-1: after the last play-list row). A name check's
    // question opens without waiting and the answer goes on from there, as does the first file to
    // convert once the device thread has loaded the converter; then runs once the queues are
    // through, told whether the last run went without a device error. False when a device error
    // stopped the first run, or the view was busy (then is not run).
    bool ProcessAdditions(int row, std::function<void(bool ok)> then = {});
    // What a drop does after reading its data: expand lists, add (an overwrite question opens
    // without waiting), download when "quick".
    void DropProcessing(int row);
    // The rows dragged out of this view, in the block layout other views read.
    QByteArray SelectedBlock() const;
    // The data of a drag out of the selected rows (null when nothing can be dragged). The files it
    // offers are copied off the player on the device thread from now on; the view is busy until
    // the copy has ended, but takes the drop of its own rows.
    DragOutData* DragOutOfSelection();
    // The drag of DragOutOfSelection has ended with action: cancelled, the copy stops and its
    // files go; moved, the entries whose files a target was given whole leave the player.
    void DragOutEnded(Qt::DropAction action);
    // Reorders the selected rows to before row (a drag inside the view).
    void ReorderSelected(int row);

    void SetActive(bool active);
    // Where this view shows through the other one: its tab.
    QRect TabRect() const;
    // The first-read timer (101) and its report.
    void FirstRead();
    void UpdateButtons();

    // True when a row of an entry stored on the player (not one waiting to be sent) is called
    // name, ignoring case.
    bool HasStoredRowNamed(const std::string& name) const;
    // The rows as shown, each bound to its entry.
    const MemoryRowsModel& Rows() const { return rows_; }
    // The ids of the selected rows, in row order.
    std::vector<RowId> SelectedIds() const;
    // Removes the entries of these ids that still exist (as Delete does, without asking).
    void DeleteEntries(const std::vector<RowId>& ids);

    // Drag and drop (see ViewDragDrop.cpp).
    bool dropAccepted = false;
    // The acceptance test of data entering the view.
    bool AcceptsData(const QMimeData* mime) const;
    // Reads dropped data into the queues (or reorders) and posts their processing before row.
    void ReadDrop(const QMimeData* mime, int row);

signals:
    void RowsChanged();
    // A transfer box of this view has closed (its job has ended).
    void TransferBoxClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint MapToListViewport(const QDropEvent* event) const;
    void BuildControls();
    void Skin();
    void FitColumns();
    // Runs work on the device thread while the view is busy (nothing else touches the device
    // meanwhile); done gets its result on the window's thread, unless the view has gone.
    void OnDeviceThread(std::function<bool()> work, std::function<void(bool)> done);
    // Writes the changed directory on the device thread; on failure says why.
    void CommitInBackground(std::function<void(bool ok)> then);
    void RunInitialize(InitializeKind kind, std::function<void(InitializeResult)> then);
    void ExpandListsThen(std::function<void()> then);
    void BeginRefresh();
    void EndRefresh(bool ok);
    // Derives the rows from the directory again and shows them, the selection and the focus
    // staying with their entries; select, when given, becomes the selection.
    void ShowRows(const std::vector<RowId>* select = nullptr);
    void ClearRows();
    // The id of the entry a list row shows as last rendered (kNoRow outside the rows).
    RowId ShownId(int row) const;
    void Added(int index);
    void MoveSelected(int step);
    void UpdateSizeLines();
    void BlankSizeLines();
    void ShowError();
    void ShowContextMenu(QPoint at);
    void StartDragOut();
    // Begins copying the stored entries selected off the player into a fresh temporary folder, on
    // the device thread; false when it cannot begin.
    bool StartFetch(const std::shared_ptr<DragOutFetch>& fetch);
    // True while the files of this view's drag are being copied.
    bool CopyingDragOut() const;
    // True when the view takes drops: read, and not busy but with its own drag's copy.
    bool TakesDrops() const;
    void PostToMain(const ui::CreateFrameRequest& request);
    void OpenHelp();
    void NotLoaded();
    uint32_t PortSetting() const;
    bool IsActiveOfFrame() const;

    CMediaMemoryFrm* frame_;
    MemoryType type_;
    QObject* mainWindow_;
    std::unique_ptr<MemoryDevice> device_;
    std::unique_ptr<TransferEngine> engine_;
    SourceList sources_;
    MemoryRowsModel rows_;
    std::vector<RowId> shownIds_;  // the ids of the list's rows, in row order
    ForwardingUi questions_;
    std::unique_ptr<Additions> additions_;
    bool loaded_ = false;
    bool active_ = false;
    bool busy_ = false;
    bool showErrors_ = true;
    bool acceptDrops_ = false;
    DeviceError lastError_ = DeviceError::None;
    uint32_t lastFree_ = 0, lastTotal_ = 0;
    const QPixmap* background_ = nullptr;
    QImage hitMask_;
    QRegion shape_;
    ui::MxListCtrlEx* list_ = nullptr;
    ui::MarginLabel* remain_ = nullptr;
    ui::MarginLabel* total_ = nullptr;
    std::array<ui::BitmapButton*, 17> buttons_{};
    std::thread reader_;  // the device thread: reads, writes of the directory, format checks
    QTimer buttonTimer_;  // 100
    QTimer firstRead_;    // 101
    QPoint dragStart_;
    std::shared_ptr<DragOutFetch> dragOut_;  // the files of the drag under way
    bool dropOnViewport_ = false;
};

}  // namespace zanto::memview
