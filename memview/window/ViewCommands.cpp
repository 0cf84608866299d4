// The commands of a memory view: reading the player, sending changes and files to it, copying
// files back, deleting, renaming, reordering and initializing, and adding queued items.
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include <algorithm>
#include <strings.h>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/ui/HelpUrl.h"
#include "common/ui/MxListCtrlEx.h"
#include "common/ui/TextUtil.h"
#include "memview/link/device/InitializeChoice.h"
#include "memview/link/device/StringTable.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferTexts.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemoryRows.h"
#include "memview/window/OpenMessage.h"
#include "memview/window/TransferDialog.h"

namespace zanto::memview {

namespace {

// Wait cursor for a command's span.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The busy flag for the span of a box.
class BusySpan {
public:
    explicit BusySpan(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusySpan() { busy_ = false; }

private:
    bool& busy_;
};

bool EndsWithM3u(const std::string& text) {
    return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".m3u") == 0;
}

}  // namespace

void CMediaMemoryView::OnCommand(int id) {
    if (busy_) return;
    switch (id) {
    case kCmdDownload: Download(); break;
    case kCmdOpen: Open(); break;
    case kCmdUpload: Upload(); break;
    case kCmdRefresh: RefreshInBackground(); break;
    case kCmdDelete: Delete(); break;
    case kCmdInitialize: AskInitialize(0); break;
    case kCmdClose: frame_->CloseRequest(); break;
    case kCmdMoveUp: MoveUp(); break;
    case kCmdMoveDown: MoveDown(); break;
    case kCmdMinimize: frame_->showMinimized(); break;
    case kCmdCdWindow: PostToMain(0, 0); break;
    case kCmdPlaylist: PostToMain(2, 0); break;
    case kCmdAbout: PostToMain(3, reinterpret_cast<intptr_t>(this)); break;
    case kCmdHelp: OpenHelp(); break;
    default: break;
    }
}

void CMediaMemoryView::OpenHelp() {
    // The user guide beside the program, at this view's section (3 internal, 4 card).
    QDesktopServices::openUrl(ui::HelpUrl(type_ == MemoryType::Card ? 4 : 3));
}

bool CMediaMemoryView::Refresh() {
    WaitCursor wait;
    BeginRefresh();
    const bool ok = device_->Refresh();
    EndRefresh(ok);
    return ok;
}

void CMediaMemoryView::RefreshInBackground(std::function<void(bool)> then) {
    if (busy_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BeginRefresh();
    if (reader_.joinable()) reader_.join();
    reader_ = std::thread([this, then = std::move(then)] {
        const bool ok = device_->Refresh();
        // Dropped when the view has gone meanwhile (its destructor joins this thread first).
        QMetaObject::invokeMethod(this, [this, ok, then] {
            if (reader_.joinable()) reader_.join();
            QApplication::restoreOverrideCursor();
            EndRefresh(ok);
            if (then) then(ok);
        }, Qt::QueuedConnection);
    });
}

void CMediaMemoryView::BeginRefresh() {
    busy_ = true;
    list_->SetInsertionMark(-1);
    list_->clearSelection();
    sources_.Clear();
    device_->Link().SetPort(PortSetting());
}

void CMediaMemoryView::EndRefresh(bool ok) {
    if (ok) {
        UpdateSizeLines();
        ShowRows();
        loaded_ = true;
    } else {
        ClearRows();
        const DeviceError e = device_->LastError();
        if (showErrors_) {
            const bool older = e == DeviceError::UnsupportedVersion && device_->VersionRead() < 0x0100;
            OpenMessage(this, QString::fromUtf8(older ? MemviewString(131) : DeviceErrorText(e)), ui::kMbOk);
        }
        lastError_ = e;
        device_->ClearError();
        BlankSizeLines();
        loaded_ = false;
    }
    busy_ = false;
    acceptDrops_ = loaded_;
    UpdateButtons();
}

bool CMediaMemoryView::CommitImage() {
    if (device_->Commit()) return true;
    ShowError();
    return false;
}

DeviceError CMediaMemoryView::Download(bool newJob) {
    DeviceError result = DeviceError::None;
    device_->Link().SetPort(PortSetting());
    if (DownloadBatch::CountWaiting(*device_) > 0) {
        if (newJob) engine_->ResumeJobs();
        {
            BusySpan busy(busy_);
            TransferDialog box(this, {131, 134, false, true}, !showErrors_);
            box.onEntryWritten = [this](int) { ShowRows(); };
            const std::vector<std::string> texts = sources_.Texts();
            box.RunJob([this, texts, &result](TransferUi& ui) {
                DownloadBatch batch(*device_, *engine_, texts, ui);
                result = batch.Run();
            }, [this] { engine_->Cancel(); });
        }
        emit TransferBoxClosed();
        lastError_ = result;
        sources_.Clear();
        Refresh();
        if (result != DeviceError::None) lastError_ = result;
    } else {
        WaitCursor wait;
        if (CommitImage()) {
            Refresh();
        } else {
            result = lastError_;
            NotLoaded();
        }
    }
    frame_->TransferEnded(result);
    return result;
}

void CMediaMemoryView::DownloadInBackground() {
    if (busy_) return;
    device_->Link().SetPort(PortSetting());
    if (DownloadBatch::CountWaiting(*device_) == 0) {
        Download(false);  // a commit only: no box
        return;
    }
    busy_ = true;
    auto* box = new TransferDialog(this, {131, 134, false, true}, !showErrors_);
    box->onEntryWritten = [this](int) { ShowRows(); };
    auto result = std::make_shared<DeviceError>(DeviceError::None);
    const std::vector<std::string> texts = sources_.Texts();
    box->OpenJob([this, texts, result](TransferUi& ui) {
        DownloadBatch batch(*device_, *engine_, texts, ui);
        *result = batch.Run();
    }, [this] { engine_->Cancel(); }, [this, result] {
        busy_ = false;
        emit TransferBoxClosed();
        sources_.Clear();
        RefreshInBackground([this, result](bool read) {
            if (read || *result != DeviceError::None) lastError_ = *result;
            frame_->TransferEnded(*result);
        });
    });
}

void CMediaMemoryView::Open() {
    const QString start = QString::fromStdString(settings::ReadLodir());
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Open"), start,
        // Other music is converted to MP3 as it is sent.
        QStringLiteral("mpeg (*.mp2 *.mp3);;Music (*.mp2 *.mp3 *.flac *.ogg *.oga *.opus *.m4a "
                       "*.aac *.wav *.aif *.aiff *.wma);;All Files (*)"));
    if (files.isEmpty()) return;
    additions_->localPaths.clear();
    for (const QString& f : files) additions_->localPaths.push_back(f.toStdString());
    const std::string last = files.back().toStdString();
    settings::WriteLodir(last.substr(0, last.rfind('/') == std::string::npos ? 0 : last.rfind('/')));
    ProcessAdditions(-1);
    if (settings::ReadQuick())
        Download();
    else
        UpdateSizeLines();
}

void CMediaMemoryView::Upload() {
    device_->Link().SetPort(PortSetting());
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Directory"),
                                                             QString::fromStdString(settings::ReadLodir()));
    if (folder.isEmpty()) return;
    UploadTo(folder.toStdString());
}

void CMediaMemoryView::UploadTo(const std::string& folder) {
    std::vector<int> indexes;
    for (RowId id : SelectedIds()) {
        const int index = rows_.IndexOfId(id);
        const uint8_t state = device_->EntryStateOf(index);
        if (state == 0 || state == 1) indexes.push_back(index);
    }
    if (indexes.empty()) return;
    DeviceError result = DeviceError::None;
    {
        BusySpan busy(busy_);
        std::unique_ptr<UploadBatch> batch;
        TransferDialog box(this, {136, 135, true, true}, !showErrors_);
        batch = std::make_unique<UploadBatch>(*device_, indexes, folder, box.Ui());
        box.RunJob([&result, &batch](TransferUi&) {
            result = batch->Run();
        }, [&batch] { if (batch) batch->Cancel(); });
    }
    lastError_ = result;
    frame_->TransferEnded(result);
}

void CMediaMemoryView::Delete() {
    // The question names the selected entries themselves: whatever changes before the answer,
    // Yes removes those of them that still exist and nothing else.
    const std::vector<RowId> ids = SelectedIds();
    if (ids.empty()) return;
    if (!settings::ReadWarning() || !showErrors_) {
        DeleteEntries(ids);
        return;
    }
    OpenMessage(this, QString::fromUtf8(MemviewString(19)), ui::kMbYesNo | ui::kMbDefButton2, [this, ids](int answer) {
        if (answer == ui::kIdYes && !busy_) DeleteEntries(ids);
    });
}

void CMediaMemoryView::DeleteEntries(const std::vector<RowId>& ids) {
    rows_.Rebuild(*device_);
    bool stored = false, removed = false;
    for (RowId id : ids) {
        const int index = rows_.IndexOfId(id);
        const auto entry = device_->Entry(index);
        if (!entry) continue;
        if (IsWaitingState(entry->state)) sources_.Remove(entry->hostSlot);
        else stored = true;
        device_->DeleteEntry(index);
        rows_.Rebuild(*device_);
        removed = true;
    }
    ShowRows();
    if (!removed) return;
    if (stored && !CommitImage()) return;
    UpdateSizeLines();
}

void CMediaMemoryView::AskInitialize(int answered) {
    // The confirmations open without waiting; each Yes runs the choice again with what is known,
    // so the memory's format is read after the answers, not before.
    if (busy_) return;
    std::optional<unsigned> asked;
    const InitializeResult result = Initialize(answered, &asked);
    if (result != InitializeResult::Unchanged || !asked) return;
    const unsigned id = *asked;
    OpenMessage(this, QString::fromUtf8(MemviewString(id)), ui::kMbYesNo | ui::kMbDefButton2, [this, id, answered](int answer) {
        if (answer == ui::kIdYes) AskInitialize(answered | (id == kInitializeQuestionId ? 1 : 2));
    });
}

InitializeResult CMediaMemoryView::Initialize(int answered, std::optional<unsigned>* asked) {
    device_->Link().SetPort(PortSetting());
    // Questions answered Yes already (bit 0: string 5, bit 1: string 11); without asked, the
    // others are asked here, else the first one left is handed back and answered No for now.
    class Questions final : public InitializeQuestions {
    public:
        Questions(QWidget* owner, int answered, std::optional<unsigned>* asked) : owner_(owner), answered_(answered), asked_(asked) {}
        bool AskYesNo(unsigned id, const std::string& text) override {
            const int bit = id == kInitializeQuestionId ? 1 : 2;
            if (answered_ & bit) return true;
            if (asked_ == nullptr)
                return ui::ShowMessage(QString::fromStdString(text), owner_, ui::kMbYesNo | ui::kMbDefButton2) == ui::kIdYes;
            if (!*asked_) *asked_ = id;
            return false;
        }

    private:
        QWidget* owner_;
        int answered_;
        std::optional<unsigned>* asked_;
    } questions(this, answered, asked);
    InitializeKind kind;
    {
        WaitCursor wait;
        BusySpan busy(busy_);
        kind = ChooseInitialization(*device_, &questions);
    }
    if (kind == InitializeKind::Declined) return InitializeResult::Unchanged;
    if (kind == InitializeKind::NotRecognised) {
        if (device_->LastError() != DeviceError::None) ShowError();
        return InitializeResult::Unchanged;
    }
    bool ok = false;
    DeviceError error = DeviceError::None;
    engine_->ResumeJobs();
    {
        BusySpan busy(busy_);
        TransferDialog box(this, {137, 0, false, true, true}, !showErrors_);
        box.RunJob([this, kind, &ok, &error](TransferUi& ui) {
            // Keeps the job's end for the window, and a cancel asked for before the operation
            // reset the device's cancel event: every progress step sets it again.
            struct Keep : TransferUi {
                TransferUi& to;
                DeviceError* error;
                MemoryDevice& device;
                TransferEngine& engine;
                Keep(TransferUi& t, DeviceError* e, MemoryDevice& d, TransferEngine& g) : to(t), error(e), device(d), engine(g) {}
                void ShowFile(const std::string& n, const std::string& c) override { to.ShowFile(n, c); }
                void ShowStatus(const std::string& t) override { to.ShowStatus(t); }
                bool Ask(const std::string& q) override { return to.Ask(q); }
                void ShowError(const std::string& t) override { to.ShowError(t); }
                void PostProgress(int p) override {
                    if (engine.CancelRequested()) device.CancelEvent().Set();
                    to.PostProgress(p);
                }
                void Ended(DeviceError e) override { *error = e; }
            } keep(ui, &error, *device_, *engine_);
            ok = RunInitializeJob(*device_, kind, keep);
        }, [this] { engine_->Cancel(); });
    }
    lastError_ = error;
    InitializeResult result = InitializeResult::Done;
    if (ok) {
        Refresh();
    } else {
        ClearRows();
        sources_.Clear();
        BlankSizeLines();
        NotLoaded();
        result = InitializeResult::Failed;
    }
    // The frame hears of the end once the view has read the player again.
    frame_->TransferEnded(error);
    return result;
}

void CMediaMemoryView::MoveUp() { MoveSelected(-1); }
void CMediaMemoryView::MoveDown() { MoveSelected(1); }

// Each selected entry whose neighbour in that direction is not selected changes places with it,
// in each list apart; the selection goes with the entries.
void CMediaMemoryView::MoveSelected(int step) {
    const std::vector<RowId> selected = SelectedIds();
    auto isSelected = [&](int index) {
        return std::find(selected.begin(), selected.end(), rows_.IdOfIndex(index)) != selected.end();
    };
    rows_.Rebuild(*device_);
    for (const auto& [start, count] : {std::pair{0, device_->PlayCount()}, std::pair{kDataListStart, device_->DataCount()}}) {
        for (int n = 0; n + 1 < count; ++n) {
            const int k = step < 0 ? n + 1 : count - 2 - n;
            const int a = start + k, b = start + k + step;
            if (isSelected(a) && !isSelected(b)) {
                device_->SwapEntries(a, b);
                rows_.Rebuild(*device_);
            }
        }
    }
    ShowRows(&selected);
    if (settings::ReadQuick()) Download(); else UpdateSizeLines();
}

void CMediaMemoryView::Rename(int row, const QString& text) {
    const std::string name = text.trimmed().toStdString();
    const int index = rows_.IndexOfId(ShownId(row));
    if (name.empty() || index < 0 || busy_) {
        ShowRows();
        return;
    }
    if (device_->RenameEntry(index, name)) {
        if (IsWaitingState(device_->EntryStateOf(index)) || CommitImage()) UpdateSizeLines();
    } else {
        device_->ClearError();
    }
    ShowRows();
}

bool CMediaMemoryView::ProcessAdditions(int row) {
    additions_->insertionRow = row;
    return RunAdditions();
}

bool CMediaMemoryView::RunAdditions() {
    additions_->silent = !showErrors_;
    const bool ok = additions_->Process();
    ShowRows();
    if (ok) return true;
    ShowError();
    return false;
}

void CMediaMemoryView::AdditionsWithoutWaiting(std::function<void()> then) {
    // A question stops the processing with its item queued; the answer goes on from there.
    additions_->deferQuestions = true;
    RunAdditions();
    additions_->deferQuestions = false;
    if (const auto& question = additions_->PendingQuestion()) {
        OpenMessage(this, QString::fromStdString(*question), ui::kMbYesNo | ui::kMbDefButton2,
                    [this, then = std::move(then)](int answer) mutable {
                        additions_->Answer(answer == ui::kIdYes);
                        if (busy_) return;
                        AdditionsWithoutWaiting(std::move(then));
                    });
        return;
    }
    if (then) then();
}

void CMediaMemoryView::DropProcessing(int row) {
    if (busy_) return;
    if (settings::ReadM3u()) {
        bool lists = false;
        for (const std::string& p : additions_->localPaths) lists = lists || EndsWithM3u(p);
        for (const std::string& a : additions_->webAddresses) lists = lists || EndsWithM3u(a);
        if (lists) {
            // Local lists are read and web lists fetched behind the address-list box.
            BusySpan busy(busy_);
            engine_->ResumeJobs();
            TransferDialog box(this, {131, 134, false, true}, !showErrors_);
            box.RunJob([this](TransferUi& ui) {
                questions_.Forward(&ui);
                additions_->ExpandPlaylists(*engine_);
                questions_.Forward(nullptr);
            }, [this] { engine_->Cancel(); });
        }
    }
    additions_->insertionRow = row;
    AdditionsWithoutWaiting([this] {
        if (!settings::ReadQuick()) {
            UpdateSizeLines();
            return;
        }
        engine_->ResumeJobs();  // the user's new job
        DownloadInBackground();
    });
}

}  // namespace zanto::memview
