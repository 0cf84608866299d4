// The memory window's side of the command interface: another program's commands, answered in
// silent mode with the status words the callers know.
#include <QMetaObject>
#include <sys/stat.h>
#include <unistd.h>

#include "memview/link/transfer/TransferBatches.h"
#include "memview/window/MediaCommand.h"
#include "memview/window/MediaMemoryFrm.h"
#include "memview/window/MediaMemoryView.h"

namespace zanto::memview {

namespace {

uint32_t ErrorWord(DeviceError e, uint32_t kind) { return (uint32_t(static_cast<uint16_t>(e)) << 16) | kind; }

// Runs a Refresh in silent mode; on failure the error word (kind added) with the error cleared.
std::optional<uint32_t> SilentRefresh(CMediaMemoryView* view, uint32_t kind) {
    view->SetSilent(true);
    const bool ok = view->Refresh();
    view->SetSilent(false);
    if (ok) return std::nullopt;
    const DeviceError e = view->LastError();
    view->SetLastError(DeviceError::None);
    return ErrorWord(e, kind);
}

}  // namespace

uint32_t CMediaMemoryFrm::HandleCommand(QObject* sender, const void* data, uint32_t kind, uint32_t size) {
    const std::optional<MediaCommand> command = ParseMediaCommand(data, kind, size);
    if (!command) return 0;
    CMediaMemoryView* view = ViewOf(command->internal ? MemoryType::Internal : MemoryType::Card);
    switch (command->command) {
    case kCmdMediaDownload: {
        if (AnyBusy() || view == nullptr) return kAnswerBusyOrMissing;
        // A file that is not there would be skipped without a word and the end reported as
        // success: the caller hears at once that it cannot be opened.
        struct stat st {};
        if (stat(command->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(command->path.c_str(), R_OK) != 0)
            return ErrorWord(DeviceError::CannotOpenFile, kStatusError);
        if (auto failed = SilentRefresh(view, kStatusError)) return *failed;
        view->SetSilent(true);
        Activate(view);
        view->Queues().localPaths.clear();
        view->Queues().localPaths.push_back(command->path);
        const int waitingBefore = DownloadBatch::CountWaiting(view->Device());
        const bool processed = view->ProcessAdditions(-1);
        if (!processed || DownloadBatch::CountWaiting(view->Device()) == waitingBefore) {
            // Nothing will be stored (no room, too many files, not MPEG audio): the caller hears so
            // now, and the status command keeps saying it until another command clears it.
            view->Queues().localPaths.clear();
            if (processed) view->SetLastError(DeviceError::FileRead);
            view->SetSilent(false);
            return ErrorWord(view->LastError(), kStatusError);
        }
        sender_ = sender;
        senderSet_ = true;
        // A cancel that arrives before the download starts still stops it.
        view->Engine().ResumeJobs();
        QMetaObject::invokeMethod(view, [view] { view->DownloadInBackground(); }, Qt::QueuedConnection);
        setEnabled(false);
        return 1;
    }
    case kCmdMediaStatus: {
        if (views_.empty()) return kAnswerBusyOrMissing;
        for (CMediaMemoryView* v : views_) {
            if (v->Busy()) return (uint32_t(v->Percent()) << 16) | kStatusBusy;
            const DeviceError e = v->LastError();
            if (e != DeviceError::None && e != DeviceError::Cancelled) return ErrorWord(e, kStatusError);
        }
        return kStatusDone;
    }
    case kCmdMediaFreeBytes:
    case kCmdMediaTotalBytes: {
        if (view == nullptr) return kAnswerNoBytes;
        if (!view->Busy()) {
            // A failed read stays the view's last error: the status command reports it.
            view->SetSilent(true);
            const bool read = view->Refresh();
            view->SetSilent(false);
            if (!read) return kAnswerNoBytes;
        }
        const uint64_t blocks = command->command == kCmdMediaFreeBytes ? view->FreeBlocks() : view->TotalBlocks();
        return static_cast<uint32_t>(blocks * kBlockSize);
    }
    case kCmdMediaInitialize: {
        if (view == nullptr || view->Busy()) return kAnswerBusyOrMissing;
        view->SetSilent(true);
        view->Initialize();
        view->SetSilent(false);
        if (view->Loaded()) return kStatusDone;
        const DeviceError e = view->LastError();
        view->SetLastError(DeviceError::None);
        return ErrorWord(e, kStatusError);
    }
    case kCmdMediaCancel:
        for (CMediaMemoryView* v : views_) v->Engine().Cancel();
        return kStatusDone;
    case kCmdMediaConnected: {
        if (views_.empty()) return 0;
        if (AnyBusy()) return 1;
        CMediaMemoryView* first = views_.front();
        first->SetSilent(true);
        first->Refresh();
        first->SetSilent(false);
        const DeviceError e = first->LastError();
        first->SetLastError(DeviceError::None);
        return (e == DeviceError::NoPort || e == DeviceError::NotConnected) ? 0 : 1;
    }
    case kCmdMediaFind: {
        if (view == nullptr) return kAnswerFindMissing;
        if (!view->Busy())
            if (auto failed = SilentRefresh(view, 0)) return *failed;
        const std::string name = CommandFileName(command->path);
        return view->HasRowNamed(name) ? 1 : 0;
    }
    default:
        return 0;
    }
}

}  // namespace zanto::memview
