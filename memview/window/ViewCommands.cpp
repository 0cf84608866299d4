// The commands of a memory view: reading the player, sending changes and files to it, copying
// files back, deleting, renaming, reordering and initializing, and adding queued items.
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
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
    case kCmdRefresh: Refresh(); break;
    case kCmdDelete: Delete(); break;
    case kCmdInitialize: Initialize(); break;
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
    busy_ = true;
    ClearRows();
    sources_.Clear();
    device_->SetPort(PortSetting());
    const bool ok = device_->Refresh();
    if (ok) {
        UpdateSizeLines();
        FillRows();
        loaded_ = true;
        lastError_ = DeviceError::None;
    } else {
        const DeviceError e = device_->LastError();
        if (showErrors_) {
            const bool older = e == DeviceError::UnsupportedVersion && device_->VersionRead() < 0x0100;
            ui::ShowMessage(QString::fromUtf8(older ? MemviewString(131) : DeviceErrorText(e)), this, ui::kMbOk);
        }
        lastError_ = e;
        device_->ClearError();
        BlankSizeLines();
        loaded_ = false;
    }
    busy_ = false;
    acceptDrops_ = loaded_;
    UpdateButtons();
    return ok;
}

bool CMediaMemoryView::CommitImage() {
    if (device_->Commit()) return true;
    ShowError();
    return false;
}

DeviceError CMediaMemoryView::Download() {
    DeviceError result = DeviceError::None;
    device_->SetPort(PortSetting());
    if (DownloadBatch::CountWaiting(*device_) > 0) {
        engine_->ResumeJobs();
        {
            BusySpan busy(busy_);
            TransferDialog box(this, {131, 134, false, true}, !showErrors_);
            box.onEntryWritten = [this](int index) {
                const int row = RowOfEntry(*device_, index);
                if (row >= 0 && row < list_->ItemCount()) FillRow(row);
                else RefillFrom(0);
            };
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
    device_->SetPort(PortSetting());
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Directory"),
                                                             QString::fromStdString(settings::ReadLodir()));
    if (folder.isEmpty()) return;
    UploadTo(folder.toStdString());
}

void CMediaMemoryView::UploadTo(const std::string& folder) {
    std::vector<int> indexes;
    for (int row = 0; row < list_->ItemCount(); ++row) {
        if (!list_->IsItemSelected(row)) continue;
        const int index = EntryOfRow(*device_, row);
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
    if (settings::ReadWarning() && showErrors_ &&
        ui::ShowMessage(QString::fromUtf8(MemviewString(19)), this, ui::kMbYesNo | ui::kMbDefButton2) != ui::kIdYes)
        return;
    bool stored = false;
    int first = -1;
    // From the bottom up, so the rows still to visit keep their numbers.
    for (int row = list_->ItemCount() - 1; row >= 0; --row) {
        if (!list_->IsItemSelected(row)) continue;
        const int index = EntryOfRow(*device_, row);
        const auto entry = device_->Entry(index);
        if (!entry) continue;
        if (IsWaitingState(entry->state)) sources_.Remove(entry->hostSlot);
        else stored = true;
        device_->DeleteEntry(index);
        list_->DeleteItem(row);
        first = row;
    }
    if (first < 0) return;
    RefillFrom(first);
    if (stored && !CommitImage()) return;
    UpdateSizeLines();
}

InitializeResult CMediaMemoryView::Initialize() {
    device_->SetPort(PortSetting());
    class Questions final : public InitializeQuestions {
    public:
        explicit Questions(QWidget* owner) : owner_(owner) {}
        bool AskYesNo(unsigned, const std::string& text) override {
            return ui::ShowMessage(QString::fromStdString(text), owner_, ui::kMbYesNo | ui::kMbDefButton2) == ui::kIdYes;
        }

    private:
        QWidget* owner_;
    } questions(this);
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
    {
        BusySpan busy(busy_);
        TransferDialog box(this, {137, 0, false, true}, !showErrors_);
        box.RunJob([this, kind, &ok, &error](TransferUi& ui) {
            struct Keep : TransferUi {
                TransferUi& to;
                DeviceError* error;
                Keep(TransferUi& t, DeviceError* e) : to(t), error(e) {}
                void ShowFile(const std::string& n, const std::string& c) override { to.ShowFile(n, c); }
                void ShowStatus(const std::string& t) override { to.ShowStatus(t); }
                bool Ask(const std::string& q) override { return to.Ask(q); }
                void ShowError(const std::string& t) override { to.ShowError(t); }
                void PostProgress(int p) override { to.PostProgress(p); }
                void Ended(DeviceError e) override { *error = e; }
            } keep(ui, &error);
            ok = RunInitializeJob(*device_, kind, keep);
        }, [] {});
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

void CMediaMemoryView::MoveUp() {
    for (const auto& [start, count] : {std::pair{0, device_->PlayCount()}, std::pair{kDataListStart, device_->DataCount()}}) {
        for (int k = 1; k < count; ++k) {
            const int row = RowOfEntry(*device_, start + k);
            if (list_->IsItemSelected(row) && !list_->IsItemSelected(row - 1)) {
                device_->SwapEntries(start + k, start + k - 1);
                FillRow(row);
                FillRow(row - 1);
                list_->SetItemSelected(row - 1, true);
                list_->SetItemSelected(row, false);
            }
        }
    }
    if (settings::ReadQuick()) Download(); else UpdateSizeLines();
}

void CMediaMemoryView::MoveDown() {
    for (const auto& [start, count] : {std::pair{0, device_->PlayCount()}, std::pair{kDataListStart, device_->DataCount()}}) {
        for (int k = count - 2; k >= 0; --k) {
            const int row = RowOfEntry(*device_, start + k);
            if (list_->IsItemSelected(row) && !list_->IsItemSelected(row + 1)) {
                device_->SwapEntries(start + k, start + k + 1);
                FillRow(row);
                FillRow(row + 1);
                list_->SetItemSelected(row + 1, true);
                list_->SetItemSelected(row, false);
            }
        }
    }
    if (settings::ReadQuick()) Download(); else UpdateSizeLines();
}

void CMediaMemoryView::Rename(int row, const QString& text) {
    const std::string name = text.trimmed().toStdString();
    const int index = EntryOfRow(*device_, row);
    if (name.empty() || index < 0 || busy_) {
        if (index >= 0) FillRow(row);
        return;
    }
    if (device_->RenameEntry(index, name)) {
        if (IsWaitingState(device_->EntryStateOf(index)) || CommitImage()) UpdateSizeLines();
    } else {
        device_->ClearError();
    }
    FillRow(row);
}

bool CMediaMemoryView::ProcessAdditions(int row) {
    additions_->insertionRow = row;
    additions_->silent = !showErrors_;
    if (additions_->Process()) return true;
    ShowError();
    return false;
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
    ProcessAdditions(row);
    if (settings::ReadQuick()) Download(); else UpdateSizeLines();
}

}  // namespace zanto::memview
