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
#include "memview/link/transfer/Converter.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferTexts.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"
#include "memview/window/MemoryRows.h"
#include "memview/window/OpenMessage.h"
#include "memview/window/TransferDialog.h"

namespace zanto::memview {

namespace {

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
    case kCmdCdWindow: PostToMain({.kind = 0}); break;
    case kCmdPlaylist: PostToMain({.kind = 2}); break;
    case kCmdAbout: PostToMain({.kind = 3, .owner = this}); break;
    case kCmdHelp: OpenHelp(); break;
    default: break;
    }
}

void CMediaMemoryView::OpenHelp() {
    // The user guide beside the program, at this view's section (3 internal, 4 card).
    QDesktopServices::openUrl(ui::HelpUrl(type_ == MemoryType::Card ? 4 : 3));
}

void CMediaMemoryView::OnDeviceThread(std::function<bool()> work, std::function<void(bool)> done) {
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (reader_.joinable()) reader_.join();
    reader_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        const bool ok = work();
        // Dropped when the view has gone meanwhile (its destructor joins this thread first); the
        // continuation moves into the call, so whatever it holds goes on the window's thread.
        QMetaObject::invokeMethod(this, [this, ok, done = std::move(done)] {
            if (reader_.joinable()) reader_.join();
            QApplication::restoreOverrideCursor();
            busy_ = false;
            if (done) done(ok);
        }, Qt::QueuedConnection);
    });
}

void CMediaMemoryView::RefreshInBackground(std::function<void(bool)> then) {
    if (busy_) return;
    BeginRefresh();
    OnDeviceThread([this] { return device_->Refresh(); }, [this, then = std::move(then)](bool ok) {
        EndRefresh(ok);
        if (then) then(ok);
    });
}

void CMediaMemoryView::ReadAsideInBackground(std::function<void(bool, const DirectoryImage&)> then) {
    if (busy_) return;
    device_->Link().SetPort(PortSetting());
    auto read = std::make_shared<DirectoryImage>();
    OnDeviceThread([this, read] { return device_->ReadInto(*read); }, [this, read, then = std::move(then)](bool ok) {
        if (!ok) {
            lastError_ = device_->LastError();
            device_->ClearError();
        }
        UpdateButtons();
        then(ok, *read);
    });
}

void CMediaMemoryView::BeginRefresh() {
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
    acceptDrops_ = loaded_;
    UpdateButtons();
}

void CMediaMemoryView::CommitInBackground(std::function<void(bool)> then) {
    device_->Link().SetPort(PortSetting());
    OnDeviceThread([this] { return device_->Commit(); }, [this, then = std::move(then)](bool ok) {
        if (!ok) ShowError();
        UpdateButtons();
        if (then) then(ok);
    });
}

void CMediaMemoryView::Download(bool newJob, std::function<void(DeviceError)> then) {
    if (busy_) return;
    device_->Link().SetPort(PortSetting());
    if (DownloadBatch::CountWaiting(*device_) == 0) {
        // Only the directory changed: no box, the write runs on the device thread.
        CommitInBackground([this, then = std::move(then)](bool ok) {
            if (!ok) {
                const DeviceError result = lastError_;
                NotLoaded();
                frame_->TransferEnded(result);
                if (then) then(result);
                return;
            }
            RefreshInBackground([this, then](bool) {
                frame_->TransferEnded(DeviceError::None);
                if (then) then(DeviceError::None);
            });
        });
        return;
    }
    if (newJob) engine_->ResumeJobs();
    busy_ = true;
    auto* box = new TransferDialog(this, kDownloadLook, !showErrors_);
    box->onEntryWritten = [this](int) { ShowRows(); };
    auto result = std::make_shared<DeviceError>(DeviceError::None);
    const std::vector<std::string> texts = sources_.Texts();
    box->OpenJob([this, texts, result](TransferUi& ui) {
        DownloadBatch batch(*device_, *engine_, texts, ui);
        *result = batch.Run();
    }, [this] { engine_->Cancel(); }, [this, result, then = std::move(then)] {
        busy_ = false;
        emit TransferBoxClosed();
        sources_.Clear();
        // The frame hears of the end once the view has read the player again; a failed read is
        // the error to report only when the batch itself went through.
        RefreshInBackground([this, result, then](bool read) {
            if (read || *result != DeviceError::None) lastError_ = *result;
            frame_->TransferEnded(*result);
            if (then) then(*result);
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
    ProcessAdditions(-1, [this](bool) {
        if (settings::ReadQuick())
            Download();
        else
            UpdateSizeLines();
    });
}

void CMediaMemoryView::Upload() {
    device_->Link().SetPort(PortSetting());
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Directory"),
                                                             QString::fromStdString(settings::ReadLodir()));
    if (folder.isEmpty()) return;
    UploadTo(folder.toStdString());
}

void CMediaMemoryView::UploadTo(const std::string& folder, std::function<void(DeviceError)> then) {
    if (busy_) return;
    std::vector<int> indexes;
    for (RowId id : SelectedIds()) {
        const int index = rows_.IndexOfId(id);
        const uint8_t state = device_->EntryStateOf(index);
        if (state == 0 || state == 1) indexes.push_back(index);
    }
    if (indexes.empty()) {
        if (then) then(DeviceError::None);  // nothing stored is selected: nothing to copy
        return;
    }
    device_->Link().SetPort(PortSetting());
    busy_ = true;
    auto* box = new TransferDialog(this, kUploadLook, !showErrors_);
    auto batch = std::make_shared<UploadBatch>(*device_, indexes, folder, box->Ui());
    auto result = std::make_shared<DeviceError>(DeviceError::None);
    box->OpenJob([batch, result](TransferUi&) { *result = batch->Run(); }, [batch] { batch->Cancel(); },
                 [this, result, then = std::move(then)] {
                     busy_ = false;
                     lastError_ = *result;
                     frame_->TransferEnded(*result);
                     if (then) then(*result);
                 });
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
    if (busy_) return;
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
    if (!stored) {
        UpdateSizeLines();
        return;
    }
    CommitInBackground([this](bool ok) {
        if (ok) UpdateSizeLines();
    });
}

void CMediaMemoryView::AskInitialize(int answered, std::function<void(InitializeResult)> then) {
    // The choice runs on the device thread with the answers known so far: a question not answered
    // yet stops it there (No for now) and opens without waiting; Yes runs the choice again, so the
    // memory's format is read after the answers, not before.
    if (busy_) return;
    device_->Link().SetPort(PortSetting());
    class Questions final : public InitializeQuestions {
    public:
        explicit Questions(int answered) : answered_(answered) {}
        bool AskYesNo(unsigned id, const std::string&) override {
            if (answered_ & (id == kInitializeQuestionId ? 1 : 2)) return true;
            if (!asked) asked = id;
            return false;
        }
        std::optional<unsigned> asked;

    private:
        int answered_;
    };
    auto questions = std::make_shared<Questions>(answered);
    auto kind = std::make_shared<InitializeKind>(InitializeKind::Declined);
    // Driven by another program, nobody answers: every answer is Yes.
    InitializeQuestions* asking = showErrors_ ? questions.get() : nullptr;
    OnDeviceThread([this, asking, questions, kind] {
        *kind = ChooseInitialization(*device_, asking);
        return true;
    }, [this, questions, kind, answered, then = std::move(then)](bool) mutable {
        if (*kind == InitializeKind::NotRecognised) {
            if (device_->LastError() != DeviceError::None) ShowError();
            if (then) then(InitializeResult::Unchanged);
            return;
        }
        if (*kind != InitializeKind::Declined) {
            RunInitialize(*kind, std::move(then));
            return;
        }
        if (!questions->asked) {
            if (then) then(InitializeResult::Unchanged);
            return;
        }
        const unsigned id = *questions->asked;
        OpenMessage(this, QString::fromUtf8(MemviewString(id)), ui::kMbYesNo | ui::kMbDefButton2,
                    [this, id, answered, then = std::move(then)](int answer) {
                        if (answer == ui::kIdYes && !busy_)
                            AskInitialize(answered | (id == kInitializeQuestionId ? 1 : 2), then);
                        else if (then)
                            then(InitializeResult::Unchanged);
                    });
    });
}

void CMediaMemoryView::RunInitialize(InitializeKind kind, std::function<void(InitializeResult)> then) {
    auto ok = std::make_shared<bool>(false);
    auto error = std::make_shared<DeviceError>(DeviceError::None);
    engine_->ResumeJobs();
    busy_ = true;
    auto* box = new TransferDialog(this, kInitializeLook, !showErrors_);
    box->OpenJob([this, kind, ok, error](TransferUi& ui) {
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
            bool ShowsErrors() const override { return to.ShowsErrors(); }
            bool Ask(const std::string& q) override { return to.Ask(q); }
            void ShowError(const std::string& t) override { to.ShowError(t); }
            void PostProgress(int p) override {
                if (engine.CancelRequested()) device.CancelEvent().Set();
                to.PostProgress(p);
            }
            void Ended(DeviceError e) override { *error = e; }
        } keep(ui, error.get(), *device_, *engine_);
        *ok = RunInitializeJob(*device_, kind, keep);
    }, [this] { engine_->Cancel(); }, [this, ok, error, then = std::move(then)] {
        busy_ = false;
        lastError_ = *error;
        // The frame hears of the end once the view has read the player again.
        auto ended = [this, error, then](InitializeResult result) {
            frame_->TransferEnded(*error);
            if (then) then(result);
        };
        if (*ok) {
            RefreshInBackground([ended](bool) { ended(InitializeResult::Done); });
            return;
        }
        ClearRows();
        sources_.Clear();
        BlankSizeLines();
        NotLoaded();
        ended(InitializeResult::Failed);
    });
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
    if (!device_->RenameEntry(index, name)) {
        device_->ClearError();
        ShowRows();
        return;
    }
    ShowRows();
    if (IsWaitingState(device_->EntryStateOf(index))) {
        UpdateSizeLines();
        return;
    }
    CommitInBackground([this](bool ok) {
        if (ok) UpdateSizeLines();
    });
}

bool CMediaMemoryView::ProcessAdditions(int row, std::function<void(bool ok)> then) {
    if (busy_) return false;  // the device thread or a box has the image
    additions_->insertionRow = row;
    additions_->silent = !showErrors_;
    const bool ok = additions_->Process();
    ShowRows();
    if (!ok) ShowError();
    // The first file to convert needs the converter module (some hundred libraries): it is loaded
    // on the device thread, and the processing goes on from that file.
    if (additions_->ConverterWanted()) {
        OnDeviceThread([] { return Converter() != nullptr; }, [this, then = std::move(then)](bool) mutable {
            ProcessAdditions(additions_->insertionRow, std::move(then));
        });
        return ok;
    }
    // A question stops the processing with its item queued; the answer goes on from there (the
    // insertion row has advanced past the rows added before it).
    if (const auto& question = additions_->PendingQuestion()) {
        // Asked already (another program's download came meanwhile): the open box's answer goes on
        // with the first caller's continuation; this caller's processing has done what it can.
        if (asking_) {
            if (then) then(ok);
            return ok;
        }
        asking_ = true;
        OpenMessage(this, QString::fromStdString(*question), ui::kMbYesNo | ui::kMbDefButton2,
                    [this, then = std::move(then)](int answer) mutable {
                        asking_ = false;
                        additions_->Answer(answer == ui::kIdYes);
                        if (busy_) return;
                        ProcessAdditions(additions_->insertionRow, std::move(then));
                    });
        return ok;
    }
    if (then) then(ok);
    return ok;
}

void CMediaMemoryView::ExpandListsThen(std::function<void()> then) {
    bool lists = false;
    if (settings::ReadM3u()) {
        for (const std::string& p : additions_->localPaths) lists = lists || EndsWithM3u(p);
        for (const std::string& a : additions_->webAddresses) lists = lists || EndsWithM3u(a);
    }
    if (!lists) {
        then();
        return;
    }
    // Local lists are read and web lists fetched behind the address-list box; the additions go on
    // once it has closed.
    busy_ = true;
    engine_->ResumeJobs();
    auto* box = new TransferDialog(this, kDownloadLook, !showErrors_);
    box->OpenJob([this](TransferUi& ui) {
        questions_.Forward(&ui);
        additions_->ExpandPlaylists(*engine_);
        questions_.Forward(nullptr);
    }, [this] { engine_->Cancel(); }, [this, then = std::move(then)] {
        busy_ = false;
        then();
    });
}

void CMediaMemoryView::DropProcessing(int row) {
    if (busy_) return;
    ExpandListsThen([this, row] {
        ProcessAdditions(row, [this](bool) {
            if (!settings::ReadQuick()) {
                UpdateSizeLines();
                return;
            }
            engine_->ResumeJobs();  // the user's new job
            Download(false);
        });
    });
}

}  // namespace zanto::memview
