#pragma once
// The playlist editor's view: the skinned form with the list of the play queue, its buttons and
// the two latching buttons, drag and drop of files, and the two timers that keep the rows and the
// buttons current. The rows are derived from the queue by the row model (each bound to its entry's
// id) after every change; commands change the queue, never the rows.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/CreateFrameRequest.h"
#include "common/ui/SkinnedForm.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/playlist/PlaylistDialogs.h"
#include "zantodesk/playlist/PlaylistFiles.h"
#include "zantodesk/playlist/PlaylistRowModel.h"
#include "zantodesk/windows/WindowKinds.h"

class QMimeData;

namespace zanto::ui {
class BitmapButton;
class LatchButton;
class MxListCtrlEx;
}  // namespace zanto::ui

namespace zanto::playlist {

// Control and command numbers of the editor.
enum PlaylistCommand : int {
    kCmdCdWindow = 1004,
    kCmdMinimize = 1017,
    kCmdClose = 1028,
    kCmdNew = 1038,
    kCmdOpen = 1039,
    kCmdSave = 1040,
    kCmdSaveAs = 1041,
    kCmdAdd = 1042,
    kCmdRemove = 1043,
    kCmdPlay = 1045,
    kCmdAll = 1064,
    kCmdClear = 1066,
    kCmdAbout = 1068,
    kCmdHelp = 1071,
    kCmdMemory = 1072,
};
inline constexpr int kPlaylistListId = 1061;
inline constexpr int kButtonTimerMs = 100;  // timer 100
inline constexpr int kRowTimerMs = 100;     // timer 101
// Rows made (and playlist lines read) per turn of the event loop, so a long list never stalls the
// window.
inline constexpr int kFillSliceRows = 2000;

class PlaylistView : public ui::SkinnedView {
    Q_OBJECT
public:
    // mainFrame receives "MxCreateFrame" and "MxPlayFiles"; dialogs and messages may be null for
    // the desktop's dialogs and the skinned message box.
    PlaylistView(QWidget* mainFrame, player::PlayQueue& queue, QWidget* parent = nullptr,
                 PlaylistDialogs* dialogs = nullptr, PlaylistMessages* messages = nullptr);
    ~PlaylistView() override;

    // Skins the view and its controls, marks the queue changed and starts the two timers.
    void FirstDisplay();
    // What Help opens the user guide with; without one Help does nothing.
    void SetHelpOpener(shell::HelpOpener openHelp) { openHelp_ = std::move(openHelp); }

    // The commands by number (buttons and menu).
    void OnCommand(int id) override;
    void New();
    void Open();
    void Save();
    void SaveAs();
    void Add();
    void Remove();
    void Play();
    void All();
    void Clear();
    // A double click in the list: the selection becomes the play marks, then Play.
    void PlaySelection();
    // Files and folders added at the end (a drop outside the list).
    void AddAtEnd(const std::vector<std::string>& names);
    // A drop on the list at target (the row count: after the last row). ownDrag: the drag began in
    // this list, so its rows move.
    void DropOnList(const std::vector<std::string>& names, int target, bool ownDrag);
    // Alt+Up and Alt+Down in the list: the selected rows move one place (step −1 or +1) as a drag
    // would move them; they stay selected and the focus goes with them.
    void MoveSelection(int step);

    // Timer 100 and timer 101, callable directly.
    void UpdateButtons();
    void UpdateRows();
    // Finishes a running load and makes every row still waiting now (what the posted fill request
    // does slice by slice). Commands call it first, so for them row i is entry i.
    void FillAllRows();
    // The drag data of the selected rows ("text/uri-list"); sets bit 1 on their entries and clears
    // it on the others. Null when no row is selected.
    QMimeData* BeginDragData();
    void EndDrag();

    ui::MxListCtrlEx* List() const { return list_; }
    ui::LatchButton* AllButton() const { return all_; }
    ui::LatchButton* ClearButton() const { return clear_; }
    PlaylistFiles& Files() { return files_; }
    bool FillPending() const { return load_ != nullptr || rowsWaiting_; }
    const PlaylistRowModel& Rows() const { return rows_; }
    bool OwnDrag() const { return ownDrag_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class ListRows;

    bool IconClicked(int row);
    // Brings the rows to the queue, making at most maxInserted new rows now and the rest in later
    // turns of the event loop.
    void SyncRows(int maxInserted);
    // One turn's work: up to maxRows more lines of a running load, and up to maxRows new rows.
    void FillSlice(int maxRows);
    void RequestFill();
    // Every row's selection becomes its entry's mark.
    void SelectMarkedRows();
    std::vector<int> SelectedRows() const;
    bool MainEnabled() const;
    // The playing entry left the list: the player starts again (posted, so the list has
    // settled first).
    void RestartPlayer();
    void CreateFrame(const ui::CreateFrameRequest& request);
    void StartDrag();
    bool ListDragEvent(QEvent* event);
    void StoreFolderOf(const QString& path);

    QPointer<QWidget> mainFrame_;
    shell::HelpOpener openHelp_;
    player::PlayQueue& queue_;
    std::unique_ptr<PlaylistDialogs> ownDialogs_;
    std::unique_ptr<PlaylistMessages> ownMessages_;
    PlaylistDialogs* dialogs_;
    PlaylistFiles files_;
    // The playlist file being read in slices; null when no load runs.
    std::unique_ptr<PlaylistFiles::Loader> load_;
    ui::MxListCtrlEx* list_ = nullptr;
    ui::LatchButton* all_ = nullptr;
    ui::LatchButton* clear_ = nullptr;
    QTimer buttonTimer_;
    QTimer rowTimer_;
    PlaylistRowModel rows_;
    std::unique_ptr<ListRows> sink_;
    bool rowsWaiting_ = false;
    bool fillPosted_ = false;
    bool dropAccepted_ = false;
    bool ownDrag_ = false;
};

}  // namespace zanto::playlist
